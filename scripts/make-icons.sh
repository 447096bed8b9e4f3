#!/usr/bin/env bash
# Renders the PNG sizes of the icon from packaging/icons/quelpa.svg (run after
# changing the drawing; the PNGs are kept in the repository so a build needs
# no SVG renderer). Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" quelpa.svg -o "quelpa-$size.png"
done
