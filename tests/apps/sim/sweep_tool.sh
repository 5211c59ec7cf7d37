#!/bin/sh
# tools/sweep.py on real runs: undecided matches are counted and fail the sweep, the chart is
# drawn all the same, and a runner that prints no match line fails it too.
#   sweep_tool.sh KALE_SIM SOURCE_DIR
set -eu
sim="$1" src="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
sweep() { /usr/bin/python3 "$src/tools/sweep.py" --jobs 2 --quiet "$@"; }

# Three seconds decide no match: two timeouts, exit 1, and the chart of what was played.
if sweep --sim "$sim" --seeds 2 --seconds 3 --chart "$dir/chart.png" >"$dir/out" 2>&1; then
  echo "a sweep of undecided matches passed" >&2
  exit 1
fi
grep -q '^| 1 | 0 | 0 | 2 | 0 % |' "$dir/out"
[ "$(head -c 8 "$dir/chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]

# A runner that exits cleanly without a match line must never pass as a clean sweep.
if sweep --sim /bin/true --seeds 2 >"$dir/out" 2>&1; then
  echo "a sweep without match lines passed" >&2
  exit 1
fi
grep -q "2 without a match line" "$dir/out"
echo "sweep checked"
