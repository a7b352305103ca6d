#!/usr/bin/env bash
# Installation as a user gets it: `cmake --install` under a prefix and under DESTDIR, and the
# Debian package built by CPack, unpacked into a scratch root. Each installed program is run from
# an unrelated directory and must find its data beside itself (share/woofcalc), not in the build
# tree or in the configured directory.
#
# Usage: install_e2e.sh <woofcalc binary> <directory of the built binaries>
set -u
BIN="${1:?usage: install_e2e.sh <woofcalc> <build dir>}"
BUILD="${2:?usage: install_e2e.sh <woofcalc> <build dir>}"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The files every installation holds, relative to its prefix.
expect_tree() {
  local root=$1 f
  for f in bin/woofcalc share/woofcalc/DEMO.DBF share/woofcalc/GXPRINT.GXL \
           share/woofcalc/doc/README.md share/man/man1/woofcalc.1.gz \
           share/bash-completion/completions/woofcalc; do
    [[ -e $root/$f ]] || fail "$root: $f is missing"
  done
}

# The installed program, run from an empty directory with the build tree out of reach (moved
# aside is not possible while the tests run, so the lookup is checked by what --paths reports
# and by the subcommands that read the data files).
expect_runs() {
  local root=$1 out
  mkdir -p "$WORK/elsewhere"
  out=$(cd "$WORK/elsewhere" && "$root/bin/woofcalc" --version 2>&1) || fail "$root: --version failed: $out"
  [[ ${out,,} == *woofcalc* ]] || fail "$root: --version says '$out'"
  out=$(cd "$WORK/elsewhere" && "$root/bin/woofcalc" --paths 2>&1) || fail "$root: --paths failed: $out"
  local first
  first=$(grep -m 1 '^data: ' <<<"$out")
  [[ $first == "data: $root/share/woofcalc" ]] || fail "$root: the first data directory is '$first'"
  if "$root/bin/woofcalc" plot --help >/dev/null 2>&1; then
    (cd "$WORK/elsewhere" && "$root/bin/woofcalc" plot freq --no-session -o "$WORK/elsewhere/f.png") ||
      fail "$root: plot freq -o f.png failed"
    [[ -s $WORK/elsewhere/f.png ]] || fail "$root: no f.png written"
    rm -f "$WORK/elsewhere/f.png"
  fi
  if "$root/bin/woofcalc" db --help >/dev/null 2>&1; then
    out=$(cd "$WORK/elsewhere" && env -u WOOFCALC_DATABASE XDG_DATA_HOME="$WORK/data" \
          "$root/bin/woofcalc" db list 2>&1) || fail "$root: db list failed: $out"
    [[ $(wc -l <<<"$out") -gt 100 ]] || fail "$root: db list found no installed database: $out"
  fi
}

# 1. cmake --install under a prefix, and with DESTDIR.
cmake --install "$BUILD" --prefix "$WORK/prefix" >/dev/null || fail "cmake --install --prefix failed"
expect_tree "$WORK/prefix"
expect_runs "$WORK/prefix"
DESTDIR="$WORK/dest" cmake --install "$BUILD" --prefix /opt/woof >/dev/null || fail "DESTDIR install failed"
expect_tree "$WORK/dest/opt/woof"
expect_runs "$WORK/dest/opt/woof"

# 2. The Debian package: its control file and contents, then unpacked and run.
if command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null; then
  (cd "$BUILD" && cpack -G DEB -B "$WORK/pkg" >"$WORK/cpack.log" 2>&1) ||
    { cat "$WORK/cpack.log" >&2; fail "cpack failed"; }
  deb=$(ls "$WORK"/pkg/woofcalc_*.deb 2>/dev/null | head -n 1)
  if [[ -z $deb ]]; then
    fail "no package written"
  else
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libncursesw6 libpng16-16 libstdc++6; do
      [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
    done
    [[ $(dpkg-deb -f "$deb" Recommends) == *cups-client* ]] || fail "Recommends lacks cups-client"
    [[ $(dpkg-deb -f "$deb" Package) == woofcalc ]] || fail "the package is not named woofcalc"
    [[ $(dpkg-deb -f "$deb" Architecture) == "$(dpkg --print-architecture)" ]] || fail "wrong architecture"
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/woofcalc ./usr/share/woofcalc/DEMO.DBF ./usr/share/woofcalc/GXPRINT.GXL \
             ./usr/share/man/man1/woofcalc.1.gz ./usr/share/bash-completion/completions/woofcalc; do
      grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
    done
    grep -q ' ./usr/local' <<<"$contents" && fail "the package installs under /usr/local"
    dpkg-deb -x "$deb" "$WORK/root" || fail "dpkg-deb -x failed"
    expect_runs "$WORK/root/usr"
  fi
else
  echo "dpkg-deb or dpkg-shlibdeps missing: the package is not checked" >&2
  fail "dpkg-dev is not installed"
fi

if [[ $failures -gt 0 ]]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "installs checked: prefix, DESTDIR and the Debian package"
