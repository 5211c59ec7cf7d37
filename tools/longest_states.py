#!/usr/bin/env python3
"""Plays matches in kale-sim over several seeds and prints, for each builder, the longest time it
kept one playState while the match was running: the check that no builder gets stuck.

    tools/longest_states.py [--seeds 20] [--seconds 300] [--sim build/release/apps/kale-sim]
"""
import argparse
import subprocess

parser = argparse.ArgumentParser()
parser.add_argument("--seeds", type=int, default=20)
parser.add_argument("--seconds", type=float, default=300)
parser.add_argument("--sim", default="build/release/apps/kale-sim")
parser.add_argument("--top", type=int, default=8)
args = parser.parse_args()

STATE = "MyGameManager.gameState"
worst = []
for seed in range(1, args.seeds + 1):
    probes = [STATE] + [f"MyGameManager.{who}AIManager.playState" for who in ("blue", "green")]
    cmd = [args.sim, "--seed", str(seed), "--seconds", str(args.seconds)]
    for p in probes:
        cmd += ["--every", f"0.5:{p}"]
    out = subprocess.run(cmd, capture_output=True, text=True).stdout.splitlines()
    rows = {}
    for line in out:
        if " = " not in line:
            continue
        t, rest = line.split(" ", 1)
        expr, value = rest.split(" = ", 1)
        rows.setdefault(float(t), {})[expr] = value
    for who in ("blue", "green"):
        key = f"MyGameManager.{who}AIManager.playState"
        best, current, since = (0.0, None, None), None, None
        for t in sorted(rows):
            if rows[t].get(STATE) != "Start":
                current = None
                continue
            value = rows[t].get(key)
            if value != current:
                current, since = value, t
            if t - since > best[0]:
                best = (t - since, value, since)
        worst.append((best[0], seed, who, best[1], best[2]))

worst.sort(key=lambda w: -w[0])
print("seconds  seed  builder  state  from")
for seconds, seed, who, state, since in worst[: args.top]:
    print(f"{seconds:7.1f}  {seed:4d}  {who:7s}  {state}  {since}")
