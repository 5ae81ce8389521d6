#!/usr/bin/env bash
# Processor use of the player while a shipped module plays in the tracking
# screen (NORM), in real time: the player is started on the shipped modules,
# a machine script chooses the first one, and the process's own processor
# time (utime + stime from /proc) is sampled over the playing stretch.
# Goal: under 5% of one core.
#   scripts/bench-norm-cpu.sh [window|headless] [SECONDS] [BUILD_DIR]
# window needs a display; without one the script runs itself under xvfb-run
# (apt-get install xvfb), with SDL's dummy audio driver standing in for a
# sound card (it takes the sound in real time, as a device does).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
front_end=${1:-window}
seconds=${2:-20}
build=$(realpath "${3:-$top/build}")
program="$build/program/ORBANDEL"
[ -x "$program" ] || cmake --build "$build" --target orbandel
if [ "$front_end" = window ] && [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "bench-norm-cpu.sh: no display and no xvfb-run" >&2; exit 1; }
  exec env SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$0" window "$seconds" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
settle=4
cat > "$work/play.script" <<SCRIPT
wait 1.5
key Down
key Enter
wait $((settle + seconds + 2))
SCRIPT
cd "$work"
ORBANDEL_MACHINE_FRONTEND=$front_end ORBANDEL_MACHINE_SCRIPT="$work/play.script" "$program" \
  > /dev/null &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep $((settle + 1))
t0=$(date +%s.%N)
c0=$(ticks)
sleep "$seconds"
t1=$(date +%s.%N)
c1=$(ticks)
wait "$pid"
hz=$(getconf CLK_TCK)
percent=$(awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
  'BEGIN { printf "%.2f", 100 * (c1 - c0) / hz / (t1 - t0) }')
echo "NORM, $front_end front end: $percent% of one core over $seconds s of playing"
awk -v p="$percent" 'BEGIN { exit (p < 5.0) ? 0 : 1 }' && echo "goal met (under 5%)" ||
  { echo "goal missed (5% or more)"; exit 1; }
