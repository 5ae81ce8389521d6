#!/usr/bin/env bash
# Processor use of a program that polls the keyboard once a pass, as the play
# loop does, on the headless machine in real time with the PC timer at
# 1000 Hz and the sound card installed. Goal: under 5% of one core.
#   scripts/bench-idle.sh [build folder] [seconds]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
program="$build/tools/idlebench/orbandel-idlebench"
if [ ! -x "$program" ]; then
  cmake --build "$build" --target orbandel-idlebench
fi
export ORBANDEL_MACHINE_FRONTEND=headless ORBANDEL_MACHINE_AUDIO=off
report=$(mktemp)
trap 'rm -f "$report"' EXIT
/usr/bin/time -f "%U %S %e" -o "$report" "$program" "$seconds"
read -r user system elapsed < "$report"
percent=$(awk -v u="$user" -v s="$system" -v e="$elapsed" 'BEGIN { printf "%.2f", 100 * (u + s) / e }')
echo "whole process (/usr/bin/time): user ${user} s, system ${system} s, elapsed ${elapsed} s: ${percent}% of one core"
awk -v p="$percent" 'BEGIN { exit (p < 5.0) ? 0 : 1 }' && echo "goal met (under 5%)" || { echo "goal missed (5% or more)"; exit 1; }
