#!/bin/sh
# Builds the Debian package of a build tree and fails on any lintian error.
set -eu
build=$1
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (scripts/setup installs it)" >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >/dev/null
set -- "$out"/*.deb
[ -f "$1" ] || { echo "cpack made no package" >&2; exit 1; }
lintian --fail-on error --info "$1"
