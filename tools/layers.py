#!/usr/bin/env python3
"""The include graph between the game folders, and a check of it against their declared order.

  tools/layers.py                   prints, for every game folder, the folders it includes and
                                    which of their headers, how often
  tools/layers.py --check A B C     exits 1 when a folder includes a header of a folder that
                                    comes after it in the order A B C ... (lowest first), other
                                    than one of the records below
      --archives a.a b.a c.a        also reads the folders' libraries (in the same order, with
      [--nm NM]                     nm) and exits 1 when one takes a symbol from a later one
                                    other than a record's type information

A lower folder reaches a higher one only through the registry (an operation or routine by
name) or through the records listed here: the components that lower components hold typed
references to (`Ref<AIManager> aIManager` on a soldier or a castle). Registering such a field
needs the whole class, so its header and its type information are the one way up; every other
header, and every function, of a higher folder stays out of reach.
"""
import argparse
import collections
import os
import re
import subprocess
import sys

GAME_FOLDERS = ["vocabulary", "scenery", "combat", "castle", "builder", "match"]

# header: (class, {folder that may include it: why})
RECORDS = {
    "builder/ai_manager.h": ("AIManager", {
        "combat": "a soldier's builder (CornermanManager.aIManager): its soldier list and counts",
        "castle": "a castle's builder (Kale.aIManager): its soldier template, pad and list",
    }),
    "castle/kale.h": ("Kale", {
        "combat": "a blow knocks the newest brick off the enemy builder's castle",
    }),
    "match/my_game_manager.h": ("MyGameManager", {
        "combat": "soldiers and bases hold the match controller: the match state and labels",
        "castle": "the castle labels its soldier counts and stops with the match",
        "builder": "builders hold the match controller: the match state and the HP tower",
    }),
    "match/game_manager.h": ("GameManager", {
        "castle": "a castle holds the level loader (Kale.gameManager): the lost-video match",
        "builder": "a builder holds the level loader (AIManager.manager): the end of a match",
    }),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/([^"]+)"')


def game_folders(root):
    return [f for f in GAME_FOLDERS if os.path.isdir(os.path.join(root, f))]


def includes(root, folders):
    """Yields (folder, file, included folder, included header) for every cross-folder include."""
    for folder in folders:
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(root, folder, name), encoding="utf-8") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and m.group(1) in folders and m.group(1) != folder:
                        yield folder, f"{folder}/{name}", m.group(1), f"{m.group(1)}/{m.group(2)}"


def print_graph(root):
    folders = game_folders(root)
    edges = collections.defaultdict(list)
    for folder, _, target, header in includes(root, folders):
        edges[(folder, target)].append(header)
    for folder in folders:
        reached = [(t, h) for (f, t), h in sorted(edges.items()) if f == folder]
        if not reached:
            print(f"{folder}: includes no other game folder")
            continue
        print(f"{folder}:")
        for target, headers in reached:
            counts = collections.Counter(headers)
            listed = ", ".join(f"{h.split('/', 1)[1]} x{n}" for h, n in sorted(counts.items()))
            print(f"  -> {target}: {len(headers)} ({listed})")


def check_includes(root, order):
    rank = {folder: i for i, folder in enumerate(order)}
    folders = game_folders(root)
    unordered = [f for f in folders if f not in rank]
    if unordered:
        print(f"layers: {', '.join(unordered)} not in the declared order {' '.join(order)}")
        return 1
    bad = 0
    for folder, path, target, header in includes(root, folders):
        if rank[target] <= rank[folder] or folder in RECORDS.get(header, ("", {}))[1]:
            continue
        print(f"{path}: includes {header}, but {target} comes after {folder} in the order "
              f"{' < '.join(order)}")
        bad += 1
    return bad


def symbols(nm, archive, undefined):
    flags = ["-C", "-u"] if undefined else ["-C", "--defined-only"]
    out = subprocess.run([nm, *flags, archive], capture_output=True, text=True, check=True).stdout
    found = set()
    for line in out.splitlines():
        parts = line.split(None, 1 if undefined else 2)
        if undefined and len(parts) == 2 and parts[0] == "U":
            found.add(parts[1])
        elif not undefined and len(parts) == 3 and parts[1] not in "Uw":
            found.add(parts[2])
    return found


def check_links(order, archives, nm):
    if len(archives) != len(order):
        print(f"layers: {len(archives)} archives for {len(order)} folders")
        return 1
    allowed = {f"typeinfo for kale::{cls}": folders for cls, folders in RECORDS.values()}
    defined = [symbols(nm, a, undefined=False) for a in archives]
    bad = 0
    for i, folder in enumerate(order):
        for symbol in sorted(symbols(nm, archives[i], undefined=True) - defined[i]):
            higher = [order[k] for k in range(i + 1, len(order)) if symbol in defined[k]]
            if not higher or folder in allowed.get(symbol, {}):
                continue
            print(f"{os.path.basename(archives[i])}: takes {symbol} from {higher[0]}, which comes "
                  f"after {folder} in the order {' < '.join(order)}")
            bad += 1
    return bad


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--check", nargs="+", metavar="FOLDER", help="the order, lowest first")
    parser.add_argument("--archives", nargs="+", metavar="LIB", help="the folders' libraries")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    if not args.check:
        print_graph(args.root)
        return 0
    bad = check_includes(args.root, args.check)
    if args.archives:
        bad += check_links(args.check, args.archives, args.nm)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
