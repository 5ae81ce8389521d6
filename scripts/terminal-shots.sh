#!/usr/bin/env bash
# Pictures of the player in a terminal, saved as PNG files in OUTDIR:
# - in a pseudo-terminal read by libvterm (orbandel-termshot, 80x50 cells):
#   the selector, the tracking screen (NORM), the GBARS graphics screen in
#   block characters, then both again after a resize to 120x40;
# - when xterm and xvfb-run are installed, in a real xterm on a virtual
#   display with sixel images: NORM, GBARS and SCOPE.
#   scripts/terminal-shots.sh OUTDIR [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "$1" && realpath "$1")
build=$(realpath "${2:-$top/build}")
program="$build/program/ORBANDEL"
termshot="$build/tools/termshot/orbandel-termshot"
[ -x "$program" ] && [ -x "$termshot" ] || cmake --build "$build" --target orbandel orbandel-termshot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/pty.shot" <<SCRIPT
wait 3
shot $out/selector.png
text $out/selector.txt
send \e[B
send \r
wait 6
shot $out/norm.png
text $out/norm.txt
send g
wait 3
shot $out/gbars-blocks.png
resize 120 40
wait 2
shot $out/gbars-blocks-120x40.png
send n
wait 2
shot $out/norm-120x40.png
send \e
wait 0.5
send \e
SCRIPT
(cd "$build/program" && ORBANDEL_MACHINE_FRONTEND=terminal ORBANDEL_MACHINE_AUDIO=off \
  "$termshot" --size 80x50 "$work/pty.shot" "$program")
echo "pseudo-terminal pictures in $out"

if command -v xterm >/dev/null && command -v xvfb-run >/dev/null && command -v xwd >/dev/null; then
  cat > "$work/xterm.script" <<'SCRIPT'
wait 2
key Down
key Enter
wait 5
key G
wait 6
key E
wait 5
key Escape
key Escape
SCRIPT
  cat > "$work/xterm.sh" <<SCRIPT
#!/bin/sh
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/xterm-sixel-\$1.png"; }
cd "$build/program"
xterm -ti vt340 -geometry 100x50 -fa Monospace -fs 9 -bg black -fg gray \
  -xrm "XTerm*maxGraphicSize: 2000x2000" -e env ORBANDEL_MACHINE_FRONTEND=terminal \
  ORBANDEL_MACHINE_TERMINAL_PICTURES=sixel ORBANDEL_MACHINE_AUDIO=off \
  ORBANDEL_MACHINE_SCRIPT="$work/xterm.script" "$program" &
sleep 6; shot norm
sleep 5; shot gbars
sleep 5; shot scope
wait
SCRIPT
  chmod +x "$work/xterm.sh"
  xvfb-run -a -s "-screen 0 1000x1000x24" "$work/xterm.sh"
  echo "xterm pictures in $out"
fi
