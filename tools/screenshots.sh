#!/usr/bin/env bash
# Renders the reference screenshots of the game under a virtual X server, each on settings of its
# own (a fresh install): the waiting screen, the first-match drag hint, a match in progress at
# home with the castle in view (the bot playing blue), a match on the four-base level, and the
# victory and defeat panels.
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
  xvfb-run -a -s '-screen 0 1280x1024x24' "$kale" --settings "$scratch/$name.json" \
    --screenshot "$out/$name.png" "$@"
}
# A tap that starts the match, and no drag: the hint stays.
printf '0.5 touch-begin 540 1400\n0.6 touch-end 540 1400\n' >"$scratch/tap.txt"
shot waiting --level 2 --after 1
shot hint --level 1 --script "$scratch/tap.txt" --after 2
shot play --level 1 --seed 49 --player bot --after 47
shot level5 --level 5 --seed 1 --player bot --after 20
# The bot wins level 1 on seed 1 at about 59 s of play; a player who only taps to start loses
# it on seed 2 at about 44 s. Each shot comes a second into its end sequence.
shot victory --level 1 --seed 1 --player bot --after 60.5
shot defeat --level 1 --seed 2 --script "$scratch/tap.txt" --after 45.5
