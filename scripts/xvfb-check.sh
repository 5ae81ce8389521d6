#!/usr/bin/env bash
# The README's run command under Xvfb: ./orbandel opens its window, a machine
# script chooses the first shipped module and lets it play; the window's title
# names the module, a picture of the virtual display is saved, and the WAV
# capture must hold sound. SDL's dummy audio driver stands in for a sound card
# (it takes the sound in real time, as a device does).
#   scripts/xvfb-check.sh [OUTDIR]    (apt-get install xvfb x11-utils x11-apps netpbm)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$(mktemp -d)}")
mkdir -p "$out"
if [ -z "${XVFB_CHECK_INSIDE:-}" ]; then
  for tool in xvfb-run xwininfo xwd xwdtopnm pnmtopng; do
    command -v "$tool" >/dev/null ||
      { echo "xvfb-check.sh: $tool missing (apt-get install xvfb x11-utils x11-apps netpbm)" >&2; exit 1; }
  done
  "$top/scripts/build.sh" "${ORBANDEL_BUILD_DIR:-$top/build}" > /dev/null
  exec env XVFB_CHECK_INSIDE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$out"
fi
cat > "$out/play.script" <<'SCRIPT'
wait 1.5
key Down
key Enter
wait 10
SCRIPT
cd "$out"
ORBANDEL_MACHINE_WAV="$out/sound.wav" ORBANDEL_MACHINE_SCRIPT="$out/play.script" "$top/orbandel" \
  > "$out/console.txt" &
pid=$!
sleep 7
title=$(xwininfo -root -tree | sed -n 's/^ *0x[0-9a-f]* "\(.*(Orbandel Player)\)".*/\1/p' | head -1)
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/window.png"
wait "$pid" && status=0 || status=$?
# The sound: the RMS level of the 16-bit samples, a second at a time.
frames=$(od -An -t u4 -j 24 -N 4 "$out/sound.wav" | tr -d ' ')
od -An -v -t d2 -w4 -j 44 "$out/sound.wav" |
  awk -v rate="$frames" '{ s += $1 * $1 + $2 * $2; n += 2; if (NR % rate == 0) {
       printf "%.0f ", sqrt(s / n); s = 0; n = 0 } } END { print "" }' > "$out/levels.txt"
loud=$(awk '{ c = 0; for (i = 3; i <= NF; i++) if ($i > 500) c++; print c }' "$out/levels.txt")
echo "window title: ${title:-none}"
echo "exit code: $status"
echo "sound levels (RMS per second): $(cat "$out/levels.txt")"
echo "picture of the display: $out/window.png"
if [ -n "$title" ] && [ "$status" -eq 0 ] && [ "${loud:-0}" -ge 5 ]; then
  echo "check passed: the window opened and the module played with sound"
else
  echo "check failed"; exit 1
fi
