#!/usr/bin/env bash
# Song length of every corpus module as orbandel-render plays it (seconds to
# the song's end) beside openmpt123's, with the difference; counts how many
# agree within 1%. The first subsong is compared (our song ends at its
# first wrap or backward jump). openmpt123 (Debian's package) is only run, as a reference.
#   scripts/fidelity.sh [BUILD_DIR] [MODULES_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$top/build}
modules_dir=${2:-$top/../shared/modules}
render=$build_dir/tools/render/orbandel-render
[ -x "$render" ] || { echo "fidelity.sh: $render not built" >&2; exit 1; }
command -v openmpt123 >/dev/null || { echo "fidelity.sh: openmpt123 missing (apt-get install openmpt123)" >&2; exit 1; }

# Duration... mm:ss.mmm or hh:mm:ss.mmm as seconds.
reference_seconds() {
  openmpt123 --info --subsong 0 "$1" 2>/dev/null | sed -n 's/^Duration[.]*: *//p' | awk '{
    n = split($1, part, ":"); s = 0
    for (i = 1; i <= n; i++) s = s * 60 + part[i]
    printf "%.3f", s }'
}

total=0
agree=0
printf '%-40s %10s %10s %9s %7s\n' module ours openmpt diff_s diff_%
while IFS= read -r -d '' module; do
  ours=$("$render" "$module" | sed -n 's/^seconds=\([0-9.]*\).*/\1/p' | tail -1)
  theirs=$(reference_seconds "$module")
  [ -n "$ours" ] && [ -n "$theirs" ] || { printf '%-40s %10s %10s\n' "${module#$modules_dir/}" "${ours:-fail}" "${theirs:-fail}"; continue; }
  total=$((total + 1))
  line=$(awk -v a="$ours" -v b="$theirs" 'BEGIN {
    d = a - b; p = (b > 0) ? 100 * d / b : 100; ad = (p < 0) ? -p : p
    printf "%10.3f %10.3f %9.3f %7.2f %d", a, b, d, p, (ad <= 1) }')
  ok=${line##* }
  agree=$((agree + ok))
  printf '%-40s %s\n' "${module#$modules_dir/}" "${line% *}"
done < <(find "$modules_dir" -type f \( -iname '*.mod' -o -iname '*.s3m' -o -iname '*.xm' \) -print0 | sort -z)
echo "agree within 1%: $agree of $total"
