#!/usr/bin/env python3
"""Writes PDFs whose page tree a cut or one changed byte puts out of reach, into tests/data/pdf/model/. Every
page carries its number as /Nr and shows "Page <Nr>".

  tree-update-cut.pdf     a two-page file whose first page is blank, then an incremental update that rewrites
                          that page (object 3) with the text "Page 1"; the test cuts it inside the rewritten
                          page, so the update's page is cut and the blank one of the revision before is whole
  tree-pages-ref.pdf      three pages, linearized by qpdf; the last digit of the catalog's reference to the
                          root node reads \\xCC ("/Pages 1\\xCC 0 R")
  tree-objstm-first.pdf   three pages, linearized by qpdf with object streams: the page objects stand alone,
                          the page tree in an object stream, whose "/First N" reads "/First/N"

  tree-page-type.pdf      three pages whose "/Type /Page" read "/4ype /Page", "/Type /Pag\\x06" and
                          "/Type\\xAB/Page": one changed byte each
  tree-xrefstm-deflate.pdf  one page; a classic table that marks free the objects of an object stream (the
                          page's font among them), then an empty table whose trailer names a cross-reference
                          stream for them (/XRefStm) and the first table (/Prev); one byte of that stream's
                          deflate data changed, so that it still inflates, into garbage: the catalog's entry
                          leads nowhere and a later one has an unknown kind
  tree-objstm-xrefstream.pdf  one page that stands in an object stream with its root node, under a deflated
                          cross-reference stream; one byte of its deflate data changed, so that it inflates into
                          rows of known kinds that place the page in an object stream the file lacks
  tree-xrefstream-check.pdf  three pages and their root node at the top level of the file, under a deflated
                          cross-reference stream; one byte of its deflate data changed, so that it inflates
                          without error into as many bytes of rows of known kinds, where a page's row or the
                          root node's reads free: only the zlib check value tells
  tree-xrefstream-before-start.pdf  the same pages under a deflated cross-reference stream with the PNG Up
                          predictor; one byte of its deflate data changed, so that a copy reaches before the
                          first byte of the data (zlib refuses it; read as zeros, the rows come out of known
                          kinds, a page's row or the root node's free)

pdfinfo counts the pages of the damaged linearized files by their linearization dictionary.

Prints pdfinfo's page count for each (the test for the cut file checks every cut inside the rewritten page).

Run: scripts/make_damaged_tree_fixtures.py   (needs qpdf; pdfinfo optional)
"""
import os
import re
import subprocess
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "pdf", "model")
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def stream(data):
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def text(nr):
    return stream(b"BT /F1 36 Tf 40 80 Td (Page %d) Tj ET" % nr)


def page(parent, nr, contents, font=None):
    """A page whose font is object font, or without one a dictionary of its own."""
    named = b"%d 0 R" % font if font is not None else FONT
    return (b"<< /Type /Page /Parent %d 0 R /Nr %d /MediaBox [0 0 300 200] /Contents %d 0 R "
            b"/Resources << /Font << /F1 %s >> >> >>" % (parent, nr, contents, named))


def body(objects, out=None):
    """Appends "n 0 obj" for each (number, body) to out; answers out and the offsets by number."""
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n") if out is None else out
    offsets = {}
    for number, data in objects:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + data + b"\nendobj\n"
    return out, offsets


def classic_table(out, offsets, size, root, prev=None):
    start = len(out)
    out += b"xref\n"
    numbers = sorted(offsets)
    runs = []
    for n in numbers:
        if runs and runs[-1][-1] + 1 == n:
            runs[-1].append(n)
        else:
            runs.append([n])
    if prev is None:
        out += b"0 1\n0000000000 65535 f \n"
    for run in runs:
        out += b"%d %d\n" % (run[0], len(run))
        for n in run:
            out += b"%010d 00000 n \n" % offsets[n]
    out += b"trailer\n<< /Size %d /Root %d 0 R" % (size, root)
    if prev is not None:
        out += b" /Prev %d" % prev
    out += b" >>\nstartxref\n%d\n%%%%EOF\n" % start
    return out


def update_cut():
    """1 catalog, 2 root, 3 page 1 (blank content 4), 5 font, 6 page 2 with content 7; the update gives page 1
    the content 8 and writes object 3 anew."""
    first = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
             (2, b"<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>"),
             (3, page(2, 1, 4, 5)),
             (4, stream(b"% a blank page")),
             (5, FONT),
             (6, page(2, 2, 7, 5)),
             (7, text(2))]
    out, offsets = body(first)
    prev = len(out)
    out = classic_table(out, offsets, 8, 1)
    out, offsets = body([(8, text(1)), (3, page(2, 1, 8, 5) + b"\n% the rewritten page ends here")], out)
    return bytes(classic_table(out, offsets, 9, 1, prev))


def three_pages():
    """1 catalog, page i at 3 + 2i with content 4 + 2i, the root node 13; the pages hold their fonts, so
    that an object stream of the tree holds nothing else they need."""
    objects = [(1, b"<< /Type /Catalog /Pages 13 0 R >>")]
    for i in range(3):
        objects += [(3 + 2 * i, page(13, i + 1, 4 + 2 * i)), (4 + 2 * i, text(i + 1))]
    objects.append((13, b"<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"))
    out, offsets = body(objects)
    return bytes(classic_table(out, offsets, 14, 1))


def qpdf(data, *options):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "in.pdf"), os.path.join(folder, "out.pdf")
        with open(source, "wb") as f:
            f.write(data)
        subprocess.run(["qpdf", "--static-id", *options, source, target], check=True)
        with open(target, "rb") as f:
            return f.read()


def damage(data, pattern, replacement):
    """data with the one match of pattern (a regular expression) replaced."""
    matches = list(re.finditer(pattern, data))
    assert len(matches) == 1, (pattern, len(matches))
    return data[:matches[0].start()] + replacement(matches[0]) + data[matches[0].end():]


def pages_ref():
    """Linearized; one byte of the catalog's reference to the root node changed."""
    data = qpdf(three_pages(), "--linearize")
    catalog = re.search(rb"<< /Pages (\d+) 0 R /Type /Catalog >>", data)
    number = catalog.group(1)
    return damage(data, rb"/Pages " + number + rb" 0 R", lambda m: b"/Pages " + number[:-1] + b"\xcc 0 R")


def objstm_first():
    """Linearized with object streams: the root node's stream has its /First damaged into a name."""
    data = qpdf(three_pages(), "--linearize", "--object-streams=generate")
    return damage(data, rb"/First (\d+) ", lambda m: b"/First/" + m.group(1) + b" ")


def page_type():
    """Three pages under one node, each /Type damaged by one byte in another way."""
    damaged = [b"/4ype /Page", b"/Type /Pag\x06", b"/Type\xab/Page"]
    objects = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
               (2, b"<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>")]
    for i in range(3):
        objects += [(3 + 2 * i, page(2, i + 1, 4 + 2 * i).replace(b"/Type /Page", damaged[i])),
                    (4 + 2 * i, text(i + 1))]
    out, offsets = body(objects)
    return bytes(classic_table(out, offsets, 9, 1))


def xref_row(kind, second, third):
    return bytes([kind]) + second.to_bytes(4, "big") + third.to_bytes(2, "big")


def inflate_raw(data):
    """The output of a zlib stream's deflate data, whatever its check value says; None when it does not inflate."""
    inflater = zlib.decompressobj(-15)
    try:
        out = inflater.decompress(data[2:-4])
    except zlib.error:
        return None
    return out if inflater.eof else None


def xrefstm_deflate():
    """1 catalog, 2 root node, 3 page, 4 its content, 5 object stream of 6 (font) and 7 (info), 8 the
    cross-reference stream, 9..19 free (a chain of free entries, as some writers leave); the first table
    lists 1..5 and 8 in use, the others free."""
    size = 20
    objstm_objects = [FONT, b"<< /Producer (fixture) >>"]
    heads, data = b"", b""
    for number, obj in zip((6, 7), objstm_objects):
        heads += b"%d %d " % (number, len(data))
        data += obj + b" "
    objstm = (b"<< /Type /ObjStm /N 2 /First %d /Length %d >>\nstream\n" % (len(heads), len(heads + data))
              + heads + data + b"\nendstream")
    objects = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
               (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
               (3, page(2, 1, 4, 6)),
               (4, text(1)),
               (5, objstm)]
    out, offsets = body(objects)
    offsets[8] = len(out)
    rows = [xref_row(0, 9, 65535)] + [xref_row(1, offsets[n], 0) for n in range(1, 6)]
    rows += [xref_row(2, 5, 0), xref_row(2, 5, 1), xref_row(1, offsets[8], 0)]
    rows += [xref_row(0, n + 1 if n + 1 < size else 0, 65535) for n in range(9, size)]
    plain = b"".join(rows)
    packed = zlib.compress(plain, 9)

    def write(packed_data):
        doc = bytearray(out)
        doc += (b"8 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length %d >>\n"
                b"stream\n" % (size, len(packed_data))) + packed_data + b"\nendstream\nendobj\n"
        table = len(doc)
        doc += b"xref\n0 %d\n0000000000 65535 f \n" % size
        for n in range(1, size):
            doc += b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 65535 f \n"
        doc += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, table)
        last = len(doc)
        doc += (b"xref\n0 0\ntrailer\n<< /Size %d /Root 1 0 R /Prev %d /XRefStm %d >>\nstartxref\n%d\n%%%%EOF\n"
                % (size, table, offsets[8], last))
        return bytes(doc)

    def misleads(rows_out, n):
        """Whether object n's row reads compressed, or at its place with another generation: an entry that
        leads nowhere, where a free one would send the file to a scan."""
        got, was = rows_out[7 * n:7 * n + 7], plain[7 * n:7 * n + 7]
        return got[0] == 2 or (got[0] == 1 and got[1:5] == was[1:5] and got[5:] != was[5:])

    # The first damage (byte, value) that inflates into as many bytes, where the catalog's row misleads and
    # some row has a kind beyond 2.
    for at in range(2, len(packed) - 4):
        for value in range(256):
            if value == packed[at]:
                continue
            damaged = packed[:at] + bytes([value]) + packed[at + 1:]
            rows_out = inflate_raw(damaged)
            if rows_out is None or len(rows_out) != len(plain):
                continue
            if misleads(rows_out, 1) and any(k > 2 for k in rows_out[0::7]):
                return write(damaged)
    raise SystemExit("no damage of the cross-reference stream found")


def objstm_xrefstream():
    """1 catalog, 2 root node, 3 page and 6 its font in object stream 5, 4 the page's content, 7 the
    cross-reference stream, deflated."""
    size = 8
    heads, data = b"", b""
    for number, obj in ((2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"), (3, page(2, 1, 4, 6)), (6, FONT)):
        heads += b"%d %d " % (number, len(data))
        data += obj + b" "
    objstm = (b"<< /Type /ObjStm /N 3 /First %d /Length %d >>\nstream\n" % (len(heads), len(heads + data))
              + heads + data + b"\nendstream")
    out, offsets = body([(1, b"<< /Type /Catalog /Pages 2 0 R >>"), (4, text(1)), (5, objstm)])
    offsets[7] = len(out)
    rows = [xref_row(0, 0, 65535), xref_row(1, offsets[1], 0), xref_row(2, 5, 0), xref_row(2, 5, 1),
            xref_row(1, offsets[4], 0), xref_row(1, offsets[5], 0), xref_row(2, 5, 2), xref_row(1, offsets[7], 0)]
    plain = b"".join(rows)
    packed = zlib.compress(plain, 9)
    # The first damage (byte, value) that inflates into as many bytes of rows of known kinds, the catalog's
    # and the object stream's rows whole, that places the page in an object stream the table does not hold.
    for at in range(2, len(packed) - 4):
        for value in range(256):
            if value == packed[at]:
                continue
            damaged = packed[:at] + bytes([value]) + packed[at + 1:]
            got = inflate_raw(damaged)
            if got is None or len(got) != len(plain) or any(k > 2 for k in got[0::7]):
                continue
            page_row = got[21:28]
            if got[7:14] != plain[7:14] or got[35:42] != plain[35:42] or page_row[0] != 2:
                continue
            stream = int.from_bytes(page_row[1:5], "big")
            if stream < size and got[7 * stream] == 1:
                continue
            doc = bytearray(out)
            doc += (b"7 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length %d >>\n"
                    b"stream\n" % (size, len(damaged))) + damaged + b"\nendstream\nendobj\n"
            doc += b"startxref\n%d\n%%%%EOF\n" % offsets[7]
            return bytes(doc)
    raise SystemExit("no damage of the cross-reference stream found")


def inflate_zero_start(data):
    """The output of a zlib stream's deflate data when copies from before its first byte read zeros; None when
    it does not inflate so."""
    inflater = zlib.decompressobj(-15, zdict=bytes(32768))
    try:
        out = inflater.decompress(data[2:-4])
    except zlib.error:
        return None
    return out if inflater.eof else None


def png_unfilter(data, columns):
    """Rows of columns bytes from PNG-filtered rows (one byte per pixel); None for an unknown filter."""
    out, above = bytearray(), bytes(columns)
    for at in range(0, len(data) - columns, columns + 1):
        kind, row = data[at], bytearray(data[at + 1:at + 1 + columns])
        if kind > 4:
            return None
        for i in range(columns):
            left = row[i - 1] if i else 0
            corner = above[i - 1] if i else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + above[i]) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + above[i]) // 2) & 255
            elif kind == 4:
                p = left + above[i] - corner
                pa, pb, pc = abs(p - left), abs(p - above[i]), abs(p - corner)
                near = left if pa <= pb and pa <= pc else above[i] if pb <= pc else corner
                row[i] = (row[i] + near) & 255
        out += row
        above = bytes(row)
    return bytes(out)


def top_level_xrefstream(predictor, accept):
    """1 catalog, 2 root node, page i at 1 + 2i with content 2 + 2i, 9 the cross-reference stream (deflated,
    with the PNG Up predictor when predictor): the first damage (byte, value) that accept(damaged deflate
    data) answers rows for (None: not inflated so, or not the same length) that are all of kinds 0 and 1,
    the catalog's as written, and a page's or the root node's free."""
    size = 10
    objects = [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
               (2, b"<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>")]
    for i in range(1, 4):
        objects += [(1 + 2 * i, page(2, i, 2 + 2 * i)), (2 + 2 * i, text(i))]
    out, offsets = body(objects)
    offsets[9] = len(out)
    rows = [xref_row(0, 0, 65535)] + [xref_row(1, offsets[n], 0) for n in range(1, size)]
    plain = b"".join(rows)
    params = b""
    if predictor:
        filtered, above = b"", bytes(7)
        for row in rows:
            filtered += b"\x02" + bytes((a - b) & 255 for a, b in zip(row, above))
            above = row
        plain = filtered
        params = b" /DecodeParms << /Predictor 12 /Columns 7 >>"
    packed = zlib.compress(plain, 9)
    for at in range(2, len(packed) - 4):
        for value in range(256):
            if value == packed[at]:
                continue
            damaged = packed[:at] + bytes([value]) + packed[at + 1:]
            got = accept(damaged)
            if got is None or len(got) != len(plain):
                continue
            if predictor:
                got = png_unfilter(got, 7)
                if got is None:
                    continue
            kinds = got[0::7]
            if any(k > 1 for k in kinds) or got[7:14] != rows[1] or all(kinds[n] for n in (2, 3, 5, 7)):
                continue
            doc = bytearray(out)
            doc += (b"9 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode%s /Length %d >>\n"
                    b"stream\n" % (size, params, len(damaged))) + damaged + b"\nendstream\nendobj\n"
            doc += b"startxref\n%d\n%%%%EOF\n" % offsets[9]
            return bytes(doc)
    raise SystemExit("no damage of the cross-reference stream found")


def xrefstream_check():
    return top_level_xrefstream(False, inflate_raw)


def xrefstream_before_start():
    return top_level_xrefstream(True, lambda d: inflate_zero_start(d) if inflate_raw(d) is None else None)


def poppler_pages(data):
    try:
        with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
            f.write(data)
            f.flush()
            out = subprocess.run(["pdfinfo", f.name], capture_output=True, text=True)
    except FileNotFoundError:
        return "no pdfinfo"
    found = re.search(r"^Pages:\s+(\d+)", out.stdout, re.M)
    return found.group(1) if out.returncode == 0 and found else "-"


def main():
    files = {"tree-update-cut.pdf": update_cut(), "tree-pages-ref.pdf": pages_ref(),
             "tree-objstm-first.pdf": objstm_first(), "tree-page-type.pdf": page_type(),
             "tree-xrefstm-deflate.pdf": xrefstm_deflate(), "tree-objstm-xrefstream.pdf": objstm_xrefstream(),
             "tree-xrefstream-check.pdf": xrefstream_check(),
             "tree-xrefstream-before-start.pdf": xrefstream_before_start()}
    for name, data in files.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(data)
        print(name, "pdfinfo pages:", poppler_pages(data))
    data = files["tree-update-cut.pdf"]
    start = data.rindex(b"3 0 obj")
    end = data.index(b"endobj", start)
    for kept in range(start + 10, end, 17):
        print("tree-update-cut.pdf cut at", kept, "pdfinfo pages:", poppler_pages(data[:kept]))


if __name__ == "__main__":
    main()
