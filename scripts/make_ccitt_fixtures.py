#!/usr/bin/env python3
"""Writes the CCITT fax fixtures of the filter tests to tests/data/pdf/filters/ccitt.

Bilevel test images are compressed by libtiff (tiffcp -c g3:1d, g3:2d, with and without fill bits, and g4)
and embedded by tiff2pdf; the coded strips and the image streams of two corpus documents become *.fax
fixtures. Every expected bitmap (*.bits: rows padded to bytes, 1 = white, pad bits 0) is what libtiff
decodes the data to. manifest.txt lists one stream per line:
    name K EndOfLine EncodedByteAlign Columns Rows EndOfBlock BlackIs1 expected ("-": none)
Needs tiffcp, tiff2pdf (libtiff-tools) and qpdf. Deterministic: rerunning leaves the files unchanged.
"""
import base64
import json
import random
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "tests" / "data" / "pdf" / "filters" / "ccitt"
CORPUS = ROOT.parent.parent / "shared" / "corpus" / "pdf"

# TIFF tags
WIDTH, LENGTH, BITS, COMPRESSION, PHOTOMETRIC, STRIP_OFFSETS = 256, 257, 258, 259, 262, 273
SAMPLES, ROWS_PER_STRIP, STRIP_COUNTS, T4_OPTIONS, T6_OPTIONS, FILL_ORDER = 277, 278, 279, 292, 293, 266


def write_tiff(path, width, height, data, compression=1, options=None):
    """A one-strip bilevel TIFF, 0 = white (MinIsWhite)."""
    tags = [(WIDTH, 4, width), (LENGTH, 4, height), (BITS, 3, 1), (COMPRESSION, 3, compression),
            (PHOTOMETRIC, 3, 0), (STRIP_OFFSETS, 4, 8), (SAMPLES, 3, 1), (ROWS_PER_STRIP, 4, height),
            (STRIP_COUNTS, 4, len(data))]
    if options is not None:
        tags.append((T4_OPTIONS if compression == 3 else T6_OPTIONS, 4, options))
    tags.sort()
    ifd_offset = 8 + len(data) + (len(data) & 1)
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_offset) + data)
    if len(data) & 1:
        out += b"\0"
    out += struct.pack("<H", len(tags))
    for tag, kind, value in tags:
        out += struct.pack("<HHI", tag, kind, 1) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    out += struct.pack("<I", 0)
    Path(path).write_bytes(bytes(out))


def read_tiff(path):
    """Tags and strip data of the first image of a little- or big-endian TIFF."""
    raw = Path(path).read_bytes()
    e = "<" if raw[:2] == b"II" else ">"
    (ifd,) = struct.unpack(e + "I", raw[4:8])
    (count,) = struct.unpack(e + "H", raw[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack(e + "HHI4s", raw[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        size = {3: 2, 4: 4}.get(kind, 1)
        fmt = {3: "H", 4: "I"}.get(kind, "B")
        where = value if n * size > 4 else None
        blob = raw[where:where + n * size] if where is not None else value[:n * size]
        tags[tag] = list(struct.unpack(e + fmt * n, blob))
    assert tags.get(FILL_ORDER, [1])[0] == 1, "only most-significant-bit-first data"
    data = b"".join(raw[o:o + c] for o, c in zip(tags[STRIP_OFFSETS], tags[STRIP_COUNTS]))
    return tags, data


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def libtiff_decode(tmp, width, height, coded, compression, options):
    """Rows as libtiff decodes them, in the decoder's convention (1 = white)."""
    write_tiff(tmp / "coded.tif", width, height, coded, compression, options)
    run("tiffcp", "-c", "none", "-r", str(height), str(tmp / "coded.tif"), str(tmp / "plain.tif"))
    tags, data = read_tiff(tmp / "plain.tif")
    return to_white_is_one(width, data)


def to_white_is_one(width, data):
    row = (width + 7) // 8
    pad = (0xFF << (8 - width % 8)) & 0xFF if width % 8 else 0xFF
    out = bytearray(b ^ 0xFF for b in data)
    for end in range(row, len(out) + 1, row):
        out[end - 1] &= pad
    return bytes(out)


def image_shapes():
    width, height = 173, 37
    rows = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            if (x - 40) ** 2 + (y - 18) ** 2 < 15 ** 2 and (x - 40) ** 2 + (y - 18) ** 2 > 9 ** 2:
                rows[y][x] = 1
            if 70 <= x < 120 and 5 <= y < 12:
                rows[y][x] = 1
            if abs((x - 80) - 2 * (y - 10)) < 2 and y > 12:
                rows[y][x] = 1
            if x >= 130 and (x // 3 + y // 3) % 2 == 0:
                rows[y][x] = 1
            if x == width - 1 and y % 4 == 0:
                rows[y][x] = 1
    return width, height, rows


def image_wide():
    width, height = 2600, 6
    rows = [[0] * width, [1] * width, [0] * 1800 + [1] * 800, [1] * 2561 + [0] * 39,
            [(x // 7) % 2 for x in range(width)], [1 if x in (0, 1791, 1792, 2599) else 0 for x in range(width)]]
    return width, height, rows


def image_noise():
    rng = random.Random(9)
    width, height = 64, 16
    return width, height, [[1 if rng.random() < 0.35 else 0 for _ in range(width)] for _ in range(height)]


def pack(width, rows):
    out = bytearray()
    for row in rows:
        bits = row + [0] * (-width % 8)
        out += bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
    return bytes(out)


MODES = [  # tiffcp codec, K, EndOfLine, EncodedByteAlign
    ("g3:1d", 0, 1, 0), ("g3:2d", 1, 1, 0), ("g3:1d:fill", 0, 1, 1), ("g3:2d:fill", 4, 1, 1), ("g4", -1, 0, 0)]


def pdf_streams(path):
    """(dict, raw data) of every CCITT image stream of a PDF, in object order."""
    text = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--json-stream-data=inline",
                           "--decode-level=none", str(path)], check=True, capture_output=True).stdout
    objects = json.loads(text)["qpdf"][1]
    found = []
    for key in sorted((k for k in objects if k.startswith("obj:")), key=lambda k: int(k.split()[0][4:])):
        stream = objects[key].get("stream")
        if stream and stream["dict"].get("/Filter") == "/CCITTFaxDecode":
            found.append((stream["dict"], base64.b64decode(stream["data"])))
    return found


def params_of(d):
    p = d.get("/DecodeParms", {})
    return (p.get("/K", 0), int(p.get("/EndOfLine", False)), int(p.get("/EncodedByteAlign", False)),
            p.get("/Columns", 1728), p.get("/Rows", 0), int(p.get("/EndOfBlock", True)), int(p.get("/BlackIs1", False)))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    manifest = []
    with tempfile.TemporaryDirectory() as tmpdir:
        tmp = Path(tmpdir)
        for name, (width, height, rows) in [("shapes", image_shapes()), ("wide", image_wide()), ("noise", image_noise())]:
            plain = pack(width, rows)
            expected = to_white_is_one(width, plain)
            (OUT / f"{name}.bits").write_bytes(expected)
            write_tiff(tmp / "in.tif", width, height, plain)
            for codec, k, eol, align in MODES:
                run("tiffcp", "-c", codec, "-r", str(height), str(tmp / "in.tif"), str(tmp / "out.tif"))
                tags, coded = read_tiff(tmp / "out.tif")
                compression = tags[COMPRESSION][0]
                options = (tags.get(T4_OPTIONS) or tags.get(T6_OPTIONS) or [0])[0]
                assert libtiff_decode(tmp, width, height, coded, compression, options) == expected, (name, codec)
                fixture = f"{name}_{codec.replace(':', '_')}"
                (OUT / f"{fixture}.fax").write_bytes(coded)
                manifest.append(f"{fixture} {k} {eol} {align} {width} {height} 1 0 {name}")
            if name == "shapes":
                for codec in ("g4", "g3:2d"):
                    run("tiffcp", "-c", codec, "-r", str(height), str(tmp / "in.tif"), str(tmp / "out.tif"))
                    run("tiff2pdf", "-o", str(tmp / "out.pdf"), str(tmp / "out.tif"))
                    (d, data), = pdf_streams(tmp / "out.pdf")
                    fixture = f"{name}_tiff2pdf_{codec.replace(':', '_')}"
                    (OUT / f"{fixture}.fax").write_bytes(data)
                    k, eol, align, columns, nrows, eob, black = params_of(d)
                    # The expected bits are in the decoder's own convention; BlackIs1 inverts them.
                    manifest.append(f"{fixture} {k} {eol} {align} {columns} {nrows} {eob} {black} {name}")

        # Each K of the document codes its own picture. libtiff cannot read one-dimensional data without
        # EOLs, so the K 0 streams have no expected bitmap ("-"): the tests hold them against each other.
        corpus = CORPUS / "ccitt_EndOfBlock_false.pdf"
        if corpus.exists():
            for i, (d, data) in enumerate(pdf_streams(corpus)):
                k, eol, align, columns, nrows, eob, black = params_of(d)
                fixture = f"corpus_eob{eob}_k{k}_{i}"
                (OUT / f"{fixture}.fax").write_bytes(data)
                expected = "corpus_g4" if k < 0 else "corpus_2d" if k > 0 else "-"
                if k != 0:
                    bits = libtiff_decode(tmp, columns, nrows, data, 4 if k < 0 else 3, 0 if k < 0 else 1)
                    (OUT / f"{expected}.bits").write_bytes(bits)
                manifest.append(f"{fixture} {k} {eol} {align} {columns} {nrows} {eob} {black} {expected}")
    (OUT / "manifest.txt").write_text("\n".join(manifest) + "\n")


if __name__ == "__main__":
    sys.exit(main())
