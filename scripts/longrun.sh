#!/usr/bin/env bash
# The long run of the machine and the engine: a looping module for an hour
# (or the given minutes) of machine time on the stepped clock, with the card
# timer and then the PC timer. Prints each run's table and checks, and the
# processor time it took. Not part of the test suite.
#   scripts/longrun.sh [MINUTES] [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
build_dir=${2:-$top/build}
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build_dir" -G Ninja > /dev/null
cmake --build "$build_dir" --target orbandel-longrun -j "${ORBANDEL_BUILD_JOBS:-8}" > /dev/null
program=$build_dir/tools/longrun/orbandel-longrun
status=0
for timer in "" --pc-timer; do
  /usr/bin/time -f "processor time %U s user, %S s system, %e s elapsed, peak %M KiB" \
    "$program" --minutes "$minutes" $timer || status=1
  echo
done
exit $status
