#!/usr/bin/env python3
"""Writes the metafile fixtures of the platform tests into tests/data/platform/.

brush_blits.wmf      blits without a bitmap: the brush alone (PATBLT, DIBBITBLT, DIBSTRETCHBLT) under
                     several raster operations.
charset_text.wmf     one line of text per font character set, its bytes in that set's code page, with a
charset_text_a.emf   Dx entry per byte (a double-byte character's advance split over its two bytes);
charset_text_w.emf   the same lines as UTF-16 text records with one Dx entry per character: the reference.
"""

import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "platform")

# charset, code page, face, text
LINES = [
    (128, "cp932", "Droid Sans Fallback", "日本語 abc ｱｲｳ テキスト"),
    (134, "cp936", "Droid Sans Fallback", "中文简体 123"),
    (129, "cp949", "Droid Sans Fallback", "한국어 텍스트"),
    (136, "cp950", "Droid Sans Fallback", "中文繁體 xyz"),
    (161, "cp1253", "Arial", "Ελληνικά"),
    (204, "cp1251", "Arial", "Русский текст"),
]
WIDTH, LINE_HEIGHT, FONT_HEIGHT, ADVANCE = 480, 40, -24, 26
HEIGHT = LINE_HEIGHT * len(LINES)

PATCOPY, PATINVERT, BLACKNESS, DSTINVERT = 0x00F00021, 0x005A0049, 0x00000042, 0x00550009


def wmf_record(function, words=b""):
    if len(words) % 2:
        words += b"\0"
    return struct.pack("<IH", 3 + len(words) // 2, function) + words


def wmf_file(width, height, records):
    body = b"".join(records) + wmf_record(0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, width, height, 96, 0)
    checksum = 0
    for (word,) in struct.iter_unpack("<H", placeable):
        checksum ^= word
    placeable += struct.pack("<H", checksum)
    largest = max(struct.unpack_from("<I", r)[0] for r in records)
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, 8, largest, 0)
    return placeable + header + body


def wmf_brush(color):
    return wmf_record(0x02FC, struct.pack("<HIH", 0, color, 0))


def wmf_font(charset, face):
    name = face.encode("ascii") + b"\0"
    return wmf_record(0x02FB, struct.pack("<5h8B", FONT_HEIGHT, 0, 0, 0, 400, 0, 0, 0, charset, 0, 0, 0, 0) + name)


def brush_blits():
    # 100 x 100 pixels: a red band by PATBLT, a blue square by DIBBITBLT and a black one by DIBSTRETCHBLT,
    # both without a bitmap, then the blue brush inverted over the white bottom band and DSTINVERT over the
    # red band's right half.
    records = [
        wmf_brush(0x0000FF), wmf_record(0x012D, struct.pack("<H", 0)),
        wmf_record(0x061D, struct.pack("<I4h", PATCOPY, 20, 100, 0, 0)),
        wmf_brush(0xFF0000), wmf_record(0x012D, struct.pack("<H", 1)),
        wmf_record(0x0940, struct.pack("<I7h", PATCOPY, 0, 0, 0, 30, 30, 30, 10)),
        wmf_record(0x0B41, struct.pack("<I9h", BLACKNESS, 0, 0, 0, 0, 0, 30, 30, 30, 60)),
        wmf_record(0x061D, struct.pack("<I4h", PATINVERT, 20, 100, 70, 0)),
        wmf_record(0x061D, struct.pack("<I4h", DSTINVERT, 20, 50, 0, 50)),
    ]
    return wmf_file(100, 100, records)


def dx_per_byte(text, codepage):
    out = []
    for ch in text:
        n = len(ch.encode(codepage))
        out += [ADVANCE - 10 * (n - 1)] + [10] * (n - 1)
    return out


def charset_wmf():
    records = [wmf_record(0x0102, struct.pack("<H", 1))]  # transparent background
    for i, (charset, codepage, face, text) in enumerate(LINES):
        data = text.encode(codepage)
        records += [wmf_font(charset, face), wmf_record(0x012D, struct.pack("<H", 0))]
        padded = data + (b"\0" if len(data) % 2 else b"")
        dx = dx_per_byte(text, codepage)
        records.append(wmf_record(0x0A32, struct.pack("<hhHH", i * LINE_HEIGHT + 6, 10, len(data), 0) + padded +
                                  struct.pack("<%dh" % len(dx), *dx)))
        records.append(wmf_record(0x01F0, struct.pack("<H", 0)))
    return wmf_file(WIDTH, HEIGHT, records)


def emf_record(rtype, body):
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", rtype, 8 + len(body)) + body


def emf_file(records):
    records = records + [emf_record(14, struct.pack("<III", 0, 16, 20))]
    size = 108 + sum(len(r) for r in records)
    frame = (round(WIDTH * 2540 / 96), round(HEIGHT * 2540 / 96))
    header = struct.pack("<II4i4iIIIIHH3I2i2i3I2I", 1, 108, 0, 0, WIDTH - 1, HEIGHT - 1, 0, 0, frame[0], frame[1],
                         0x464D4520, 0x10000, size, len(records) + 1, 2, 0, 0, 0, 0, 1920, 1440, 508, 381,
                         0, 0, 0, 508000, 381000)
    return header + b"".join(records)


def emf_font(charset, face):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return emf_record(82, struct.pack("<I5i8B", 1, FONT_HEIGHT, 0, 0, 0, 400, 0, 0, 0, charset, 0, 0, 0, 0) + name)


def emf_text(wide, x, y, data, count, dx):
    string_at = 76
    dx_at = string_at + (len(data) + 3) // 4 * 4
    emrtext = struct.pack("<iiIII4iI", x, y, count, string_at, 0, 0, 0, 0, 0, dx_at)
    body = struct.pack("<4iIff", 0, 0, 0, 0, 1, 0, 0) + emrtext + data
    body += b"\0" * (dx_at - 8 - len(body))
    return emf_record(84 if wide else 83, body + struct.pack("<%di" % len(dx), *dx))


def charset_emf(wide):
    records = [emf_record(18, struct.pack("<I", 1))]  # transparent background
    for i, (charset, codepage, face, text) in enumerate(LINES):
        records += [emf_font(charset, face), emf_record(37, struct.pack("<I", 1))]
        if wide:
            data = text.encode("utf-16-le")
            text_record = emf_text(True, 10, i * LINE_HEIGHT + 6, data, len(text), [ADVANCE] * len(text))
        else:
            data = text.encode(codepage)
            text_record = emf_text(False, 10, i * LINE_HEIGHT + 6, data, len(data), dx_per_byte(text, codepage))
        records += [text_record, emf_record(37, struct.pack("<I", 0x80000000 | 13)), emf_record(40, struct.pack("<I", 1))]
    return emf_file(records)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "brush_blits.wmf": brush_blits(),
        "charset_text.wmf": charset_wmf(),
        "charset_text_a.emf": charset_emf(False),
        "charset_text_w.emf": charset_emf(True),
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
