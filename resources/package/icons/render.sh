#!/bin/sh
# Renders the PNG sizes of the application icon from its SVG (librsvg2-bin).
# Run after changing tavrin.svg; the PNGs are committed beside it.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" tavrin.svg -o "tavrin-$size.png"
done
