#!/usr/bin/env python3
"""The layers of src/ as the code has them, held against the rules below.

  architecture.py [--root DIR]            check: exit 1 when an include
                                           climbs, skips a rule or loops
  architecture.py --draw OUT.svg          draw the layers as the includes
                                           tie them (docs/architecture.svg)

A layer is a folder of src/. A file's includes of another folder's headers
are the arrows; a layer's floor is one above the highest floor it includes.
"""
import argparse
import collections
import html
import os
import re
import sys

# Each layer, its one job, and the layers it may include. A new layer adds a
# row here; a new arrow between layers is a decision, taken here first.
LAYERS = {
    "version": ("the program's version and build date", []),
    "romtools": ("images without a reader: forms, conversion, the region "
                 "check, multi-game images, UTF-8 paths and JSON", []),
    "device": ("the link to the reader: command files, the cipher, "
               "discovery, locks, each system's drive access", ["romtools"]),
    "catalog": ("what is known of cards: the built-in list, learned cards, "
                "the user's DATs, identification, file names",
                ["device", "romtools"]),
    "operations": ("what users run, in stages: Info, Dump, Flash, reads, "
                   "erases, the user's files; no Qt",
                   ["catalog", "device", "romtools", "version"]),
    "firmware": ("the reader's firmware package and its update",
                 ["device", "operations", "romtools", "version"]),
    "workers": ("operations on Qt threads for the window",
                ["catalog", "device", "firmware", "operations", "romtools",
                 "version"]),
    "cli": ("quelpa-cli: arguments, printing, exit status",
            ["catalog", "device", "firmware", "operations", "romtools",
             "version"]),
    "app": ("the window, its dialogs and the Tools window",
            ["catalog", "device", "firmware", "operations", "romtools",
             "version", "workers"]),
}

# Of the device link the catalog uses only what needs no reader: the
# platform's data folder and file locks, libgcrypt's set-up and the text a
# lock's holder writes.
ONLY = {
    ("catalog", "device"): re.compile(r"device/(platform/[a-z_0-9]+|gcrypt_init|lock_holder)\.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z_]+)/[^"]+)"', re.M)
SOURCES = (".cpp", ".h", ".inc")


def read_house(root):
    """Files and lines per layer, and include counts between layers."""
    src = os.path.join(root, "src")
    files = collections.Counter()
    lines = collections.Counter()
    arrows = collections.Counter()
    headers = collections.defaultdict(set)
    for layer in sorted(os.listdir(src)):
        top = os.path.join(src, layer)
        if not os.path.isdir(top):
            continue
        for folder, _, names in os.walk(top):
            for name in names:
                if not name.endswith(SOURCES):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8") as f:
                    text = f.read()
                files[layer] += 1
                lines[layer] += text.count("\n")
                for header, target in INCLUDE.findall(text):
                    if target != layer and os.path.isdir(os.path.join(src, target)):
                        arrows[(layer, target)] += 1
                        where = os.path.relpath(os.path.join(folder, name), root)
                        headers[(layer, target)].add((where, header))
    return files, lines, arrows, headers


def floors_of(layers, arrows):
    below = collections.defaultdict(set)
    for (a, b) in arrows:
        below[a].add(b)
    floor = {}

    def visit(layer, path):
        if layer in path:
            raise ValueError("layers include each other: " + " -> ".join(path + [layer]))
        if layer not in floor:
            floor[layer] = 1 + max((visit(b, path + [layer]) for b in below[layer]), default=0)
        return floor[layer]

    for layer in layers:
        visit(layer, [])
    return floor


def check(files, arrows, headers):
    faults = []
    for pair, rule in ONLY.items():
        for where, header in sorted(headers.get(pair, ())):
            if not rule.fullmatch(header):
                faults.append(f"{where}: {header} (src/{pair[0]} uses only part of src/{pair[1]})")
    for layer in files:
        if layer not in LAYERS:
            faults.append(f"src/{layer}: a folder no rule names (add it to LAYERS with its job)")
    for (a, b), n in sorted(arrows.items()):
        if a in LAYERS and b not in LAYERS[a][1]:
            where = "1 include" if n == 1 else f"{n} includes"
            faults.append(f"src/{a} includes src/{b} ({where}), which its rule does not allow")
    try:
        floors_of(list(files), arrows)
    except ValueError as e:
        faults.append(str(e))
    return faults


def draw(files, lines, arrows, out):
    floor = floors_of(list(files), arrows)
    top = max(floor.values())
    rows = collections.defaultdict(list)
    for layer in sorted(files, key=lambda l: (floor[l], l)):
        rows[floor[layer]].append(layer)
    box_w, box_h, gap_x, gap_y, margin = 400, 74, 40, 56, 30
    widest = max(len(r) for r in rows.values())
    width = margin * 2 + widest * box_w + (widest - 1) * gap_x + 150 + 60
    height = margin * 2 + top * box_h + (top - 1) * gap_y
    place = {}
    for f, row in rows.items():
        row_w = len(row) * box_w + (len(row) - 1) * gap_x
        x0 = margin + 150 + (widest * box_w + (widest - 1) * gap_x - row_w) / 2
        y = margin + (top - f) * (box_h + gap_y)
        for i, layer in enumerate(row):
            place[layer] = (x0 + i * (box_w + gap_x), y)
    out_lines = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width:.0f}" height="{height:.0f}" '
        f'font-family="DejaVu Sans, sans-serif" font-size="13">',
        '<defs><marker id="a" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" '
        'markerHeight="7" orient="auto"><path d="M0,0 L10,5 L0,10 z" fill="#557"/></marker></defs>',
        f'<rect width="{width:.0f}" height="{height:.0f}" fill="#fff"/>',
    ]
    for f in rows:
        y = margin + (top - f) * (box_h + gap_y) + box_h / 2 + 5
        out_lines.append(f'<text x="{margin}" y="{y:.0f}" fill="#777">floor {f}</text>')
    # Only the arrows no longer path already gives are drawn (the transitive
    # reduction); each box names every layer it includes.
    below = collections.defaultdict(set)
    for (a, b) in arrows:
        below[a].add(b)

    def reaches(a, b, seen):
        return any(c == b or (c not in seen and reaches(c, b, seen | {c})) for c in below[a])

    for (a, b) in sorted(arrows):
        if any(reaches(c, b, {c}) for c in below[a] if c != b):
            continue
        (ax, ay), (bx, by) = place[a], place[b]
        x1, y1 = ax + box_w / 2 + (bx - ax) / 8, ay + box_h
        x2, y2 = bx + box_w / 2 + (ax - bx) / 8, by
        between = [place[l] for l in files if floor[b] < floor[l] < floor[a]]
        if between:  # around the floors between, on the side of the target
            right = bx >= ax
            lane = (max(x + box_w for x, _ in between) + 24 if right
                    else min(x for x, _ in between) - 24)
            x1 = ax + box_w if right else ax
            y1 = ay + box_h / 2
            out_lines.append(
                f'<path d="M{x1:.0f},{y1:.0f} H{lane:.0f} V{y2 - 30:.0f} '
                f'Q{lane:.0f},{y2 - 12:.0f} {x2:.0f},{y2 - 8:.0f} L{x2:.0f},{y2:.0f}" '
                f'fill="none" stroke="#557" stroke-width="1.6" marker-end="url(#a)"/>')
            continue
        out_lines.append(
            f'<path d="M{x1:.0f},{y1:.0f} C{x1:.0f},{y1 + 35:.0f} {x2:.0f},{y2 - 35:.0f} '
            f'{x2:.0f},{y2:.0f}" fill="none" stroke="#557" stroke-width="1.6" marker-end="url(#a)"/>')
    for layer, (x, y) in place.items():
        out_lines.append(
            f'<rect x="{x:.0f}" y="{y:.0f}" width="{box_w}" height="{box_h}" rx="6" '
            f'fill="#eef2fb" stroke="#335"/>')
        out_lines.append(
            f'<text x="{x + 10:.0f}" y="{y + 22:.0f}" font-weight="bold">src/{html.escape(layer)}</text>')
        out_lines.append(
            f'<text x="{x + 10:.0f}" y="{y + 44:.0f}" fill="#444">{files[layer]} files, '
            f'{lines[layer]:,} lines</text>')
        uses = ", ".join(sorted(below[layer])) or "nothing of src/"
        out_lines.append(
            f'<text x="{x + 10:.0f}" y="{y + 62:.0f}" fill="#666" font-size="11">'
            f'includes {html.escape(uses)}</text>')
    out_lines.append("</svg>")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(out_lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--draw", metavar="OUT.svg")
    args = parser.parse_args()
    files, lines, arrows, headers = read_house(args.root)
    faults = check(files, arrows, headers)
    for fault in faults:
        print("architecture: " + fault, file=sys.stderr)
    if faults:
        return 1
    floor = floors_of(list(files), arrows)
    for layer in sorted(files, key=lambda l: (-floor[l], l)):
        uses = ", ".join(sorted(b for (a, b) in arrows if a == layer)) or "-"
        print(f"floor {floor[layer]}  src/{layer:<11} {files[layer]:>3} files {lines[layer]:>6} lines  includes: {uses}")
    if args.draw:
        draw(files, lines, arrows, args.draw)
    return 0


if __name__ == "__main__":
    sys.exit(main())
