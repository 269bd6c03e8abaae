#!/usr/bin/env python3
"""Writes the metafile fixtures of the platform tests into tests/data/platform/.

brush_blits.wmf      blits without a bitmap: the brush alone (PATBLT, DIBBITBLT, DIBSTRETCHBLT) under
                     several raster operations.
charset_text.wmf     one line of text per font character set, its bytes in that set's code page, with a
charset_text_a.emf   Dx entry per byte (a double-byte character's advance split over its two bytes);
charset_text_w.emf   the same lines as UTF-16 text records with one Dx entry per character: the reference.

Into tests/data/export/engine/metafile/, small metafiles for the interpreter tests, one case each (the
*_cases functions): every state record, saved states, the object table and its edge cases, and the drawing
records with malformed counts.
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


ENGINE_OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "export", "engine",
                          "metafile")


def engine_emf(records, handles=8, size=(200, 100)):
    """An EMF at 96 dpi with the given records, a handle count and a frame of size pixels."""
    records = records + [emf_record(14, struct.pack("<III", 0, 16, 20))]
    total = 108 + sum(len(r) for r in records)
    frame = (round(size[0] * 2540 / 96), round(size[1] * 2540 / 96))
    header = struct.pack("<II4i4iIIIIHH3I2i2i3I2I", 1, 108, 0, 0, size[0] - 1, size[1] - 1, 0, 0, frame[0], frame[1],
                         0x464D4520, 0x10000, total, len(records) + 1, handles, 0, 0, 0, 0, 1920, 1440, 508, 381,
                         0, 0, 0, 508000, 381000)
    return header + b"".join(records)


def r_u32(rtype, *values):
    return emf_record(rtype, struct.pack("<%dI" % len(values), *values))


def r_i32(rtype, *values):
    return emf_record(rtype, struct.pack("<%di" % len(values), *values))


def r_xform(rtype, xform, mode=None):
    body = struct.pack("<6f", *xform)
    if mode is not None:
        body += struct.pack("<I", mode)
    return emf_record(rtype, body)


def r_pen(index, style, width, color):
    return emf_record(38, struct.pack("<IIiiI", index, style, width, 0, color))


def r_brush(index, style, color, hatch=0):
    return emf_record(39, struct.pack("<IIII", index, style, color, hatch))


def r_font(index, height, face="Arial", weight=400, escapement=0):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return emf_record(82, struct.pack("<I5i8B", index, height, 0, escapement, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0) + name)


SAVEDC, RESTOREDC, SETTEXTCOLOR, SELECTOBJECT = 33, 34, 24, 37


def restore_cases():
    # Text colours 1, 2, 3 mark the saved states; the colour after the last record names the state in force.
    two = [r_u32(SETTEXTCOLOR, 1), r_u32(SAVEDC), r_u32(SETTEXTCOLOR, 2), r_u32(SAVEDC), r_u32(SETTEXTCOLOR, 9)]
    three = two + [r_u32(SETTEXTCOLOR, 3), r_u32(SAVEDC), r_u32(SETTEXTCOLOR, 9)]
    return {
        # -1 restores the state saved second; the first stays.
        "restore_last": two + [r_i32(RESTOREDC, -1)],
        # A save after a restore, restored again by -1.
        "restore_save_restore": two + [r_i32(RESTOREDC, -1), r_u32(SETTEXTCOLOR, 7), r_u32(SAVEDC),
                                       r_u32(SETTEXTCOLOR, 8), r_i32(RESTOREDC, -1)],
        # A restore drops the states saved after it: the next -1 names the state saved first, not a stale one.
        "restore_drops_later": three + [r_i32(RESTOREDC, -2), r_u32(SAVEDC), r_u32(SETTEXTCOLOR, 9),
                                        r_i32(RESTOREDC, -1), r_i32(RESTOREDC, -1)],
        # -2 after three saves restores the state saved second.
        "restore_second_of_three": three + [r_i32(RESTOREDC, -2)],
        # Positive: the first state saved.
        "restore_absolute": three + [r_i32(RESTOREDC, 1)],
        "restore_empty": [r_u32(SETTEXTCOLOR, 5), r_i32(RESTOREDC, -1)],
        "restore_zero": two + [r_i32(RESTOREDC, 0)],
        "restore_too_far": two + [r_i32(RESTOREDC, -3)],
        # Mapping comes back with the state, the ratios recomputed.
        "restore_mapping": [r_u32(17, 8), r_i32(9, 200, 100), r_i32(11, 100, 100), r_u32(SAVEDC),
                            r_u32(17, 1), r_i32(RESTOREDC, -1)],
    }


def object_cases():
    red, blue, green = 0x0000FF, 0xFF0000, 0x00FF00
    return {
        # Created with indices 5 then 3: each is found by its index.
        "objects_out_of_order_5": [r_pen(5, 0, 1, red), r_pen(3, 0, 1, blue), r_u32(SELECTOBJECT, 5)],
        "objects_out_of_order_3": [r_pen(5, 0, 1, red), r_pen(3, 0, 1, blue), r_u32(SELECTOBJECT, 3)],
        # Index 9 is beyond the header's 8 handles: neither created nor selected.
        "objects_beyond_table": [r_pen(9, 0, 1, red), r_u32(SELECTOBJECT, 9)],
        "objects_index_zero": [r_pen(0, 0, 1, red), r_u32(SELECTOBJECT, 0x80000007)],
        # A deleted entry selects nothing.
        "objects_deleted": [r_pen(2, 0, 1, red), r_u32(40, 2), r_u32(SELECTOBJECT, 2)],
        # A replaced entry selects the new object.
        "objects_replaced": [r_pen(2, 0, 1, red), r_pen(2, 0, 1, green), r_u32(SELECTOBJECT, 2)],
        # The font of index 1 (skipped when text is not processed) does not move the pen of index 2.
        "objects_font_then_pen": [r_font(1, -16), r_pen(2, 0, 1, green), r_u32(SELECTOBJECT, 2), r_u32(SELECTOBJECT, 1)],
        "objects_brush": [r_brush(4, 2, blue, 3), r_u32(SELECTOBJECT, 4)],
        "objects_palette": [emf_record(49, struct.pack("<IHH4B", 3, 0x300, 1, 10, 20, 30, 0)), r_u32(48, 3)],
    }


def state_cases():
    return {
        "state_window_ext": [r_u32(17, 8), r_i32(9, 2000, 1000), r_i32(11, 1000, 1000)],
        "state_window_org": [r_i32(10, 10, 20)],
        "state_viewport_org": [r_i32(12, 30, 40)],
        "state_mapmode_text": [r_u32(17, 8), r_i32(9, 2000, 1000), r_i32(11, 1000, 1000), r_i32(10, 5, 5),
                               r_i32(12, 6, 6), r_u32(17, 1)],
        "state_bkmode": [r_u32(18, 0x101)],
        "state_polyfill": [r_u32(19, 2)],
        "state_rop2": [r_u32(20, 11)],
        "state_stretch": [r_u32(21, 4)],
        "state_textalign": [r_u32(22, 24 | 6 | 1 | 256)],
        "state_textcolor": [r_u32(24, 0x123456)],
        "state_textcolor_palette": [r_u32(24, 0x01000005)],
        "state_bkcolor": [r_u32(25, 0x00ABCDEF)],
        "state_moveto": [r_i32(27, 5, 7)],
        "state_scale_viewport": [r_u32(17, 8), r_i32(11, 1000, 600), r_i32(31, 1, 2, 2, 3)],
        "state_scale_window": [r_u32(17, 8), r_i32(9, -7, 9), r_i32(32, 1, 2, 1, 2)],
        "state_scale_zero": [r_u32(17, 8), r_i32(11, 1000, 600), r_i32(31, 1, 0, 1, 2), r_i32(32, 1, 2, 1, 0)],
        "state_world": [r_xform(35, (2, 0, 0, 3, 10, 20))],
        "state_modify_identity": [r_xform(35, (2, 0, 0, 3, 10, 20)), r_xform(36, (5, 0, 0, 5, 0, 0), 1)],
        "state_modify_left": [r_xform(35, (1, 0, 0, 1, 10, 0)), r_xform(36, (2, 0, 0, 2, 0, 0), 2)],
        "state_modify_right": [r_xform(35, (1, 0, 0, 1, 10, 0)), r_xform(36, (2, 0, 0, 2, 0, 0), 3)],
        "state_modify_set": [r_xform(35, (1, 0, 0, 1, 10, 0)), r_xform(36, (2, 0, 0, 2, 0, 0), 4)],
        "state_ignored": [r_u32(58, 10), r_u32(98, 2)],
        # Records too short for their fields are skipped.
        "state_truncated": [emf_record(24, b""), emf_record(27, struct.pack("<i", 5)), emf_record(35, b"\0" * 8)],
    }


def r_poly(rtype, points, small):
    fmt = "<hh" if small else "<ii"
    return emf_record(rtype, struct.pack("<4iI", 0, 0, 0, 0, len(points)) + b"".join(struct.pack(fmt, *p) for p in points))


def r_polypoly(rtype, polys, small):
    fmt = "<hh" if small else "<ii"
    points = [p for poly in polys for p in poly]
    return emf_record(rtype, struct.pack("<4iII", 0, 0, 0, 0, len(polys), len(points)) +
                      struct.pack("<%dI" % len(polys), *[len(poly) for poly in polys]) +
                      b"".join(struct.pack(fmt, *p) for p in points))


def r_polydraw(rtype, points, types, small):
    fmt = "<hh" if small else "<ii"
    return emf_record(rtype, struct.pack("<4iI", 0, 0, 0, 0, len(points)) + b"".join(struct.pack(fmt, *p) for p in points) +
                      bytes(types))


def r_region(rtype, rects, mode=None, brush=None, bound=None):
    """EXTSELECTCLIPRGN (mode) or FILLRGN (brush) with a region of the rectangles."""
    if bound is None:
        bound = (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects),
                 max(r[3] for r in rects)) if rects else (0, 0, 0, 0)
    data = struct.pack("<IIII4i", 32, 1, len(rects), 16 * len(rects), *bound) + b"".join(struct.pack("<4i", *r) for r in rects)
    if rtype == 75:
        return emf_record(75, struct.pack("<II", len(data), mode) + data)
    return emf_record(71, struct.pack("<4iII", 0, 0, 0, 0, len(data), brush) + data)


def draw_cases():
    red, blue = 0x0000FF, 0xFF0000
    pen_brush = [r_pen(1, 0, 2, red), r_u32(SELECTOBJECT, 1), r_brush(2, 0, blue), r_u32(SELECTOBJECT, 2)]
    return {
        "draw_shapes": pen_brush + [r_i32(43, 1, 2, 30, 40), r_i32(42, 5, 6, 7, 8), r_i32(44, 0, 0, 20, 20, 6, 4),
                                    r_i32(45, 0, 0, 10, 10, 10, 5, 0, 5), r_i32(46, 0, 0, 10, 10, 10, 5, 0, 5),
                                    r_i32(47, 0, 0, 10, 10, 10, 5, 0, 5)],
        # With the mix mode R2_NOP a rectangle's outline takes the background colour.
        "draw_rectangle_nop": [r_u32(20, 11), r_u32(25, 0x00ABCDEF), r_i32(43, 1, 2, 3, 4)],
        # The corner size is neither transformed nor mapped.
        "draw_roundrect_world": [r_xform(35, (2, 0, 0, 2, 0, 0)), r_i32(44, 0, 0, 20, 20, 6, 4)],
        "draw_lineto_first": [r_i32(27, 5, 5), r_i32(54, 10, 20)],
        # Join and cap come from the pen selected, not from the object created last.
        "draw_lineto_pen": [emf_record(95, struct.pack("<IIIIIIIIIII", 1, 0, 0, 0, 0, 0x10000 | 0x2000 | 0x200, 3, 0,
                                                       red, 0, 0)),
                            r_u32(SELECTOBJECT, 1), r_brush(2, 0, blue), r_i32(27, 0, 0), r_i32(54, 10, 0)],
        "draw_poly16": [r_poly(87, [(1, 2), (3, 4)], True), r_poly(86, [(0, 0), (5, 0), (5, 5)], True),
                        r_poly(85, [(0, 0), (1, 1), (2, 1), (3, 0)], True)],
        "draw_poly32": [r_poly(4, [(1, 2), (3, 4)], False), r_poly(3, [(0, 0), (5, 0), (5, 5)], False),
                        r_poly(2, [(0, 0), (1, 1), (2, 1), (3, 0)], False)],
        "draw_polylineto16": [r_i32(27, 5, 5), r_poly(89, [(6, 6), (7, 8), (9, 10)], True), r_i32(54, 0, 0)],
        "draw_polybezierto": [r_i32(27, 1, 1), r_poly(5, [(2, 2), (3, 3), (4, 1)], False)],
        "draw_polypolygon16": [r_u32(19, 2), r_polypoly(91, [[(0, 0), (4, 0), (4, 4)], [(10, 10), (14, 10), (14, 14),
                                                                                    (10, 14)]], True)],
        "draw_polypolyline16": [r_polypoly(90, [[(0, 0), (1, 1)], [(2, 2), (3, 3), (4, 4)]], True)],
        "draw_polypolygon32": [r_polypoly(8, [[(0, 0), (4, 0), (4, 4)]], False)],
        "draw_polydraw": [r_polydraw(92, [(0, 0), (5, 0), (5, 5)], [6, 2, 3], True),
                          r_polydraw(56, [(1, 1), (2, 2)], [6, 2], False)],
        # Counts that do not fit: each record is skipped.
        "draw_malformed": [
            emf_record(87, struct.pack("<4iI", 0, 0, 0, 0, 5) + struct.pack("<4h", 1, 2, 3, 4)),
            emf_record(4, struct.pack("<4iI", 0, 0, 0, 0, 0x40000000) + struct.pack("<2i", 1, 2)),
            emf_record(91, struct.pack("<4iII", 0, 0, 0, 0, 2, 5) + struct.pack("<2I", 3, 3) + b"\0" * 24),
            emf_record(91, struct.pack("<4iII", 0, 0, 0, 0, 0x20000000, 3) + struct.pack("<I", 3)),
            emf_record(7, struct.pack("<4iII", 0, 0, 0, 0, 1, 4) + struct.pack("<I", 4) + b"\0" * 16),
            emf_record(92, struct.pack("<4iI", 0, 0, 0, 0, 3) + struct.pack("<6h", 0, 0, 1, 1, 2, 2)),
            emf_record(43, struct.pack("<3i", 1, 2, 3)),
            emf_record(75, struct.pack("<II", 80, 1) + struct.pack("<IIII4i", 32, 1, 4, 64, 0, 0, 9, 9) + b"\0" * 16),
        ],
        "draw_paths": [r_u32(59), r_i32(27, 0, 0), r_poly(6, [(8, 0)], False), r_u32(61), r_u32(60), r_u32(19, 1),
                       emf_record(62, struct.pack("<4i", 0, 0, 0, 0)), emf_record(63, struct.pack("<4i", 0, 0, 0, 0)),
                       emf_record(64, struct.pack("<4i", 0, 0, 0, 0)), r_u32(68), r_u32(19, 2), r_u32(67, 5)],
        "draw_intersect_clip": [r_u32(SAVEDC), r_i32(30, 10, 20, 110, 220), r_i32(30, 0, 0, 50, 50),
                                r_i32(RESTOREDC, -1), r_i32(RESTOREDC, -1)],
        # Each clip made since the save is taken back by its restore; clips made before it stay.
        "draw_clip_levels": [r_i32(30, 0, 0, 9, 9), r_u32(SAVEDC), r_i32(30, 1, 1, 8, 8), r_u32(SAVEDC),
                             r_u32(67, 1), r_i32(30, 2, 2, 7, 7), r_i32(RESTOREDC, -2)],
        "draw_region_one": [r_region(75, [(1, 2, 3, 4)], mode=1)],
        "draw_region_three": [r_region(75, [(0, 0, 10, 5), (0, 5, 20, 10), (5, 10, 15, 20)], mode=5)],
        "draw_region_empty_and": [r_region(75, [], mode=1)],
        "draw_region_empty_or": [r_region(75, [], mode=2)],
        "draw_region_default": [r_region(75, [(1, 1, 2, 2)], mode=5), emf_record(75, struct.pack("<II", 0, 5))],
        "draw_fillrgn": [r_brush(3, 0, 0x00FF00), r_brush(4, 1, 0), r_region(71, [(0, 0, 10, 5), (0, 5, 20, 10)],
                                                                             brush=3)],
        "draw_fillrgn_fallback": [r_brush(4, 0, 0x0000FF), r_region(71, [(1, 1, 2, 2)], brush=6)],
    }


def r_text(wide, ref, chars, dx=None, options=0, rcl=(0, 0, -1, -1), glyphs=None):
    """EXTTEXTOUTW (wide) or EXTTEXTOUTA; chars are the units (ints) as written, dx the spacing array."""
    data = struct.pack("<%dH" % len(chars), *chars) if wide else bytes(chars)
    string_at = 76
    dx_at = string_at + (len(data) + 3) // 4 * 4 if dx is not None else 0
    emrtext = struct.pack("<iiIII4iI", ref[0], ref[1], len(chars), string_at, options, *rcl, dx_at)
    body = struct.pack("<4iIff", 0, 0, 0, 0, 1, 0, 0) + emrtext + data
    if dx is not None:
        body += b"\0" * (dx_at - 8 - len(body)) + struct.pack("<%di" % len(dx), *dx)
    return emf_record(84 if wide else 83, body)


def r_font_charset(index, height, face, charset, escapement=0):
    name = face.encode("utf-16-le").ljust(64, b"\0")
    return emf_record(82, struct.pack("<I5i8B", index, height, 0, escapement, 0, 400, 0, 0, 0, charset, 0, 0, 0, 0) + name)


def text_cases():
    font = [r_font(1, -16), r_u32(SELECTOBJECT, 1)]
    a, b, c = ord("A"), ord("B"), ord("C")
    return {
        # One character per record at the current position: each after the measured width of the ones before;
        # a move starts again from its point.
        "text_updatecp": font + [r_u32(22, 1), r_i32(27, 10, 10), r_text(True, (0, 0), [a]), r_text(True, (0, 0), [b]),
                                 r_text(True, (0, 0), [c]), r_i32(27, 50, 40), r_text(True, (0, 0), [a])],
        "text_reference": font + [r_text(True, (5, 6), [a]), r_text(True, (15, 6), [b])],
        # The baseline is the reference point: the run's top lies the face's ascent above it.
        "text_baseline": font + [r_u32(22, 24), r_text(True, (10, 50), [a, b])],
        # Right-aligned at the top: the run ends at the reference point.
        "text_top_right": font + [r_u32(22, 2), r_text(True, (100, 10), [a, b, c], dx=[10, 11, 12])],
        "text_centre": font + [r_u32(22, 6), r_text(True, (100, 10), [a, b], dx=[10, 10])],
        "text_escapement": [r_font(1, -16, escapement=900), r_u32(SELECTOBJECT, 1), r_text(True, (10, 10), [a])],
        # A Greek letter in a Western font: a wide run in a Unicode face.
        "text_greek": font + [r_text(True, (10, 10), [0x3A9, a], dx=[9, 8])],
        # Undefined codes and zero units go with their advances.
        "text_undefined_w": font + [r_text(True, (10, 10), [129, a, 0, b, 157], dx=[5, 7, 3, 9, 4])],
        "text_undefined_a": font + [r_text(False, (10, 10), [0x81, a, 0, 0x7F, b], dx=[5, 7, 3, 6, 9])],
        # ANSI bytes in the code page of the font's character set, advances per character.
        "text_ansi_cyrillic": [r_font_charset(1, -16, "Arial", 204), r_u32(SELECTOBJECT, 1),
                               r_text(False, (10, 10), list("Жx".encode("cp1251")), dx=[11, 6])],
        "text_ansi_western": font + [r_text(False, (10, 10), list("é€".encode("cp1252")), dx=[8, 9])],
        # dx, dy pairs: only the dx entries advance along the line.
        "text_pdy": font + [r_text(True, (10, 10), [a, b, c], dx=[10, 0, 12, 1, 14, 0], options=0x2000)],
        # The background box is a rectangle of the background colour without outline; the clip box is mapped.
        "text_opaque": font + [r_u32(25, 0x00336699), r_text(True, (10, 10), [a], options=2, rcl=(5, 6, 30, 26))],
        "text_clipped": font + [r_text(True, (10, 10), [a], options=4, rcl=(5, 6, 30, 26))],
        "text_empty": font + [r_text(True, (10, 10), [], options=2, rcl=(5, 6, 30, 26))],
        "text_transparent": font + [r_u32(18, 1), r_u32(24, 0x000000FF), r_text(True, (10, 10), [a])],
        # A thin rectangle under a run by a blit without a bitmap stays a rectangle.
        "text_underline_blit": font + [r_u32(18, 1), r_text(True, (10, 10), [a, b]),
                                       emf_record(81, struct.pack("<4i2i4iIIIIIIii", 10, 26, 30, 27, 0, 0, 0, 0, 0, 0,
                                                                  80, 0, 80, 0, 0, 0x00CC0020, 20, 1))],
        # Two runs on one line under a scaled mapping, for the decoration test.
        "text_decoration_mapped": [r_u32(17, 8), r_i32(9, 1000, 1000), r_i32(11, 1000, 1000)] + font +
                                  [r_text(True, (10, 10), [a]), r_text(True, (40, 10), [b]), r_text(True, (10, 50), [c])],
    }


def dib(width, height, pixels, bpp=24, header=40, masks=None, clr_used=0, palette=None):
    """A DIB as (bmi, bits): pixels are rows top to bottom of 0xRRGGBB values (or palette indices)."""
    compression = 3 if masks else 0
    if header == 12:
        bmi = struct.pack("<IHHHH", 12, width, height, 1, bpp)
    else:
        bmi = struct.pack("<IiiHHIIiiII", header, width, height, 1, bpp, compression, 0, 0, 0, clr_used, 0)
        if header > 40:
            bmi += struct.pack("<4I", *(masks or (0, 0, 0, 0))) + b"\0" * (header - 56)
    if masks and header == 40:
        bmi += struct.pack("<3I", *masks[:3])
    if palette:
        bmi += b"".join(struct.pack("<BBBx" if header != 12 else "<BBB", p & 255, p >> 8 & 255, p >> 16) for p in palette)
    stride = (width * bpp + 31) // 32 * 4
    bits = b""
    for row in reversed(pixels):
        line = b""
        if bpp == 24:
            line = b"".join(struct.pack("<BBB", p & 255, p >> 8 & 255, p >> 16) for p in row)
        elif bpp == 32:
            line = b"".join(struct.pack("<I", p) for p in row)
        elif bpp == 16:
            line = b"".join(struct.pack("<H", p) for p in row)
        elif bpp == 8:
            line = bytes(row)
        bits += line.ljust(stride, b"\0")
    return bmi, bits


def r_blt(rtype, dest, rop, image=None, src_size=None, bounds=(0, 0, 0, 0)):
    """BITBLT, STRETCHBLT, MASKBLT or ALPHABLEND (rop: the blend function) with an optional (bmi, bits)."""
    x, y, cx, cy = dest
    fixed = 100 if rtype == 76 else 108 if rtype in (77, 114) else 128
    bmi, bits = image if image else (b"", b"")
    off_bmi = fixed if image else 0
    off_bits = off_bmi + len(bmi) if image else 0
    body = struct.pack("<4i4iI2i6fIIIIII", *bounds, x, y, cx, cy, rop, 0, 0, 1, 0, 0, 1, 0, 0, 0xFFFFFF, 0,
                       off_bmi, len(bmi), off_bits, len(bits))
    if rtype != 76:
        sx, sy = src_size or (cx, cy)
        body += struct.pack("<ii", sx, sy)
    if rtype == 78:
        body += b"\0" * 20  # no mask
    body = body.ljust(fixed - 8, b"\0")
    return emf_record(rtype, body + bmi + bits)


def r_stretchdib(dest, image, src=None, rop=0x00CC0020, bounds=(0, 0, 0, 0)):
    x, y, cx, cy = dest
    bmi, bits = image
    sx, sy, scx, scy = src or (0, 0, cx, cy)
    body = struct.pack("<4i2i4iIIIIIIii", *bounds, x, y, sx, sy, scx, scy, 80, len(bmi), 80 + len(bmi), len(bits), 0,
                       rop, cx, cy)
    return emf_record(81, body + bmi + bits)


def r_setdib(dest, image, start, scans, bounds):
    bmi, bits = image
    x, y = dest
    width = struct.unpack_from("<i", bmi, 4)[0]
    body = struct.pack("<4i2i4iIIIIIII", *bounds, x, y, 0, 0, width, scans, 76, len(bmi), 76 + len(bmi), len(bits), 0,
                       start, scans)
    return emf_record(80, body + bmi + bits)


def r_pattern_brush(index, image):
    bmi, bits = image
    return emf_record(94, struct.pack("<IIIIII", index, 0, 32, len(bmi), 32 + len(bmi), len(bits)) + bmi + bits)


RED, GREEN, BLUE, WHITE, BLACK = 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000
SRCCOPY, SRCAND, SRCPAINT = 0x00CC0020, 0x008800C6, 0x00EE0086


def image_cases():
    two = dib(2, 2, [[RED, GREEN], [BLUE, WHITE]])
    mask = dib(2, 2, [[BLACK, WHITE], [WHITE, BLACK]])
    picture = dib(2, 2, [[RED, BLACK], [BLACK, BLUE]])
    strip = lambda colour: dib(4, 10, [[colour] * 4] * 10)
    checker = dib(8, 8, [[BLACK if (x + y) % 2 else WHITE for x in range(8)] for y in range(8)])
    # The same 2 x 2 picture under every header the format knows.
    pal = [RED, GREEN, BLUE, WHITE]
    headers = {
        "image_dib_core": dib(2, 2, [[0, 1], [2, 3]], bpp=8, header=12, palette=pal + [0] * 252),
        "image_dib_v4": dib(2, 2, [[RED, GREEN], [BLUE, WHITE]], bpp=32, header=108,
                            masks=(0xFF0000, 0xFF00, 0xFF, 0)),
        "image_dib_v5": dib(2, 2, [[RED, GREEN], [BLUE, WHITE]], bpp=32, header=124,
                            masks=(0xFF0000, 0xFF00, 0xFF, 0)),
        "image_dib_masks": dib(2, 2, [[0xF800, 0x07E0], [0x001F, 0xFFFF]], bpp=16, masks=(0xF800, 0x07E0, 0x001F)),
        "image_dib_palette": dib(2, 2, [[0, 1], [2, 3]], bpp=8, clr_used=4, palette=pal),
        # A colour count that reaches beyond the record: the bitmap is passed over.
        "image_dib_bad_count": dib(2, 2, [[0, 1], [2, 3]], bpp=8, clr_used=0x40000000, palette=pal),
    }
    cases = {name: [r_stretchdib((10, 10, 20, 20), image)] for name, image in headers.items()}
    cases.update({
        # SRCAND alone is passed over; the picture painted after it is kept.
        "image_bitblt_and_paint": [r_blt(76, (10, 10, 2, 2), SRCAND, mask), r_blt(76, (10, 10, 2, 2), SRCPAINT, picture)],
        # A mask and its picture at one place: one image, the two combined.
        "image_stretchblt_mask": [r_blt(77, (10, 10, 20, 20), SRCAND, mask, (2, 2)),
                                  r_blt(77, (10, 10, 20, 20), SRCPAINT, picture, (2, 2))],
        "image_same_twice": [r_stretchdib((10, 10, 20, 20), two), r_stretchdib((50, 10, 20, 20), two)],
        # The second picture lands on the first copy of a shared one: the other copy keeps its picture.
        "image_merge_shared": [r_stretchdib((10, 10, 20, 20), two), r_stretchdib((50, 10, 20, 20), two),
                               r_blt(77, (50, 10, 20, 20), SRCPAINT, picture, (2, 2))],
        # A strip joins a picture another item shares: that item keeps its picture.
        "image_strip_shared": [r_stretchdib((10, 10, 20, 20), two), r_stretchdib((50, 10, 20, 20), two),
                               r_setdib((10, 20), dib(2, 2, [[GREEN, GREEN], [GREEN, GREEN]]), 2, 2, (10, 20, 11, 21))],
        "image_strips": [r_setdib((10, 10), strip(RED), 0, 10, (10, 10, 13, 19)),
                         r_setdib((10, 20), strip(GREEN), 10, 10, (10, 20, 13, 29)),
                         r_setdib((10, 30), strip(BLUE), 20, 10, (10, 30, 13, 39))],
        "image_strip_alone": [r_setdib((10, 20), strip(GREEN), 10, 10, (10, 20, 13, 29))],
        # Fitted by the world transform, and mirrored.
        "image_world_fit": [r_xform(35, (0.25, 0, 0, 0.25, 0, 0)), r_stretchdib((40, 40, 400, 200), two)],
        "image_world_mirror": [r_xform(35, (-0.25, 0, 0, 0.25, 100, 0)), r_stretchdib((40, 40, 400, 200), two)],
        "image_stretchblt_size": [r_blt(77, (10, 10, 30, 20), SRCCOPY, two, (2, 2))],
        # Constant alpha 128 of 255; with the source's own alpha the bitmap keeps it.
        "image_alpha_constant": [r_blt(114, (10, 10, 20, 20), 128 << 16, two, (2, 2))],
        "image_alpha_pixels": [r_blt(114, (10, 10, 20, 20), (255 << 16) | (1 << 24),
                                     dib(2, 1, [[0x80800000, 0xFF00FF00]], bpp=32), (2, 1))],
        # Blits without a bitmap: the brush's rectangle without outline; BLACKNESS and WHITENESS their colour.
        "image_patcopy": [r_brush(2, 0, 0x0000FF), r_u32(SELECTOBJECT, 2), r_blt(76, (10, 10, 20, 5), 0x00F00021)],
        "image_blackness": [r_brush(2, 0, 0x0000FF), r_u32(SELECTOBJECT, 2), r_blt(76, (10, 10, 20, 5), 0x00000042)],
        "image_whiteness": [r_brush(2, 0, 0x0000FF), r_u32(SELECTOBJECT, 2), r_blt(76, (10, 10, 20, 5), 0x00FF0062)],
        "image_srcand_nosource": [r_blt(76, (10, 10, 20, 5), SRCAND)],
        "image_pattern_row": [r_pattern_brush(2, checker), r_u32(SELECTOBJECT, 2), r_blt(76, (0, 0, 24, 8), 0x00F00021)],
        "image_pattern_grid": [r_pattern_brush(2, checker), r_u32(SELECTOBJECT, 2), r_blt(76, (0, 0, 20, 20), 0x00F00021)],
        # A pattern whose bitmap has a version 5 header.
        "image_pattern_v5": [r_pattern_brush(2, dib(2, 2, [[RED, GREEN], [BLUE, WHITE]], bpp=32, header=124,
                                                    masks=(0xFF0000, 0xFF00, 0xFF, 0))),
                             r_u32(SELECTOBJECT, 2), r_blt(76, (0, 0, 4, 2), 0x00F00021)],
        "image_pattern_large": [r_pattern_brush(2, checker), r_u32(SELECTOBJECT, 2),
                                r_blt(76, (0, 0, 600, 600), 0x00F00021)],
        # Blits of other kinds without a bitmap draw their bounds.
        "image_stretchdib_nosource": [r_brush(2, 0, 0x0000FF), r_u32(SELECTOBJECT, 2),
                                      emf_record(81, struct.pack("<4i2i4iIIIIIIii", 1, 2, 11, 12, 0, 0, 0, 0, 0, 0, 80, 0,
                                                                 80, 0, 0, SRCCOPY, 10, 10))],
    })
    return cases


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
    os.makedirs(ENGINE_OUT, exist_ok=True)
    cases = {}
    for group in (state_cases(), restore_cases(), object_cases(), draw_cases(), text_cases(), image_cases()):
        cases.update(group)
    for name, records in cases.items():
        with open(os.path.join(ENGINE_OUT, name + ".emf"), "wb") as f:
            f.write(engine_emf(records))


if __name__ == "__main__":
    main()
