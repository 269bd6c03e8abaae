#!/usr/bin/env python3
"""Writes four 23-page PDFs into tests/data/pdf/model/ and, for each, the page counts of the file cut at several
points into tests/data/pdf/model/cut_pages.expect. Every page carries its number as /Nr and shows "Page <Nr>".

  pages23-tree-first.pdf   catalog and a three-level page tree first, then the pages and their contents
  pages23-tree-last.pdf    the catalog first, then the pages and contents, the /Pages nodes last
  pages23-objstm.pdf       tree-first rewritten by qpdf with object streams and a cross-reference stream
  pages23-linear.pdf       tree-first with a shared image on pages 2..23, linearized by qpdf (the first
                           page's trailer at the start, the shared image near the end)
  pages23-catalog-last.pdf the pages and contents first, the /Pages nodes, then the catalog last: most cuts
                           leave no catalog
  pages23-update.pdf       a one-page file with a blank page, then an incremental update with a classic table
                           that gives page 1 its text, adds pages 2..23 under new /Pages nodes and rewrites
                           the root node last
  pages23-update-xrefstm.pdf  the same update written with a cross-reference stream, a new catalog first that
                           names a new root node written last

Expectation lines: "<file> <bytes kept> <pages> <poppler>": pages are the /Page objects whose /Type and /Nr
entries lie within the bytes kept (in an object stream: whose stream does), in /Nr order, which the reader must list;
poppler is pdfinfo's page count for the cut file, "-" where it cannot open it. Where pdfinfo opens a cut file
without an update the two counts agree; a cut update it opens as the revision before it.

Also writes tests/data/pdf/viewer/cut-in-half.pdf, the first half of pages23-linear.pdf.

Run: scripts/make_cut_pdf_fixtures.py   (needs qpdf and pdfinfo)
"""
import os
import re
import subprocess
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "pdf", "model")
PAGES = 23
CUTS = (0.3, 0.5, 0.7, 0.85, 0.95, 0.99)


def write_pdf(bodies, order):
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in order:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + bodies[number] + b"\nendobj\n"
    xref = len(out)
    size = max(bodies) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out)


def bodies23(shared_image):
    """1 catalog, 2 root, 3-5 nodes of 8, 8 and 7 pages, 6 font, page i at 7 + 2i with content 8 + 2i, and
    with shared_image the image as object 53."""
    groups = [range(0, 8), range(8, 16), range(16, PAGES)]
    bodies = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
              2: b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 23 /MediaBox [0 0 300 200] >>",
              6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    for g, members in enumerate(groups):
        kids = b" ".join(b"%d 0 R" % (7 + 2 * i) for i in members)
        bodies[3 + g] = (b"<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>" % (kids, len(members)))
    for i in range(PAGES):
        group = 0 if i < 8 else 1 if i < 16 else 2
        image = b" /XObject << /Im 53 0 R >>" if shared_image and i > 0 else b""
        bodies[7 + 2 * i] = (b"<< /Type /Page /Parent %d 0 R /Nr %d /Contents %d 0 R /Resources << /Font << /F1 6 0 R >>"
                             b"%s >> >>" % (3 + group, i + 1, 8 + 2 * i, image))
        data = b"BT /F1 36 Tf 40 80 Td (Page %d) Tj ET" % (i + 1)
        if shared_image and i > 0:
            data += b" q 60 0 0 20 200 20 cm /Im Do Q"
        data += b"\n" + b"% padding of the page's own content\n" * 12
        bodies[8 + 2 * i] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    if shared_image:
        # Noise, which no filter shrinks: the image fills the second half of the linearized file.
        state, noise = 12345, bytearray()
        for _ in range(200 * 100):
            state = (state * 1103515245 + 12345) % (1 << 31)
            noise.append(state >> 23)
        pixels = bytes(noise)
        bodies[53] = (b"<< /Type /XObject /Subtype /Image /Width 200 /Height 100 /ColorSpace /DeviceGray "
                      b"/BitsPerComponent 8 /Length %d >>\nstream\n" % len(pixels) + pixels + b"\nendstream")
    return bodies


def xref_subsections(offsets):
    """Classic table lines for the numbers in offsets, one subsection per run of consecutive numbers."""
    out, numbers = bytearray(), sorted(offsets)
    run = []
    for number in numbers + [None]:
        if run and (number is None or number != run[-1] + 1):
            out += b"%d %d\n" % (run[0], len(run))
            for n in run:
                out += b"%010d 00000 n \n" % offsets[n]
            run = []
        if number is not None:
            run.append(number)
    return bytes(out)


def updated23(xref_stream):
    """A one-page file whose page is blank (objects 1-5), and an update that gives that page (object 3) the
    text "Page 1" in content 6, adds pages 2..23 (page i at 10 + 2i, content 11 + 2i) under new nodes 7-9 and
    a root node written last: object 2 again with a classic table, or with a cross-reference stream a new
    root 60 that a new catalog, written first, names."""
    blank = b"% a blank page\n"
    first = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
             2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>",
             3: b"<< /Type /Page /Parent 2 0 R /Nr 1 /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
             4: b"<< /Length %d >>\nstream\n" % len(blank) + blank + b"\nendstream",
             5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}
    out = bytearray(write_pdf(first, range(1, 6)))
    prev = int(out[out.rindex(b"startxref") + 9:].split()[0])
    root = 60 if xref_stream else 2
    groups = [range(0, 8), range(8, 16), range(16, PAGES)]
    page_num = [3] + [10 + 2 * i for i in range(1, PAGES)]
    content_num = [6] + [11 + 2 * i for i in range(1, PAGES)]
    bodies, order = {}, []
    if xref_stream:
        bodies[1] = b"<< /Type /Catalog /Pages %d 0 R >>" % root
        order.append(1)
    for i in range(PAGES):
        group = 0 if i < 8 else 1 if i < 16 else 2
        bodies[page_num[i]] = (b"<< /Type /Page /Parent %d 0 R /Nr %d /Contents %d 0 R /Resources << /Font << /F1 5 0 R"
                               b" >> >> >>" % (7 + group, i + 1, content_num[i]))
        data = b"BT /F1 36 Tf 40 80 Td (Page %d) Tj ET\n" % (i + 1) + b"% padding of the page's own content\n" * 12
        bodies[content_num[i]] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        order += [page_num[i], content_num[i]]
    for g, members in enumerate(groups):
        kids = b" ".join(b"%d 0 R" % page_num[i] for i in members)
        bodies[7 + g] = b"<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count %d >>" % (root, kids, len(members))
        order.append(7 + g)
    bodies[root] = b"<< /Type /Pages /Kids [7 0 R 8 0 R 9 0 R] /Count 23 /MediaBox [0 0 300 200] >>"
    order.append(root)
    offsets = {}
    for number in order:
        offsets[number] = len(out)
        out += b"%d 0 obj\n" % number + bodies[number] + b"\nendobj\n"
    start = len(out)
    if not xref_stream:
        out += b"xref\n" + xref_subsections(offsets)
        out += b"trailer\n<< /Size 56 /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (prev, start)
        return bytes(out)
    offsets[61] = start
    numbers = sorted(offsets)
    runs = []
    for number in numbers:
        if runs and runs[-1][0] + runs[-1][1] == number:
            runs[-1][1] += 1
        else:
            runs.append([number, 1])
    rows = b"".join(b"\x01" + offsets[n].to_bytes(4, "big") + b"\x00\x00" for n in numbers)
    index = b" ".join(b"%d %d" % (first_number, count) for first_number, count in runs)
    out += (b"61 0 obj\n<< /Type /XRef /Size 62 /W [1 4 2] /Index [%s] /Root 1 0 R /Prev %d /Length %d >>\n"
            b"stream\n" % (index, prev, len(rows)) + rows + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % start
    return bytes(out)


def page_ends(data):
    """/Nr of each /Page object and the offset from which on it reads as a page: the end of its /Type or /Nr
    entry, whichever is later, or the end of the object stream that holds it."""
    ends = {}
    for match in re.finditer(rb"(\d+) 0 obj\s*<<(.*?)>>\s*stream\r?\n", data, re.S):
        if b"/ObjStm" not in match.group(2):
            continue
        length = int(re.search(rb"/Length (\d+)", match.group(2)).group(1))
        start = match.end()
        first = int(re.search(rb"/First (\d+)", match.group(2)).group(1))
        raw = data[start:start + length]
        if b"/FlateDecode" in match.group(2):
            raw = zlib.decompress(raw)
        stream_end = data.index(b"endstream", start + length) + len(b"endstream")
        header = [int(x) for x in raw[:first].split()]
        offsets = header[1::2] + [len(raw) - first]
        for k in range(len(header) // 2):
            body = raw[first + offsets[k]:first + offsets[k + 1]]
            nr = re.search(rb"/Nr (\d+)", body)
            if re.search(rb"/Type\s*/Page\b(?!s)", body) and nr:
                ends[int(nr.group(1))] = stream_end
    for match in re.finditer(rb"\d+ 0 obj\s*(<<.*?)endobj", data, re.S):
        body = match.group(1)
        nr = re.search(rb"/Nr (\d+)", body)
        kind = re.search(rb"/Type\s*/Page\b(?!s)", body)
        if kind and nr and b"stream" not in body:
            # A dictionary cut short still reads as far as it goes: its type and number make it a page.
            # An update's copy of a page keeps the older one's number: the page is there from the first.
            end = match.start(1) + max(kind.end(), nr.end())
            ends[int(nr.group(1))] = min(end, ends.get(int(nr.group(1)), end))
    return ends


def poppler_pages(data):
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(data)
        f.flush()
        out = subprocess.run(["pdfinfo", f.name], capture_output=True, text=True)
    found = re.search(r"^Pages:\s+(\d+)", out.stdout, re.M)
    return int(found.group(1)) if out.returncode == 0 and found else None


def main():
    os.makedirs(DATA, exist_ok=True)
    files = {}
    files["pages23-tree-first.pdf"] = write_pdf(bodies23(False), range(1, 7 + 2 * PAGES))
    files["pages23-tree-last.pdf"] = write_pdf(bodies23(False), [1, 6] + list(range(7, 7 + 2 * PAGES)) + [3, 4, 5, 2])
    with tempfile.TemporaryDirectory() as folder:
        plain = os.path.join(folder, "plain.pdf")
        with open(plain, "wb") as f:
            f.write(files["pages23-tree-first.pdf"])
        out = os.path.join(folder, "objstm.pdf")
        subprocess.run(["qpdf", "--static-id", "--object-streams=generate", plain, out], check=True)
        with open(out, "rb") as f:
            files["pages23-objstm.pdf"] = f.read()
        with open(plain, "wb") as f:
            f.write(write_pdf(bodies23(True), range(1, 54)))
        out = os.path.join(folder, "linear.pdf")
        subprocess.run(["qpdf", "--static-id", "--linearize", plain, out], check=True)
        with open(out, "rb") as f:
            files["pages23-linear.pdf"] = f.read()
    files["pages23-catalog-last.pdf"] = write_pdf(bodies23(False), [6] + list(range(7, 7 + 2 * PAGES)) + [3, 4, 5, 2, 1])
    files["pages23-update.pdf"] = updated23(False)
    files["pages23-update-xrefstm.pdf"] = updated23(True)
    lines = []
    for name, data in files.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(data)
        ends = page_ends(data)
        assert sorted(ends) == list(range(1, PAGES + 1)), (name, sorted(ends))
        for share in CUTS:
            kept = int(len(data) * share)
            cut = data[:kept]
            pages = sum(1 for end in ends.values() if end <= kept)
            poppler = poppler_pages(cut)
            if poppler is not None and poppler != pages:
                print("note: %s cut at %d: poppler %d, pages present %d" % (name, kept, poppler, pages))
            lines.append("%s %d %d %s" % (name, kept, pages, "-" if poppler is None else poppler))
    with open(os.path.join(DATA, "cut_pages.expect"), "w") as f:
        f.write("\n".join(lines) + "\n")
    # The viewer's check of its message about a repaired file.
    linear = files["pages23-linear.pdf"]
    with open(os.path.join(ROOT, "tests", "data", "pdf", "viewer", "cut-in-half.pdf"), "wb") as f:
        f.write(linear[:len(linear) // 2])
    print("\n".join(lines))


if __name__ == "__main__":
    main()
