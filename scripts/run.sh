#!/usr/bin/env bash
# One entry for a fresh Debian 12 machine: installs what the build needs, builds,
# then either scores the bundled sample log (main) or runs every test (test).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-private-dev libqt6sql6-sqlite
          libqt6sql6-psql libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev hamradio-files
          libglib2.0-dev postgresql clang libclang-rt-14-dev llvm make dpkg-dev file lintian)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# build FOLDER [cmake options...]
build() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja "$@" >/dev/null
  cmake --build "$folder" --parallel "$(nproc)"
}

# Windows are drawn offscreen unless a display is there to show them.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"; fi

case "${1:-}" in
  main)
    install_packages
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    mkdir -p out
    ./build/host/rdxc-host score data/sample.cbr --png out
    ;;
  test)
    install_packages
    export QT_QPA_PLATFORM=offscreen
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
    # The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
    build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DRDXC_SANITIZE=ON
    ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 900
    # Each libFuzzer target for a bounded time (clang; fuzz/run.sh runs one longer).
    CC=clang CXX=clang++ build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRDXC_FUZZ=ON
    ctest --test-dir build-fuzz -L fuzz --output-on-failure --parallel "$(nproc)" --timeout 600
    ;;
  *)
    echo "usage: $0 main|test" >&2
    exit 2
    ;;
esac
