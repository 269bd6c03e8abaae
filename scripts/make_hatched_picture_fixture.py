#!/usr/bin/env python3
"""Writes tests/data/word/hatched_picture.rtf: a paragraph, a Windows metafile picture and a paragraph. The
picture holds six shapes filled with the six hatch styles, one colour each: three rectangles under the
default background mode (opaque, white) with the default pen, then under an opaque pale-yellow background
and no pen a rectangle, a rectangle and an ellipse.

Usage: make_hatched_picture_fixture.py [OUTPUT]"""
import os
import struct
import sys

from make_metafile_fixtures import wmf_record

COLORS = [0xFF0000, 0x0000FF, 0x008000, 0x800080, 0x000000, 0x0080FF]  # COLORREFs, 0x00BBGGRR
WIDTH, HEIGHT = 420, 280


def picture():
    records = [wmf_record(0x020B, struct.pack("<hh", 0, 0)), wmf_record(0x020C, struct.pack("<hh", HEIGHT, WIDTH))]
    for hatch, color in enumerate(COLORS):
        if hatch == 3:
            records += [wmf_record(0x0102, struct.pack("<H", 2)),             # SETBKMODE opaque
                        wmf_record(0x0201, struct.pack("<I", 0x00C0FFFF)),    # SETBKCOLOR pale yellow
                        wmf_record(0x02FA, struct.pack("<HhhI", 5, 0, 0, 0)),  # CREATEPENINDIRECT null
                        wmf_record(0x012D, struct.pack("<H", 0))]             # SELECTOBJECT
        slot = 1 if hatch >= 3 else 0
        x, y = 20 + (hatch % 3) * 130, 20 + (hatch // 3) * 130
        records.append(wmf_record(0x02FC, struct.pack("<HIH", 2, color, hatch)))  # CREATEBRUSHINDIRECT hatched
        records.append(wmf_record(0x012D, struct.pack("<H", slot)))
        shape = 0x0418 if hatch == 5 else 0x041B  # ELLIPSE, RECTANGLE
        records.append(wmf_record(shape, struct.pack("<4h", y + 110, x + 110, y, x)))
        records.append(wmf_record(0x01F0, struct.pack("<H", slot)))  # DELETEOBJECT
    body = b"".join(records) + wmf_record(0)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, 8, largest, 0)
    return header + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "word", "hatched_picture.rtf")
    data = picture().hex()
    lines = "\n".join(data[i:i + 128] for i in range(0, len(data), 128))
    rtf = ("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 Hatched shapes:\\par\n"
           "{\\pict\\wmetafile8\\picw11113\\pich7408\\picwgoal6300\\pichgoal4200\n" + lines + "}\\par\nAfter.\\par\n}\n")
    with open(out, "w", newline="\n") as f:
        f.write(rtf)


if __name__ == "__main__":
    main()
