#!/usr/bin/env bash
# Renders the PNG sizes of the icon from packaging/icons/quelpa.svg (run after
# changing the drawing; the PNGs are kept in the repository so a build needs
# no SVG renderer), and the Windows icon quelpa.ico made of them. Needs
# rsvg-convert (Debian: librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quelpa.svg -o "quelpa-$size.png"
done
# The Windows icon (quelpa.ico, compiled into quelpa.exe and quelpa-cli.exe and
# shown by the installer): the same PNGs, each stored whole in the .ico, as
# Windows Vista and later read them.
python3 - quelpa.ico 16 24 32 48 64 128 256 <<'PY'
import struct, sys
out, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
images = [open("quelpa-%d.png" % s, "rb").read() for s in sizes]
data = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for size, png in zip(sizes, images):
    # Width and height 0 mean 256.
    data += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
open(out, "wb").write(data + b"".join(images))
PY
