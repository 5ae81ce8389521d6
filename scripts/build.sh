#!/usr/bin/env bash
# Configures and builds into the given folder: build.sh BUILD_DIR [cmake options...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$1; shift
"$top/scripts/deps.sh"
cmake -S "$top" -B "$build_dir" -G Ninja "$@" > /dev/null
cmake --build "$build_dir"
