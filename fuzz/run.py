#!/usr/bin/env python3
"""Runs every fuzzer of fuzz/ for a while, each from the shipped files and its own seeds.

    fuzz/run.py [SECONDS] [--build build/fuzz] [--jobs N] [--only NAME]
    fuzz/run.py findings [--build build/fuzz]

A crash, a hang (more than a second on one input) or a sanitizer report fails the run: the
input that did it is kept in build/fuzz/findings/NAME/, and the fuzzer's log beside the corpus
in build/fuzz/run/NAME/. `findings` plays the inputs kept in fuzz/findings/NAME/ (known faults
not yet fixed) once each and says which of them still fail.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# Nested values built at run time: deep enough to walk the recursive readers a long way, well
# short of what overflows the stack, so that mutations (which copy parts of an input into
# itself) can go deeper still.
SEED_DEPTH = 2000


def deep_scene(depth):
    return '{"objects": [' + '{"children": [' * depth + "{}" + "]}" * depth + "]}"


def deep_value(depth):
    return ('{"objects": [{"components": [{"type": "BoxCollider", "size": ' + "[" * depth +
            "]" * depth + "}]}]}")


def deep_array(key, depth):
    return '{"' + key + '": ' + "[" * depth + "]" * depth + "}"


# name: (seed files, relative to the root; max input length; dictionary; seeds made here)
HARNESSES = {
    "content": (
        ["content/scenes/*.json", "content/prefabs/*.json", "content/levels/*.json",
         "tests/fixtures/*.json", "tests/fixtures/*/*.json",
         "tests/fixtures/check/content/scenes/*.json",
         "tests/fixtures/check/content/prefabs/*.json",
         "tests/fixtures/check/content/levels/*.json"],
        256 * 1024, "json.dict",
        {"deep_children.json": deep_scene(SEED_DEPTH), "deep_value.json": deep_value(SEED_DEPTH)}),
    "animator": (
        ["content/animators/*.json", "tests/fixtures/check/content/animators/*.json"],
        256 * 1024, "json.dict", {"deep.json": deep_array("states", SEED_DEPTH)}),
    "materials": (
        ["content/materials.json", "tests/fixtures/check/content/materials.json"],
        256 * 1024, "json.dict", {"deep.json": deep_array("materials", SEED_DEPTH)}),
    "script": ([], 64 * 1024, "script.dict", {}),
    "sim_args": ([], 4096, "args.dict", {}),
    "kale_args": ([], 4096, "args.dict", {}),
    "settings": ([], 256 * 1024, "json.dict", {"deep.json": deep_array("level", SEED_DEPTH)}),
    # The reader's small fixture whole, and the first 64 KiB of each shipped replay (its header,
    # input lines and the start of its first check: the whole files take a tenth of a second an
    # input under the sanitizers).
    "replay": (["tests/replays/*.replay", "tests/fixtures/replay/*.replay"], 64 * 1024,
               "replay.dict", {}),
    # The shipped bakes (of other grids: refused by the tile loader) and the harness's own
    # field's bake (fuzz/seeds/navbake/), whose layers it takes.
    "navbake": (["content/nav/*.nav"], 64 * 1024, "navbake.dict", {}),
}

SANITIZERS = {
    "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:handle_abort=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def stage_seeds(name, run_dir):
    globs, _, _, made = HARNESSES[name]
    seeds = run_dir / "seeds"
    shutil.rmtree(seeds, ignore_errors=True)
    seeds.mkdir(parents=True)
    files = [f for g in globs for f in sorted(ROOT.glob(g))]
    files += sorted((ROOT / "fuzz" / "seeds" / name).glob("*"))
    for f in files:
        if f.is_file():
            # Flattened: levels/1.json and scenes/1.json are two seeds.
            shutil.copy(f, seeds / str(f.relative_to(ROOT)).replace("/", "_"))
    for file, text in made.items():
        (seeds / ("made_" + file)).write_text(text)
    return seeds, len(files) + len(made)


def summary(log):
    """The lines of a libFuzzer log that say what went wrong, and the stats."""
    text = log.read_text(errors="replace") if log.exists() else ""
    stats = dict(re.findall(r"^stat::(\w+):\s+(\d+)", text, re.M))
    kept = re.findall(r"Test unit written to (\S+)", text)
    return stats, kept, reason(text)


def reason(text):
    """The line of a failed run that says best what went wrong."""
    for pattern in (r"what\(\):\s*(.*)", r"fuzz check failed: .*", r".*runtime error: .*",
                    r"ERROR: \w+Sanitizer: [\w-]+", r"ERROR: libFuzzer: .*"):
        found = re.search(pattern, text)
        if found:
            return (found.group(1) if found.groups() else found.group(0)).strip()
    return ""


def fuzz(name, seconds, build, extra):
    binary = build / "fuzz" / f"fuzz_{name}"
    run_dir = build / "run" / name
    corpus = run_dir / "corpus"
    findings = build / "findings" / name
    corpus.mkdir(parents=True, exist_ok=True)
    findings.mkdir(parents=True, exist_ok=True)
    seeds, count = stage_seeds(name, run_dir)
    _, max_len, dictionary, _ = HARNESSES[name]
    cmd = [str(binary), str(corpus), str(seeds), f"-max_total_time={seconds}", "-timeout=1",
           f"-max_len={max_len}", f"-dict={ROOT / 'fuzz' / 'dicts' / dictionary}",
           f"-artifact_prefix={findings}/", "-print_final_stats=1", "-rss_limit_mb=2560"] + extra
    log = run_dir / "log.txt"
    env = dict(os.environ, **SANITIZERS)
    with open(log, "w") as out:
        try:
            code = subprocess.run(cmd, stdout=out, stderr=subprocess.STDOUT, env=env,
                                  timeout=seconds + 300).returncode
        except subprocess.TimeoutExpired:
            code = "stuck"
    stats, kept, reason = summary(log)
    return name, code, count, stats, kept, reason, log


def play_findings(build):
    failing = 0
    for folder in sorted((ROOT / "fuzz" / "findings").glob("*")):
        binary = build / "fuzz" / f"fuzz_{folder.name}"
        for f in sorted(folder.glob("*")):
            if f.name.endswith(".md") or not f.is_file():
                continue
            run = subprocess.run([str(binary), "-timeout=1", "-rss_limit_mb=2560", str(f)],
                                 capture_output=True, text=True, errors="replace",
                                 env=dict(os.environ, **SANITIZERS))
            rel = f.relative_to(ROOT)
            if run.returncode == 0:
                print(f"passes now: {rel}")
            else:
                failing += 1
                print(f"still fails: {rel}: {reason(run.stdout + run.stderr) or run.returncode}")
    return 1 if failing else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("seconds", nargs="?", default="60")
    parser.add_argument("--build", default=str(ROOT / "build" / "fuzz"))
    cores = len(os.sched_getaffinity(0))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("KALE_FUZZ_JOBS", cores)))
    parser.add_argument("--only", action="append", choices=sorted(HARNESSES))
    args, extra = parser.parse_known_args()
    build = Path(args.build)
    if args.seconds == "findings":
        return play_findings(build)
    if not args.seconds.isdigit() or int(args.seconds) < 1:
        print(f"fuzz: \"{args.seconds}\" is not a number of seconds", file=sys.stderr)
        return 2
    names = args.only or list(HARNESSES)
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        for name, code, count, stats, kept, reason, log in pool.map(
                lambda n: fuzz(n, int(args.seconds), build, extra), names):
            runs = stats.get("number_of_executed_units", "?")
            line = f"{name}: {count} seeds, {runs} inputs in {args.seconds} s"
            if code == 0:
                print(f"{line}: nothing found")
                continue
            failed.append(name)
            print(f"{line}: FAILED (exit {code})")
            if reason:
                print(f"    {reason}")
            for k in kept:
                print(f"    input kept in {k}")
            print(f"    log in {log}")
    if failed:
        print(f"fuzz: {len(failed)} of {len(names)} fuzzers failed: {' '.join(failed)}; "
              f"inputs in {build / 'findings'}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
