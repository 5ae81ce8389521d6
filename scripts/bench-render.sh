#!/usr/bin/env bash
# Render speed: modules rendered to WAV files by orbandel-render and, in the
# same run, by openmpt123 (linear interpolation) and xmp (Debian's packages,
# only run as reference players). Prints audio seconds per processor second
# for each player and the ratios.
#   scripts/bench-render.sh [BUILD_DIR] [MODULES_DIR [COUNT] | MODULE...]
# Given a folder, it takes its COUNT (6) largest modules (the largest files
# carry the most channels and samples); given module files, exactly those.
# Processor time is the task clock perf counts (user and kernel, to the
# microsecond); ORBANDEL_BENCH_RUNS=N runs the three players in turn N times
# (default 5), each of our runs the mean of ORBANDEL_BENCH_REPEAT (5)
# renders back to back: the speeds are the medians of each player's runs, the ratios
# the medians of each round's own ratios, which a change of the machine's
# load during the run moves least. Runs are pinned to one processor (see
# ORBANDEL_BENCH_CPU below).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$top/build}
modules=()
if [ $# -ge 2 ] && [ ! -d "$2" ]; then
  modules=("${@:2}")
  for module in "${modules[@]}"; do
    [ -f "$module" ] || { echo "bench-render.sh: $module: no such module" >&2; exit 1; }
  done
else
  modules_dir=${2:-$top/../shared/modules}
  count=${3:-6}
  mapfile -t modules < <(find "$modules_dir" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' \) \
    -printf '%s %p\n' | sort -rn | head -n "$count" | cut -d' ' -f2-)
fi
runs=${ORBANDEL_BENCH_RUNS:-5}
render=$build_dir/tools/render/orbandel-render
[ -x "$render" ] || { echo "bench-render.sh: $render not built" >&2; exit 1; }
for tool in openmpt123 xmp soxi perf; do
  command -v "$tool" >/dev/null ||
    { echo "bench-render.sh: $tool missing (apt-get install openmpt123 xmp sox linux-perf)" >&2; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Every run on one processor (ORBANDEL_BENCH_CPU, default the last one;
# "none" lets the system choose): on a virtual machine the processors differ
# from moment to moment, and the three players should meet the same one.
bench_cpu=${ORBANDEL_BENCH_CPU:-$(($(nproc) - 1))}
pin=()
[ "$bench_cpu" != none ] && command -v taskset >/dev/null && pin=(taskset -c "$bench_cpu")

# Processor seconds (user + system) of one run of a command.
cpu_once() {
  "${pin[@]}" perf stat -x, -e task-clock -o "$out/perf" "$@" >/dev/null 2>&1 || true
  awk -F, '$3 == "task-clock" { printf "%.6f\n", $1 / 1000 }' "$out/perf"
}

# Processor seconds of one run, as the mean of ORBANDEL_BENCH_REPEAT (5) runs
# back to back: our renders are short (tens of milliseconds), so that one run
# alone would catch a single moment of the machine where the other players'
# runs of hundreds of milliseconds span several.
repeat=${ORBANDEL_BENCH_REPEAT:-5}
cpu_repeated() {
  local total=0 once
  for ((turn = 0; turn < repeat; ++turn)); do
    once=$(cpu_once "$@")
    total=$(awk -v a="$total" -v b="$once" 'BEGIN { print a + b }')
  done
  awk -v t="$total" -v n="$repeat" 'BEGIN { printf "%.6f\n", t / n }'
}

# The median of the numbers in a file.
median() {
  sort -g "$1" | awk '{ t[NR] = $1 } END {
    if (NR == 0) print 0; else if (NR % 2) printf "%.6f", t[(NR + 1) / 2];
    else printf "%.6f", (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

audio_seconds() { soxi -D "$1" 2>/dev/null || echo 0; }

ratio() { awk -v a="$1" -v b="$2" -v f="${3:-%.1f}" 'BEGIN { printf f, (b > 0) ? a / b : 0 }'; }

printf '%-34s %8s | %9s %9s %9s | %7s %7s\n' module audio_s ours_x openmpt_x xmp_x ours/mpt ours/xmp
total_audio=0; total_ours=0; total_mpt=0; total_xmp=0
for module in "${modules[@]}"; do
  name=$(basename "$module")
  # One run first for the length (and warm caches), then rounds of the three
  # players one after another, so that a change in the machine's load falls
  # on all three alike; the ratios are the medians of each round's own.
  "$render" -o "$out/ours.wav" "$module" >/dev/null 2>&1 || true
  seconds=$(audio_seconds "$out/ours.wav")
  : > "$out/ours_times"; : > "$out/mpt_times"; : > "$out/xmp_times"
  : > "$out/mpt_ratios"; : > "$out/xmp_ratios"
  for ((run = 0; run < runs; ++run)); do
    ours_once=$(cpu_repeated "$render" -o "$out/ours.wav" "$module")
    mpt_once=$(cpu_once openmpt123 --batch --quiet --no-float --samplerate 44100 --filter 2 \
      --end-time "$seconds" --force -o "$out/openmpt.wav" "$module")
    xmp_once=$(cpu_once xmp --quiet -i linear -f 44100 -t "$(printf '%.0f' "$seconds")" \
      -o "$out/xmp.wav" "$module")
    echo "$ours_once" >> "$out/ours_times"
    echo "$mpt_once" >> "$out/mpt_times"
    echo "$xmp_once" >> "$out/xmp_times"
    mpt_seconds=$(audio_seconds "$out/openmpt.wav")
    xmp_seconds=$(audio_seconds "$out/xmp.wav")
    # Speed ratio of one round: (audio / ours) / (their audio / theirs).
    awk -v a="$seconds" -v o="$ours_once" -v s="$mpt_seconds" -v t="$mpt_once" \
      'BEGIN { if (o > 0 && s > 0) printf "%.6f\n", (a / o) / (s / t) }' >> "$out/mpt_ratios"
    awk -v a="$seconds" -v o="$ours_once" -v s="$xmp_seconds" -v t="$xmp_once" \
      'BEGIN { if (o > 0 && s > 0) printf "%.6f\n", (a / o) / (s / t) }' >> "$out/xmp_ratios"
  done
  ours_cpu=$(median "$out/ours_times")
  mpt_cpu=$(median "$out/mpt_times")
  xmp_cpu=$(median "$out/xmp_times")
  ours_speed=$(ratio "$seconds" "$ours_cpu")
  mpt_speed=$(ratio "$mpt_seconds" "$mpt_cpu")
  xmp_speed=$(ratio "$xmp_seconds" "$xmp_cpu")
  printf '%-34s %8.1f | %9s %9s %9s | %7.2f %7.2f\n' "$name" "$seconds" "$ours_speed" "$mpt_speed" \
    "$xmp_speed" "$(median "$out/mpt_ratios")" "$(median "$out/xmp_ratios")"
  total_audio=$(awk -v a="$total_audio" -v b="$seconds" 'BEGIN { print a + b }')
  total_ours=$(awk -v a="$total_ours" -v b="$ours_cpu" 'BEGIN { print a + b }')
  total_mpt=$(awk -v a="$total_mpt" -v b="$mpt_cpu" -v s="$mpt_seconds" -v t="$seconds" 'BEGIN { print a + b * (s > 0 ? t / s : 1) }')
  total_xmp=$(awk -v a="$total_xmp" -v b="$xmp_cpu" -v s="$xmp_seconds" -v t="$seconds" 'BEGIN { print a + b * (s > 0 ? t / s : 1) }')
done
ours_total=$(ratio "$total_audio" "$total_ours")
mpt_total=$(ratio "$total_audio" "$total_mpt")
xmp_total=$(ratio "$total_audio" "$total_xmp")
printf '%-34s %8.1f | %9s %9s %9s | %7s %7s\n' all "$total_audio" "$ours_total" "$mpt_total" "$xmp_total" \
  "$(ratio "$ours_total" "$mpt_total" %.2f)" "$(ratio "$ours_total" "$xmp_total" %.2f)"
echo "(audio seconds per processor second; ratios above 1 mean orbandel-render is faster)"
