#!/usr/bin/env bash
# The player's two timing figures, from orbandel-playerbench on the real
# player in real time with the shipped modules:
#   start-up: from the program's start to the selector's first screen, the
#             median of five runs on the headless machine (goal: under 1 s);
#   lag:      how long after a row's tick is heard the window shows that row
#             (goal: within 30 ms), with the window and an audio device;
#             without a display it runs under xvfb-run with SDL's dummy
#             audio driver.
#   scripts/bench-player.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$top/build}")
bench="$build/tools/playerbench/orbandel-playerbench"
[ -x "$bench" ] || cmake --build "$build" --target orbandel-playerbench
runs=()
for run in 1 2 3 4 5; do
  runs+=("$(ORBANDEL_MACHINE_FRONTEND=headless ORBANDEL_MACHINE_AUDIO=off "$bench" startup |
    sed -n 's/^startup: \([0-9.]*\) ms.*/\1/p')")
done
median=$(printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p)
echo "start-up to the selector's first screen: median ${median} ms of five (${runs[*]})"
awk -v m="$median" 'BEGIN { exit (m < 1000) ? 0 : 1 }' && echo "goal met (under a second)" ||
  echo "goal missed (a second or more)"
if [ -n "${DISPLAY:-}" ]; then
  "$bench" lag
else
  command -v xvfb-run >/dev/null || { echo "lag: no display and no xvfb-run" >&2; exit 1; }
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" lag
fi
