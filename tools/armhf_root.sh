#!/usr/bin/env bash
# tools/armhf_root.sh DIR: makes DIR an armhf root filesystem of Debian bookworm (with its updates
# and security lines) holding the packages of tools/armhf_packages.txt, for the ARMv7 build to
# compile against and for qemu-arm to run its programs with. Nothing is installed on the host: the
# packages are only unpacked into DIR. DIR is kept as it is while the package list (and this
# script) stay the same; otherwise it is made anew.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="$here/armhf_packages.txt"

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: tools/armhf_root.sh DIR" >&2
  exit 2
fi
root="$1"
case "$(realpath -m "$root")" in
  / | /usr | /usr/* | /lib* | /etc*)
    echo "armhf_root: $root is a folder of the host itself, not a place for a root filesystem" >&2
    exit 2
    ;;
esac
stamp="$root/.kale-packages"

want="$(cat "$list" "${BASH_SOURCE[0]}" | sha256sum | cut -d' ' -f1)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi

if ! command -v mmdebstrap > /dev/null; then
  echo "armhf_root: mmdebstrap is not installed (./x setup installs it)" >&2
  exit 1
fi
packages="$(grep -v '^\s*#' "$list" | xargs | tr ' ' ',')"
if [ -z "$packages" ]; then
  echo "armhf_root: $list names no package" >&2
  exit 1
fi

echo "armhf_root: making $root from $list" >&2
rm -rf "$root" "$root.new"
mkdir -p "$(dirname "$root")"
# A stable release name with no mirror given brings in its updates and security lines as well.
mmdebstrap --quiet --variant=extract --architectures=armhf --include="$packages" bookworm \
  "$root.new"

# Absolute symlinks (libz.so -> /lib/...) would point into the host once the root is a sysroot;
# made relative they stay inside it. Those into /proc and /dev stay as they are.
find "$root.new" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
  target="$(readlink "$link")"
  case "$target" in
    /proc/* | /dev/*) continue ;;
  esac
  ln -sfrn "$root.new$target" "$link"
done

echo "$want" > "$root.new/.kale-packages"
mv "$root.new" "$root"
