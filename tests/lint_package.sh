#!/bin/sh
# Builds the Debian package of a build tree and fails on any lintian error,
# on any warning, and on the informational tags of a package built without
# Debian's hardening flags or with the compiler's notes left in.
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
lintian --fail-on error --display-info --pedantic "$1" | tee "$out/tags"
status=0
for tag in hardening-no-bindnow hardening-no-fortify-functions hardening-no-relro hardening-no-pie \
           binary-has-unneeded-section no-manual-page; do
  if grep -q ": $tag " "$out/tags"; then
    echo "lintian: $tag" >&2
    status=1
  fi
done
# Libraries loaded at run time and the completion's loader are recommended,
# not required; the service's settings are a conffile; no maintainer script
# enables or starts the service.
fields=$(dpkg-deb -f "$1" Depends Recommends)
depends=$(echo "$fields" | sed -n 's/^Depends: //p')
recommends=$(echo "$fields" | sed -n 's/^Recommends: //p')
for package in libxlsxwriter4 libzip4 libminizip1 libsqlite3-0 bash-completion; do
  case ", $recommends," in *", $package,"*) ;; *) echo "not recommended: $package" >&2; status=1 ;; esac
  case ", $depends," in *", $package"[,\ ]*) echo "depended on: $package" >&2; status=1 ;; esac
done
dpkg-deb -e "$1" "$out/control"
grep -qx /etc/default/orvelt-serve "$out/control/conffiles" || { echo "no conffile /etc/default/orvelt-serve" >&2; status=1; }
for script in preinst postinst prerm postrm; do
  [ -e "$out/control/$script" ] && { echo "maintainer script $script" >&2; status=1; }
done
if grep -q '^W: ' "$out/tags"; then
  echo "lintian warns" >&2
  status=1
fi
exit $status
