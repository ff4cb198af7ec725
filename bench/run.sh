#!/usr/bin/env bash
# The performance figures in one command: builds the library, rdxc-host and
# the benchmark programs (Release) when needed, runs every benchmark on
# synthetic logs in a temporary folder and prints the tables of figures and
# targets: the plug-in's (rdxc_bench) and rdxc-host's peak memory (rdxc_host_bench).
#
#   bench/run.sh                 everything (a few minutes on a recent machine)
#   bench/run.sh --quick         smaller logs, for a first look
#   bench/run.sh --only B1,H1    some of B1 B1f B2 B2t B2p B3 B4 B5 B6 H1 (B2 takes in B2t and B2p)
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
ninja -C "$build" rdxc_bench rdxc_host_bench >&2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
# With --only, a program none of whose figures is named is not run.
only=""
for ((i = 1; i < $#; ++i)); do
  if [ "${!i}" = "--only" ]; then j=$((i + 1)); only=",${!j},"; fi
done
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime"
status=0
if [ -z "$only" ] || [[ "$only" == *,B* ]]; then
  "$build/bench/rdxc_bench" --work "$work" "$@" || status=$?
fi
if [ -z "$only" ] || [[ "$only" == *,H* ]]; then
  "$build/bench/rdxc_host_bench" --work "$work" "$@" || status=$?
fi
exit "$status"
