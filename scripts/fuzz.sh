#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in a build folder of their own and runs each for
# the given seconds of wall-clock time (default 60; the summary gives the
# processor seconds each took), one target per input the player reads:
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# Targets: module settings pack database pan statistics gfx pcx (all when none
# is named). Environment: ORBANDEL_FUZZ_BUILD_DIR (default build-fuzz),
# ORBANDEL_FUZZ_PARALLEL (targets run side by side, default 1),
# ORBANDEL_FUZZ_MAX_LEN (the longest input for every target named, instead of
# each target's own) and ORBANDEL_MODULES_DIR (default ../shared/modules).
#
# The corpus each target grows is kept in BUILD/fuzz-corpus/TARGET (with
# -MAX_LEN after it under ORBANDEL_FUZZ_MAX_LEN) and used again by the next
# run; the seeds are made afresh for each run by BUILD/fuzz/fuzz_seeds. Each
# run's logs go to BUILD/fuzz-logs/STAMP/TARGET.log; a crash, leak, sanitizer
# report or timeout leaves its input in BUILD/fuzz-crashes/STAMP/TARGET/ (the
# summary names the folder) and the script ends with status 1. Replay with
#   BUILD/fuzz/TARGET_fuzzer INPUT
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build_dir=${ORBANDEL_FUZZ_BUILD_DIR:-$top/build-fuzz}
parallel=${ORBANDEL_FUZZ_PARALLEL:-1}
modules_dir=${ORBANDEL_MODULES_DIR:-$top/../shared/modules}
all_targets=(module settings pack database pan statistics gfx pcx)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

# Longest input per target: whole headers, patterns and some samples of a
# module, a pack's directory and its first pictures.
declare -A max_len=(
  [module]=65536 [settings]=4096 [pack]=262144 [database]=32768
  [pan]=16 [statistics]=32 [gfx]=65536 [pcx]=65536)

# The build's own packages, then clang's fuzzer runtime (and time), which only this script needs.
"$top/scripts/deps.sh"
fuzz_packages=(clang libclang-rt-14-dev time)
missing=()
for package in "${fuzz_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S "$top" -B "$build_dir" -G Ninja -DORBANDEL_FUZZ=ON \
  -DORBANDEL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build_dir" --target fuzz_targets -j "${ORBANDEL_BUILD_JOBS:-8}"

stamp=$(date +%Y%m%d-%H%M%S)
crash_root=$build_dir/fuzz-crashes/$stamp
log_dir=$build_dir/fuzz-logs/$stamp
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$log_dir"

# Seeds: the writers' files, databases of the modules, the built packs' pictures.
packs_dir=$top/build/program
[ -f "$packs_dir/ORBANDEL.PAK" ] || packs_dir=
[ -d "$modules_dir" ] || modules_dir=
seeds=$scratch/seeds
mkdir -p "$scratch/seeding"
(cd "$scratch/seeding" && TMPDIR=$scratch/seeding "$build_dir/fuzz/fuzz_seeds" "$seeds" \
  "$modules_dir" "$packs_dir")

run_target() {
  local target=$1
  # Inputs grown under another length limit are kept apart.
  local corpus=$build_dir/fuzz-corpus/$target${ORBANDEL_FUZZ_MAX_LEN:+-$ORBANDEL_FUZZ_MAX_LEN}
  local crashes=$crash_root/$target
  local work=$scratch/$target
  mkdir -p "$corpus" "$crashes" "$work"
  # Folders read as they are, besides the grown corpus and the seeds.
  local corpora=("$corpus" "$seeds/$target")
  case $target in
    module) [ -n "$modules_dir" ] && corpora+=("$modules_dir") ;;
    settings) corpora+=("$top/resources") ;;
    pack) [ -n "$packs_dir" ] && corpora+=("$packs_dir") ;;
  esac
  local status=0
  (cd "$work" && TMPDIR=$work /usr/bin/time -f "%U %S" -o "$log_dir/$target.time" \
    "$build_dir/fuzz/${target}_fuzzer" -max_total_time="$seconds" \
    -max_len="${ORBANDEL_FUZZ_MAX_LEN:-${max_len[$target]}}" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$crashes/" "${corpora[@]}") \
    > "$log_dir/$target.log" 2>&1 || status=$?
  echo "$status" > "$log_dir/$target.status"
  rmdir "$crashes" 2>/dev/null || true
}

# One line per target from its log: processor seconds, executions, speed,
# coverage, corpus, faults.
summary_line() {
  local target=$1 log=$log_dir/$1.log
  local cpu runs speed cov ft corpus found=0
  cpu=$(awk 'NF == 2 { printf "%.0f", $1 + $2 }' "$log_dir/$target.time" 2>/dev/null)
  runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$log")
  speed=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$log")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  corpus=$(find "$build_dir/fuzz-corpus/$target${ORBANDEL_FUZZ_MAX_LEN:+-$ORBANDEL_FUZZ_MAX_LEN}" \
    -type f | wc -l)
  [ -d "$crash_root/$target" ] && found=$(find "$crash_root/$target" -type f | wc -l)
  printf '%-11s %7s %11s %8s %6s %7s %7s %7s\n' "$target" "${cpu:-0}" "${runs:-0}" \
    "${speed:-0}" "${cov:-0}" "${ft:-0}" "$corpus" "$found"
}

for target in "${targets[@]}"; do
  [ -n "${max_len[$target]:-}" ] || { echo "fuzz.sh: no target $target" >&2; exit 2; }
done
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  echo "fuzzing $target for ${seconds}s"
  run_target "$target" &
done
wait

printf '\n%-11s %7s %11s %8s %6s %7s %7s %7s\n' target cpu_s executions exec/s cov ft corpus \
  faults
for target in "${targets[@]}"; do summary_line "$target"; done
echo "logs in $log_dir"
rmdir "$crash_root" 2>/dev/null || true
failed=0
for target in "${targets[@]}"; do
  [ "$(cat "$log_dir/$target.status")" = 0 ] && continue
  failed=1
  echo "fuzz.sh: $target found a fault; its input is in $crash_root/$target/"
  grep -m1 -E 'ERROR: |fuzz: |runtime error' "$log_dir/$target.log" || true
done
exit $failed
