#!/usr/bin/env bash
# Processor use of the player in a terminal while a shipped module plays, in
# real time: the player runs in a pseudo-terminal read by a terminal emulator
# (orbandel-termshot, 80x50 cells, TERM=xterm-256color), a script there picks
# the first shipped module and, for the graphics figure, switches to the
# GBARS screen (drawn in Unicode blocks); the player process's own processor
# time (utime + stime from /proc) is sampled over the playing stretch.
# Goals: under 5% of one core in NORM, under 15% in the graphics screen.
#   scripts/bench-terminal-cpu.sh [norm|graphics|both] [SECONDS] [BUILD_DIR]
# Sound goes to SDL's dummy audio driver unless SDL_AUDIODRIVER says
# otherwise (it takes the sound in real time, as a device does).
# ORBANDEL_MACHINE_TERMINAL_PICTURES=sixel measures sixel images instead of
# blocks (the pseudo-terminal reports cells of 8x16 pixels).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-both}
seconds=${2:-20}
build=$(realpath "${3:-$top/build}")
program="$build/program/ORBANDEL"
termshot="$build/tools/termshot/orbandel-termshot"
[ -x "$program" ] && [ -x "$termshot" ] || cmake --build "$build" --target orbandel orbandel-termshot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settle=4
failed=0

measure() {  # NAME MODE_KEY GOAL
  local name=$1 key=$2 goal=$3
  {
    echo "wait 2"
    echo 'send \e[B'
    echo 'send \r'
    echo "wait 2"
    [ -n "$key" ] && echo "send $key"
    echo "wait $((settle + seconds + 1))"
    echo 'send \e'
    echo "wait 0.5"
    echo 'send \e'
  } > "$work/$name.shot"
  rm -f "$work/pid"
  (cd "$build/program" &&
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ORBANDEL_MACHINE_FRONTEND=terminal \
      "$termshot" --size 80x50 --pid-file "$work/pid" "$work/$name.shot" "$program") &
  local driver=$!
  sleep $((settle + 2))
  local pid
  pid=$(cat "$work/pid")
  ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(ticks)
  sleep "$seconds"
  t1=$(date +%s.%N)
  c1=$(ticks)
  wait "$driver" || true
  local hz percent
  hz=$(getconf CLK_TCK)
  percent=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    'BEGIN { printf "%.2f", 100 * (c1 - c0) / hz / (t1 - t0) }')
  echo "$name, terminal front end: $percent% of one core over $seconds s of playing"
  if awk -v p="$percent" -v g="$goal" 'BEGIN { exit (p < g) ? 0 : 1 }'; then
    echo "goal met (under $goal%)"
  else
    echo "goal missed ($goal% or more)"
    failed=1
  fi
}

case $which in
  norm) measure NORM "" 5 ;;
  graphics) measure GBARS g 15 ;;
  both) measure NORM "" 5; measure GBARS g 15 ;;
  *) echo "bench-terminal-cpu.sh: norm, graphics or both" >&2; exit 2 ;;
esac
exit $failed
