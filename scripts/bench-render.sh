#!/usr/bin/env bash
# Render speed: modules rendered to WAV files by orbandel-render and, in the
# same run, by openmpt123 (linear interpolation) and xmp (Debian's packages,
# only run as reference players). Prints audio seconds per processor second
# for each player and the ratios.
#   scripts/bench-render.sh [BUILD_DIR] [MODULES_DIR [COUNT] | MODULE...]
# Given a folder, it takes its COUNT (6) largest modules (the largest files
# carry the most channels and samples); given module files, exactly those.
# ORBANDEL_BENCH_RUNS=N times each player N times and keeps the least
# processor time (default 1).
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
runs=${ORBANDEL_BENCH_RUNS:-1}
render=$build_dir/tools/render/orbandel-render
[ -x "$render" ] || { echo "bench-render.sh: $render not built" >&2; exit 1; }
for tool in openmpt123 xmp soxi; do
  command -v "$tool" >/dev/null || { echo "bench-render.sh: $tool missing (apt-get install openmpt123 xmp sox)" >&2; exit 1; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Processor seconds (user + system) of one command, the least of $runs runs.
cpu_seconds() {
  local best="" run
  for ((run = 0; run < runs; ++run)); do
    /usr/bin/time -f '%U %S' -o "$out/time" "$@" >/dev/null 2>&1 || true
    best=$(awk -v best="$best" '{ t = $1 + $2; if (best == "" || t < best) best = t; printf "%.3f", best }' "$out/time")
  done
  echo "$best"
}

audio_seconds() { soxi -D "$1" 2>/dev/null || echo 0; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0) ? a / b : 0 }'; }

printf '%-34s %8s | %9s %9s %9s | %7s %7s\n' module audio_s ours_x openmpt_x xmp_x ours/mpt ours/xmp
total_audio=0; total_ours=0; total_mpt=0; total_xmp=0
for module in "${modules[@]}"; do
  name=$(basename "$module")
  ours_cpu=$(cpu_seconds "$render" -o "$out/ours.wav" "$module")
  seconds=$(audio_seconds "$out/ours.wav")
  mpt_cpu=$(cpu_seconds openmpt123 --batch --quiet --no-float --samplerate 44100 --filter 2 \
    --end-time "$seconds" --force -o "$out/openmpt.wav" "$module")
  mpt_seconds=$(audio_seconds "$out/openmpt.wav")
  xmp_cpu=$(cpu_seconds xmp --quiet -i linear -f 44100 -t "$(printf '%.0f' "$seconds")" -o "$out/xmp.wav" "$module")
  xmp_seconds=$(audio_seconds "$out/xmp.wav")
  ours_speed=$(ratio "$seconds" "$ours_cpu")
  mpt_speed=$(ratio "$mpt_seconds" "$mpt_cpu")
  xmp_speed=$(ratio "$xmp_seconds" "$xmp_cpu")
  printf '%-34s %8.1f | %9s %9s %9s | %7s %7s\n' "$name" "$seconds" "$ours_speed" "$mpt_speed" "$xmp_speed" \
    "$(ratio "$ours_speed" "$mpt_speed")" "$(ratio "$ours_speed" "$xmp_speed")"
  total_audio=$(awk -v a="$total_audio" -v b="$seconds" 'BEGIN { print a + b }')
  total_ours=$(awk -v a="$total_ours" -v b="$ours_cpu" 'BEGIN { print a + b }')
  total_mpt=$(awk -v a="$total_mpt" -v b="$mpt_cpu" -v s="$mpt_seconds" -v t="$seconds" 'BEGIN { print a + b * (s > 0 ? t / s : 1) }')
  total_xmp=$(awk -v a="$total_xmp" -v b="$xmp_cpu" -v s="$xmp_seconds" -v t="$seconds" 'BEGIN { print a + b * (s > 0 ? t / s : 1) }')
done
ours_total=$(ratio "$total_audio" "$total_ours")
mpt_total=$(ratio "$total_audio" "$total_mpt")
xmp_total=$(ratio "$total_audio" "$total_xmp")
printf '%-34s %8.1f | %9s %9s %9s | %7s %7s\n' all "$total_audio" "$ours_total" "$mpt_total" "$xmp_total" \
  "$(ratio "$ours_total" "$mpt_total")" "$(ratio "$ours_total" "$xmp_total")"
echo "(audio seconds per processor second; ratios above 1 mean orbandel-render is faster)"
