#!/usr/bin/env bash
# Runs one fuzz target for as long as asked, or replays one input:
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
#   fuzz/run.sh TARGET FILE...            (replay; entry points trace each step)
# TARGET: fuzz_entry_points, fuzz_recount, fuzz_directory, fuzz_settings, fuzz_cabrillo or fuzz_adif.
# Builds build-fuzz with clang when needed (RDXC_FUZZ_BUILD names another
# folder). The fuzzer works on build-fuzz/fuzz/corpus/TARGET, seeded from the
# committed fuzz/corpus/TARGET, which it never changes; crash inputs go to
# build-fuzz/fuzz/artifacts/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

targets="fuzz_entry_points fuzz_recount fuzz_directory fuzz_settings fuzz_cabrillo fuzz_adif"
if [ $# -lt 2 ] || [[ " $targets " != *" $1 "* ]]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...] | $0 TARGET FILE..." >&2
  echo "TARGET: $targets" >&2
  exit 2
fi
target=$1
shift

build=${RDXC_FUZZ_BUILD:-build-fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DRDXC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "$target"

export QT_QPA_PLATFORM=offscreen
program="$build/fuzz/$target"

if [ -f "$1" ]; then
  RDXC_FUZZ_TRACE=1 exec "$program" "$@"
fi

seconds=$1
shift
corpus="$build/fuzz/corpus/$target"
artifacts="$build/fuzz/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
cp -R "fuzz/corpus/$target/." "$corpus/"
exec "$program" -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$@" "$corpus"
