#!/usr/bin/env bash
# Renders the three reference screenshots of the game under a virtual X server: the waiting
# screen, a match in progress (the bot playing blue) and the victory banner.
#
#   tools/screenshots.sh [OUT_DIR]    (default docs/screenshots; needs a release build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/docs/screenshots}"
kale="$root/build/release/apps/kale"
mkdir -p "$out"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
shot() {  # NAME ARGS...
  local name="$1"
  shift
  xvfb-run -a -s '-screen 0 1280x1024x24' "$kale" --level 1 --settings "$scratch/$name.json" \
    --screenshot "$out/$name.png" "$@"
}
shot waiting --after 1
shot play --seed 49 --player bot --after 40
shot victory --seed 1 --player bot --after 32.5
