#!/bin/sh
# The timeline's plot from a real run: kale-sim writes a short match's timeline, tools/timeline.py
# draws it (Debian's python3 and matplotlib), and a file that is no timeline is refused in one line.
#   timeline_plot.sh KALE_SIM SOURCE_DIR
set -eu
sim="$1" src="$2"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
echo "2 set MyGameManager.gameState Win" > "$dir/win.txt"
"$sim" --level 1 --player idle --seconds 4 --script "$dir/win.txt" --timeline "$dir/match.csv" >/dev/null
/usr/bin/python3 "$src/tools/timeline.py" "$dir/match.csv" -o "$dir/match.png"
# A PNG starts with its eight-byte signature.
[ "$(head -c 8 "$dir/match.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]
echo "t,life" > "$dir/other.csv"
if /usr/bin/python3 "$src/tools/timeline.py" "$dir/other.csv" -o "$dir/other.png" 2>"$dir/err"; then
  echo "a file that is no timeline was plotted" >&2
  exit 1
fi
grep -q "not a kale-sim timeline" "$dir/err"
[ "$(wc -l < "$dir/err")" -eq 1 ]
[ ! -e "$dir/other.png" ]
echo "timeline plotted"
