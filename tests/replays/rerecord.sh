#!/usr/bin/env bash
# Records every replay of this folder again, each from the same seed, level and input as before,
# with the release kale-sim and kale of BUILD (default build/release). Each is written beside and
# moved into place only once kale-sim plays it back, so a failed recording leaves the old one.
#
#   tests/replays/rerecord.sh [BUILD]
#
# level1..level5  the bot plays blue through the joystick for one match (kale-sim --record)
# pause           a script taps, drags, goes to the background for two seconds and comes back
# window          a person's hand in the window: real X pointer events (xdotool) on kale under
#                 Xvfb, on the wall clock, through SDL and the window's own input path
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build/release}"
sim="$build/apps/kale-sim"
kale="$build/apps/kale"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

record_sim() {  # NAME ARGS...
  local name=$1
  shift
  "$sim" --settings "$work/$name.settings.json" --record "$work/$name.replay" "$@" \
    > "$work/$name.log" 2>&1
}

# Drives the window with the X server's own pointer and keys, as a hand would, then closes it.
hand() {
  local wid
  for _ in $(seq 100); do
    wid="$(xdotool search --onlyvisible --name . 2>/dev/null | head -1 || true)"
    [ -n "$wid" ] && break
    sleep 0.1
  done
  [ -n "$wid" ] || { echo "no window appeared" >&2; return 1; }
  sleep 1
  xdotool mousemove --window "$wid" 270 480 click 1     # tap to start
  sleep 1
  xdotool mousemove --window "$wid" 270 600 mousedown 1  # the finger goes down ...
  for y in 590 580 570 560 550 540 530 520; do            # ... and drags up the screen
    xdotool mousemove --window "$wid" 270 "$y"
    sleep 0.05
  done
  sleep 2.5
  for x in 290 310 330 350; do                            # then to the right and down
    xdotool mousemove --window "$wid" "$x" 640
    sleep 0.05
  done
  sleep 2
  xdotool mouseup 1
  xdotool key space
  sleep 1
  xdotool key Escape                                      # quits: the replay is written
}

record_window() {
  xvfb-run -a -s '-screen 0 1280x1024x24' bash -c "
    '$kale' --settings '$work/window.settings.json' --level 1 --seed 1 \
      --record '$work/window.replay' > '$work/window.log' 2>&1 &
    pid=\$!
    $(declare -f hand)
    hand
    wait \$pid"
}

pids=()
for level in 1 2 3 4 5; do
  record_sim "level$level" --level "$level" --seed 1 --matches 1 &
  pids+=($!)
done
record_sim pause --level 1 --seed 2 --player none --seconds 14 --script "$here/pause_script.txt" &
pids+=($!)
record_window &
pids+=($!)
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done

for file in "$work"/*.replay; do
  name="$(basename "$file")"
  if "$sim" --replay "$file" > "$work/check.log" 2>&1; then
    mv "$file" "$here/$name"
    echo "recorded $name: $(tail -1 "$work/check.log")"
  else
    echo "$name does not play back; kept the old one:" >&2
    cat "$work/check.log" >&2
    failed=1
  fi
done
[ "$(ls "$here"/*.replay | wc -l)" -eq 7 ] || { echo "a replay is missing" >&2; failed=1; }
exit $failed
