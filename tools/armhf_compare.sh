#!/usr/bin/env bash
# tools/armhf_compare.sh NATIVE_SIM ARM_SIM [EMULATOR...] -- ARGS...
# Runs the headless runner built for this machine and the one cross-compiled for ARM (through its
# emulator) with the same arguments, and passes only when both succeed and print the same output,
# byte for byte: a seed plays the same match on both CPUs.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: tools/armhf_compare.sh NATIVE_SIM ARM_SIM [EMULATOR...] -- ARGS..." >&2
  exit 2
fi
native="$1"
arm="$2"
shift 2
emulator=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  emulator+=("$1")
  shift
done
if [ $# -eq 0 ]; then
  echo "armhf_compare: no -- before the runner's arguments" >&2
  exit 2
fi
shift

if [ ! -x "$native" ]; then
  echo "armhf_compare: no native kale-sim at $native (build the release preset: ./x build release)" >&2
  exit 1
fi
if [ ! -x "$arm" ]; then
  echo "armhf_compare: no ARM kale-sim at $arm" >&2
  exit 1
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

status=0
"$native" "$@" > "$out/native.out" 2> "$out/native.err" || status=$?
if [ $status -ne 0 ]; then
  echo "armhf_compare: the native runner exited $status" >&2
  cat "$out/native.err" >&2
  exit 1
fi
"${emulator[@]}" "$arm" "$@" > "$out/arm.out" 2> "$out/arm.err" || status=$?
if [ $status -ne 0 ]; then
  echo "armhf_compare: the ARM runner exited $status" >&2
  cat "$out/arm.err" >&2
  exit 1
fi

if ! grep -q '^match 1: ' "$out/native.out"; then
  echo "armhf_compare: the native runner printed no match line" >&2
  cat "$out/native.out" >&2
  exit 1
fi

same=1
for stream in out err; do
  if ! cmp -s "$out/native.$stream" "$out/arm.$stream"; then
    same=0
    echo "armhf_compare: the std$stream of the ARM runner differs from the native one's:" >&2
    diff "$out/native.$stream" "$out/arm.$stream" | head -n 20 >&2 || true
  fi
done
if [ $same -ne 1 ]; then
  exit 1
fi
echo "same on both: $(wc -l < "$out/native.out") lines; $(grep '^match ' "$out/native.out" | tail -n 1)"
