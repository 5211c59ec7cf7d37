#!/usr/bin/env python3
"""Rewrites content JSON files in the project's layout: anything that fits in 100 columns on one
line stays on one line, the rest is indented by two. Keys keep their order.

    tools/format_content.py content/levels/1.json ...
"""
import json
import sys

WIDTH = 100


def one_line(value):
    return json.dumps(value, ensure_ascii=False, separators=(", ", ": "))


def render(value, indent):
    flat = one_line(value)
    if len(flat) + indent <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + render(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = []
    for k, v in value.items():
        key = json.dumps(k, ensure_ascii=False) + ": "
        items.append(pad + key + render(v, indent + 2 + len(key) - len(key)))
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    with open(path, "w", encoding="utf-8") as f:
        f.write(render(doc, 0) + "\n")
