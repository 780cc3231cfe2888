#!/usr/bin/env bash
# Installs the build in BUILD_DIR into a temporary prefix and checks that
# the program, the manual page, the example profile and the bash completion
# are where they belong, that the installed program runs, and that man
# renders the page.
#
#   scripts/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/jex share/man/man1/jex.1 share/doc/jex/jex.ini \
            share/bash-completion/completions/jex; do
  if [ ! -f "$prefix/$file" ]; then
    echo "install_test: $file is missing" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1

version=$("$prefix/bin/jex" --version)
case $version in
  "JEX "[0-9]*) ;;
  *) echo "install_test: --version printed '$version'" >&2; exit 1 ;;
esac
bash -n "$prefix/share/bash-completion/completions/jex"

if ! command -v man >/dev/null; then
  echo "install_test: man is not installed (apt-get install man-db)" >&2
  exit 1
fi
page=$(MANWIDTH=80 man -l "$prefix/share/man/man1/jex.1" 2>"$prefix/man.err")
if [ -s "$prefix/man.err" ]; then
  echo "install_test: man reported:" >&2
  cat "$prefix/man.err" >&2
  exit 1
fi
for heading in NAME SYNOPSIS ITEMS OPTIONS "LAYOUT TOKENS" PROFILE DRIVES \
               ENVIRONMENT "EXIT STATUS"; do
  if ! grep -q "^$heading" <<<"$page"; then
    echo "install_test: the page has no section $heading" >&2
    exit 1
  fi
done
# man finds the page by name below the prefix as well.
MANPATH="$prefix/share/man" MANWIDTH=80 man jex 2>/dev/null | grep -q '/NUL'

# The Debian package holds the same files.
if command -v cpack >/dev/null && command -v dpkg-deb >/dev/null; then
  cpack -G DEB -B "$prefix/package" --config "$build/CPackConfig.cmake" \
    >"$prefix/cpack.log" 2>&1 || { cat "$prefix/cpack.log" >&2; exit 1; }
  deb=$(ls "$prefix"/package/jex_*.deb)
  contents=$(dpkg-deb -c "$deb")
  for file in usr/bin/jex usr/share/man/man1/jex.1 usr/share/doc/jex/jex.ini \
              usr/share/bash-completion/completions/jex; do
    if ! grep -q " \./$file\$" <<<"$contents"; then
      echo "install_test: the package lacks /$file" >&2
      exit 1
    fi
  done
  dpkg-deb -f "$deb" Depends | grep -q libc6
fi
echo "install_test: files, program, manual page and package are in place"
