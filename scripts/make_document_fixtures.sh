#!/usr/bin/env bash
# Regenerates the image fixtures of tests/documents (tests/data/documents) with ImageMagick and icotool.
# quad24 is the picture they share: 24x16 pixels in four solid quadrants, red and green over blue and yellow,
# so every turn and mirror of it is told apart.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/documents"
mkdir -p "$out"
cd "$out"
im=convert
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

$im -size 12x8 xc:'#FF0000' xc:'#00FF00' +append \( -size 12x8 xc:'#0000FF' xc:'#FFFF00' +append \) -append \
    -depth 8 "$tmp/quad24.ppm"

$im "$tmp/quad24.ppm" -strip png24:quad24.png
$im "$tmp/quad24.ppm" -strip -quality 100 -sampling-factor 1x1 quad24.jpg
$im "$tmp/quad24.ppm" -strip -type TrueColor BMP3:quad24.bmp
$im "$tmp/quad24.ppm" -strip -type Palette -colors 4 BMP3:quad24_4bpp.bmp
$im "$tmp/quad24.ppm" -strip quad24.gif

# Icons and cursors take square images: quad24 padded to 24x24 with transparency below.
$im "$tmp/quad24.ppm" -background none -gravity north -extent 24x24 -strip png32:"$tmp/icon.png"
icotool -c -o quad24.ico "$tmp/icon.png"
icotool -c --cursor -X 2 -Y 3 -o quad24.cur "$tmp/icon.png"

# TIFF: three frames of different sizes, little-endian; two frames big-endian (-endian does not reach the
# TIFF writer, the define does); a fax page of 204 by 98 dpi.
$im \( "$tmp/quad24.ppm" \) \( "$tmp/quad24.ppm" -scale 12x8! \) \( "$tmp/quad24.ppm" -flip \) \
    -strip -compress LZW -define tiff:endian=lsb frames3_le.tif
$im \( "$tmp/quad24.ppm" \) \( "$tmp/quad24.ppm" -flop \) -strip -compress LZW -define tiff:endian=msb frames2_be.tif
$im -size 32x16 xc:white -fill black -draw 'rectangle 0,0 15,7' -type Bilevel -strip \
    -compress Fax -density 204x98 -units PixelsPerInch fax.tif
