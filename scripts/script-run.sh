#!/usr/bin/env bash
# Runs the player on the headless machine at full speed from a machine script
# (default scripts/first-run.script) in OUTDIR, where its screens land.
#   scripts/script-run.sh OUTDIR [SCRIPT] [build folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: script-run.sh OUTDIR [SCRIPT] [build folder]}
script=$(realpath "${2:-$top/scripts/first-run.script}")
build=$(realpath "${3:-$top/build}")
program="$build/program/ORBANDEL"
[ -x "$program" ] || cmake --build "$build" --target orbandel
mkdir -p "$out"
cd "$out"
# An empty folder, so the selector opens on the shipped modules.
start=$(date +%s.%N)
ORBANDEL_MACHINE_FRONTEND=headless ORBANDEL_MACHINE_SPEED=max ORBANDEL_MACHINE_SCRIPT="$script" \
  "$program"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "script run: %.2f s of wall-clock time\n", e - s }'
ls -1 "$out"
