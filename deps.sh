#!/bin/sh
# Installs what building and testing TARVELIN needs on Debian, with sudo
# when not run as root, and any further packages named as arguments.
# Packages already there are left as they are.
set -eu
packages="cmake g++ make pkg-config libgtest-dev libvterm-dev faketime locales tmux screen strace util-linux mount dosbox $*"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -n "$missing" ] || exit 0
as_root=""
[ "$(id -u)" = 0 ] || as_root=sudo
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update
# shellcheck disable=SC2086
$as_root apt-get install -y --no-install-recommends $missing
