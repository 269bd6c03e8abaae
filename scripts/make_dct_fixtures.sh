#!/usr/bin/env bash
# Regenerates tests/data/pdf/filters/dct: small JPEGs made with cjpeg/jpegtran (and, for 4-component data,
# which cjpeg cannot write, a libjpeg helper) plus the image of the corpus file cmykjpeg.pdf (KW_CORPUS names
# the corpus folder), each with its reference decoding <name>.raw: raw samples,
# interleaved, from `djpeg -dct int -nosmooth` (replicated chroma, as our decoder does) or, for 4-component
# images, from the helper with the same settings. Needs libjpeg-turbo-progs, libjpeg-dev, qpdf, python3, cc.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/tests/data/pdf/filters/dct"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
cc -O2 -o "$tmp/tool" "$root/scripts/dct_fixture_tool.c" -ljpeg

# 61 x 45: partial MCUs on both edges; gradients, hard edges and noise.
python3 - "$tmp" <<'PY'
import random, sys
random.seed(1)
w, h = 61, 45
rgb, cmyk = bytearray(), bytearray()
for y in range(h):
    for x in range(w):
        r, g, b = (x * 4 + y) % 256, (y * 5) % 256, 128 + 60 * ((x // 7 + y // 5) % 2)
        if (x - 30) ** 2 + (y - 22) ** 2 < 100:
            r, g, b = 240, 30, 40
        n = random.randint(-12, 12)
        r, g, b = (max(0, min(255, v)) for v in (r + n, g - n, b + n))
        rgb += bytes([r, g, b])
        cmyk += bytes([255 - r, 255 - g, 255 - b, (x * 3 + y * 2) % 256])
open(sys.argv[1] + "/src.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + rgb)
open(sys.argv[1] + "/src.cmyk", "wb").write(cmyk)
PY

src="$tmp/src.ppm"
printf '0;\n1;\n2;\n' > "$tmp/sequential.scans"
cjpeg -grayscale -quality 85 "$src" > "$out/gray.jpg"
cjpeg -quality 90 "$src" > "$out/ycc420.jpg"
cjpeg -quality 90 -sample 2x1 "$src" > "$out/ycc422.jpg"
cjpeg -quality 90 -sample 1x1 "$src" > "$out/ycc444.jpg"
cjpeg -quality 3 -sample 1x1 "$src" > "$out/quant16.jpg"          # 16-bit DQT entries, SOF1
cjpeg -quality 90 -progressive "$src" > "$out/progressive.jpg"
cjpeg -quality 90 -sample 1x1 -restart 4B "$src" > "$out/restart.jpg"   # 48 MCUs: RST0..7 wrap
cjpeg -quality 90 -progressive -restart 2B "$src" > "$out/progressive_restart.jpg"
cjpeg -quality 90 -scans "$tmp/sequential.scans" "$src" > "$out/noninterleaved.jpg"
cjpeg -quality 90 -rgb "$src" > "$out/rgb.jpg"
jpegtran -arithmetic "$out/ycc420.jpg" > "$out/arithmetic.jpg"
"$tmp/tool" encode cmyk 61 45 "$tmp/src.cmyk" "$out/cmyk.jpg"
"$tmp/tool" encode ycck 61 45 "$tmp/src.cmyk" "$out/ycck.jpg"
# The image of the corpus file (object 37, Adobe CMYK).
qpdf --show-object=37 --raw-stream-data "${KW_CORPUS:-/work/shared/corpus}/pdf/cmykjpeg.pdf" > "$out/corpus_cmyk.jpg"

# rgb.jpg without its APP14 segment: only the component identifiers R, G, B say it is not YCbCr.
python3 - "$out/rgb.jpg" "$out/rgb_ids.jpg" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
pos, out = 2, bytearray(data[:2])
while data[pos] == 0xFF and data[pos + 1] != 0xDA:
    length = data[pos + 2] << 8 | data[pos + 3]
    if data[pos + 1] != 0xEE:
        out += data[pos:pos + 2 + length]
    pos += 2 + length
open(sys.argv[2], "wb").write(out + data[pos:])
PY

# Damaged copies of restart.jpg (61 x 45, 4:4:4, 8 x 6 MCUs, restart markers every 4 MCUs) and of the first
# scan of progressive_restart.jpg (a DC scan, 4 x 3 MCUs of 16 x 16, every 2 MCUs). Interval k is the data in
# front of restart marker k. The tests know which MCUs each damage must leave blank.
python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
def markers(data):
    pos = 2
    while data[pos + 1] != 0xDA:
        pos += 2 + (data[pos + 2] << 8 | data[pos + 3])
    found = []
    for i in range(pos, len(data) - 1):
        if data[i] == 0xFF and 0xD0 <= data[i + 1] <= 0xD7:
            found.append(i)
        if data[i] == 0xFF and data[i + 1] == 0xDA and i > pos:
            break                                        # the next scan
    return found
seq = open(out + "/restart.jpg", "rb").read()
m = markers(seq)
assert len(m) == 11 and m[2] - m[1] > 6
def save(name, data):
    open("%s/damaged_%s.jpg" % (out, name), "wb").write(bytes(data))
# Bytes of interval 2 that no Huffman code starts with: MCUs 8..11 are blank.
d = bytearray(seq); d[m[1] + 2:m[1] + 6] = b"\xff\x00\xff\x00"; save("bad_code", d)
# RST2 missing: interval 3 is lost, MCUs 12..15 blank.
save("missing_rst", seq[:m[2]] + seq[m[2] + 2:])
# RST1 and RST2 swapped: interval 2 stays blank, the data behind RST1 lands in interval 3, that of interval 3
# is passed over.
d = bytearray(seq); d[m[1] + 1], d[m[2] + 1] = 0xD2, 0xD1; save("swapped_rst", d)
# RST5 where RST2 belongs: too far off to place, taken as RST2; nothing is lost.
d = bytearray(seq); d[m[2] + 1] = 0xD5; save("far_rst", d)
# Stray bytes, a stuffed 0xFF and a fill byte in front of RST2; nothing is lost.
save("garbage", seq[:m[2]] + b"\x12\x34\xff\x00\x56\xff" + seq[m[2]:])
# Cut in front of RST4: MCUs 20..23 blank, and the image ends after the third MCU row.
save("cut", seq[:m[4]])
prog = open(out + "/progressive_restart.jpg", "rb").read()
m = markers(prog)
# The first scan's interval 2 (MCUs 4 and 5) replaced by bytes no code starts with.
save("progressive", prog[:m[1] + 2] + b"\xff\x00\xff\x00" + prog[m[2]:])
PY

strip_pnm() { python3 -c '
import sys
d = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while d[pos:pos + 1].isspace(): pos += 1
    start = pos
    while not d[pos:pos + 1].isspace(): pos += 1
    fields.append(d[start:pos])
open(sys.argv[2], "wb").write(d[pos + 1:])' "$1" "$2"; }
for name in gray ycc420 ycc422 ycc444 quant16 progressive restart progressive_restart noninterleaved rgb rgb_ids; do
  djpeg -dct int -nosmooth -pnm "$out/$name.jpg" > "$tmp/$name.pnm"
  strip_pnm "$tmp/$name.pnm" "$out/$name.raw"
done
for name in cmyk ycck corpus_cmyk; do "$tmp/tool" decode "$out/$name.jpg" "$out/$name.raw"; done
ls -l "$out"
