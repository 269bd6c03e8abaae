#!/usr/bin/env bash
# Regenerates the small image fixtures of tests/data/platform with ImageMagick. The pixel values the tests
# expect come from the two sources written here: quad16 (four solid 8x8 quadrants) and alpha4 (RGBA, 4x1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/platform"
mkdir -p "$out"
cd "$out"
im=convert

# quad16: red, green / blue, white quadrants of 8x8 pixels.
$im -size 8x8 xc:'#FF0000' xc:'#00FF00' +append \( -size 8x8 xc:'#0000FF' xc:'#FFFFFF' +append \) -append \
    -depth 8 quad16.ppm
# alpha4: opaque red, half-transparent green, transparent blue, opaque white.
printf 'P7\nWIDTH 4\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' > alpha4.pam
printf '\xff\x00\x00\xff\x00\xff\x00\x80\x00\x00\xff\x00\xff\xff\xff\xff' >> alpha4.pam

# PNG
$im quad16.ppm -strip png24:quad16_rgb.png
$im quad16.ppm -strip png8:quad16_pal.png
$im quad16.ppm -strip -colorspace Gray -depth 16 png:quad16_gray16.png
$im alpha4.pam -strip png32:alpha4.png
# 16-bit PNGs without gAMA, sRGB or iCCP (their samples are sRGB, as in 8-bit files) and ImageMagick's 8-bit
# decoding of each, the reference the tests compare with.
$im -size 4x64 gradient:'rgb(255,165,0)-rgb(0,40,200)' -strip -depth 16 png48:ramp16.png
$im ramp16.png -alpha set -channel A -evaluate set 50% +channel -strip -depth 16 png64:ramp16_alpha.png
$im ramp16.png -strip -depth 8 png24:ramp16_ref8.png
$im ramp16_alpha.png -strip -depth 8 png32:ramp16_alpha_ref8.png

# JPEG (solid 8x8 blocks keep the colours within a small tolerance)
$im quad16.ppm -strip -quality 100 -sampling-factor 1x1 quad16.jpg
$im quad16.ppm -strip -quality 100 -sampling-factor 1x1 -interlace Plane quad16_progressive.jpg
$im quad16.ppm -strip -quality 100 -colorspace CMYK quad16_cmyk.jpg
$im quad16.ppm -strip -quality 100 -colorspace Gray quad16_gray.jpg
$im quad16.ppm -strip -quality 100 -density 300x150 -units PixelsPerInch quad16_dpi.jpg

# GIF: two frames, the first with a transparent colour; an interlaced single frame.
$im -size 4x4 xc:'#FF0000' -fill '#0000FF' -draw 'point 1,1' -transparent '#0000FF' \
    -size 4x4 xc:'#00FF00' -loop 0 anim2.gif
$im quad16.ppm -interlace GIF quad16_interlaced.gif

# TIFF: one file per compression, and three frames (the second at another size) with a resolution.
for c in None LZW Zip RLE; do $im quad16.ppm -strip -compress $c "quad16_$c.tif"; done
$im quad16.ppm -strip -compress JPEG -quality 100 -sampling-factor 1x1 quad16_JPEG.tif
$im \( quad16.ppm \) \( quad16.ppm -scale 8x4! \) \( quad16.ppm -flip \) -density 300x150 -units PixelsPerInch \
    -compress LZW -strip frames3.tif
$im quad16.ppm -colorspace Gray -threshold 60% -type Bilevel -compress Group4 -strip -endian MSB quad16_g4_be.tif
$im alpha4.pam -strip -compress LZW alpha4.tif

# BMP: every depth ImageMagick writes, RLE8, and 32-bit with alpha. grad16 (a 64-colour gradient) needs
# eight bits; its PNG twin gives the expected pixels.
$im -size 16x16 xc: -channel R -fx 'i/15' -channel G -fx 'j/15' -channel B -fx '0.5' +channel -colors 64 -type Palette -strip png8:grad16.png
$im grad16.png -type Palette -compress None BMP3:grad16_8bpp.bmp
$im grad16.png -type Palette -compress RLE BMP3:grad16_rle8.bmp
$im quad16.ppm -monochrome BMP3:quad16_1bpp.bmp
$im quad16.ppm -type Palette -colors 4 BMP3:quad16_4bpp.bmp
$im quad16.ppm -type TrueColor BMP3:quad16_24bpp.bmp
$im quad16.ppm -define bmp:subtype=RGB565 BMP:quad16_565.bmp
$im alpha4.pam BMP:alpha4_32bpp.bmp

# ICO: a BMP payload (16x16) and a PNG payload (256x256) in one directory.
$im quad16.ppm \( quad16.ppm -scale 256x256 \) icon2.ico
