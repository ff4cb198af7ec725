#!/usr/bin/env bash
# One step of the packaging tests (tests/package/CMakeLists.txt): install the
# build into a prefix of WORK, build and run the example host against that
# prefix, build the Debian package, unpack it and run what it holds.
#
# Environment: CMAKE and CPACK (the build's own), BUILD (the build tree),
# SOURCE (the project), WORK (this test's folder), VERSION (the project's
# version), EXPECTED (expected outputs).
# Exit 77 marks a step skipped for want of a tool.
set -euo pipefail

step=$1
prefix=$WORK/prefix
debs=$WORK/deb
sample=$SOURCE/data/sample.cbr
score_line='Score: 904*(66+70)=122944'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
  done
}

# same FILE EXPECTED_FILE: the two files hold the same text.
same() {
  diff -u "$2" "$1" >&2 || fail "$1 differs from $2"
}

# host_runs ROOT PROGRAM: PROGRAM (a host installed under ROOT) scores the
# sample as the build tree's host does, with the plug-in under ROOT, and
# finds the oblast directory beside itself.
host_runs() {
  local root=$1 program=$2 out=$WORK/out/${step}
  mkdir -p "$out"
  "$BUILD/host/rdxc-host" score "$sample" >"$out/built.txt"
  # The loader names every library it opens; the plug-in must be the one of
  # ROOT, not the one of the build tree that the program was built beside.
  LD_DEBUG=files LD_DEBUG_OUTPUT="$out/loader" "$program" score "$sample" >"$out/score.txt"
  grep -qxF "$score_line" "$out/score.txt" || fail "$program printed no '$score_line'"
  same "$out/score.txt" "$out/built.txt"
  local loaded
  loaded=$(cat "$out"/loader.* | grep -o 'file=[^ ]*librdxc\.so \[0\];  dynamically loaded' | sort -u)
  rm -f "$out"/loader.*
  [ "$loaded" = "file=$root/lib/rdxc/Plugins/librdxc.so [0];  dynamically loaded" ] ||
    fail "$program did not load the plug-in of $root alone: $loaded"
  # Without Plugins/Russia.DOM no Russian exchange would be pre-filled.
  "$program" replay "$sample" >"$out/replay.txt"
  grep -q ', 0 not pre-filled$' "$out/replay.txt" || fail "$program replay did not find the oblast directory"
}

# example_runs FOLDER: the example host built in FOLDER links nothing of the
# plug-in, opens the installed one and prints what the plug-in counted.
example_runs() {
  local folder=$1
  local needed
  needed=$(readelf -d "$folder/example-host")
  grep -q 'NEEDED.*librdxc' <<<"$needed" && fail "example-host links librdxc"
  (cd "$folder" && ./example-host) >"$folder/output.txt"
  same "$folder/output.txt" "$EXPECTED/example_host.txt"
}

case "$step" in
  install)
    rm -rf "$prefix"
    "$CMAKE" --install "$BUILD" --prefix "$prefix" >/dev/null
    for file in lib/rdxc/Plugins/librdxc.so lib/rdxc/Plugins/Russia.DOM include/rdxc.h include/rdxc_names.h \
                share/pkgconfig/rdxc.pc lib/cmake/rdxc/rdxc-config.cmake share/doc/rdxc/README.md \
                share/doc/rdxc/README.host.md share/doc/rdxc/examples/host/example_host.c \
                share/man/man1/rdxc-host.1.gz; do
      [ -f "$prefix/$file" ] || fail "$file is not installed"
    done
    [ -x "$prefix/lib/rdxc/rdxc-host" ] || fail "lib/rdxc/rdxc-host is not installed"
    [ "$(readlink "$prefix/bin/rdxc-host")" = ../lib/rdxc/rdxc-host ] || fail "bin/rdxc-host is not a link to ../lib/rdxc/rdxc-host"
    ;;
  installed-host)
    host_runs "$prefix" "$prefix/bin/rdxc-host"
    ;;
  example-pkgconfig)
    need make pkg-config
    export PKG_CONFIG_PATH=$prefix/share/pkgconfig
    [ "$(pkg-config --variable=plugin rdxc)" = "$prefix/lib/rdxc/Plugins/librdxc.so" ] ||
      fail "rdxc.pc names another plug-in: $(pkg-config --variable=plugin rdxc)"
    [ "$(pkg-config --modversion rdxc)" = "$VERSION" ] || fail "rdxc.pc is not version $VERSION"
    folder=$WORK/example-pkgconfig
    rm -rf "$folder"
    cp -r "$prefix/share/doc/rdxc/examples/host" "$folder"
    make -s -C "$folder" CFLAGS="-O2 -Wall -Wextra -Werror"
    example_runs "$folder"
    ;;
  example-cmake)
    folder=$WORK/example-cmake
    rm -rf "$folder"
    "$CMAKE" -S "$prefix/share/doc/rdxc/examples/host" -B "$folder" -G Ninja \
          -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" >/dev/null
    "$CMAKE" --build "$folder" >/dev/null
    example_runs "$folder"
    ;;
  deb)
    need dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file
    rm -rf "$debs"
    "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$debs" >/dev/null
    deb=$debs/rdxc_${VERSION}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$debs")"
    depends=$(dpkg-deb -f "$deb" Depends)
    # shlibdeps gives the linked libraries; the two loaded at run time are named.
    for package in libqt6widgets6 libqt6sql6 libsqlite3-0 libc6 libqt6sql6-sqlite hamradio-files; do
      grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
    done
    [ "$(dpkg-parsechangelog -l "$SOURCE/packaging/changelog" -S Version)" = "$VERSION" ] ||
      fail "packaging/changelog has no entry for $VERSION"
    ;;
  deb-host)
    need dpkg-deb
    root=$WORK/root
    rm -rf "$root"
    dpkg-deb -x "$debs"/rdxc_"${VERSION}"_*.deb "$root"
    host_runs "$root/usr" "$root/usr/bin/rdxc-host"
    ;;
  lintian)
    need lintian
    # Errors and warnings fail; the informational tags left are in the README.
    # Lintian leaves temporary files behind: keep them in this folder.
    rm -rf "$WORK/tmp" && mkdir -p "$WORK/tmp"
    TMPDIR=$WORK/tmp lintian --fail-on error,warning --tag-display-limit 0 "$debs"/rdxc_"${VERSION}"_*.deb
    ;;
  *)
    fail "unknown step $step"
    ;;
esac
echo "$step: ok"
