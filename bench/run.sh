#!/usr/bin/env bash
# The plug-in's performance figures in one command: builds the library and the
# benchmark program (Release) when needed, runs every benchmark on synthetic
# logs in a temporary folder and prints the table of figures and targets.
#
#   bench/run.sh                 everything (about a minute on a recent machine)
#   bench/run.sh --quick         smaller logs, for a first look
#   bench/run.sh --only B1,B4    some of B1 B2 B3 B4 B5 B6
#
# BUILD_DIR picks the build folder (default: build-bench beside bench/).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${BUILD_DIR:-$root/build-bench}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
if [ "$type" != "Release" ]; then
  echo "warning: $build is a '$type' build; the figures are meant for Release" >&2
fi
ninja -C "$build" rdxc_bench >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" "$build/bench/rdxc_bench" --work "$work" "$@"
