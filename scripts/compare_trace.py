#!/usr/bin/env python3
"""Compares kw_pdftrace with mutool trace on a copy of a PDF without /Annots (mutool draws annotations).

usage: compare_trace.py FILE [PAGES] [--kw=PATH] [--verbose] [--keep-xobjects]

Both traces are reduced to their fills, strokes and clips with the path in device space at 72 dpi (origin
at the lower-left corner of the page, y up). The events are aligned in order; matched events must agree
on their points within 0.01 pt and, for DeviceGray and DeviceRGB colours, on RGB within 1/255. Glyphs are
compared on their own: each glyph's origin in device space within 0.01 pt and its Unicode value, aligned in
order. What the library does not draw yet, or draws otherwise by design, is reported as an expected
difference:
  - text clips (glyph outlines are not drawn yet);
  - the paths of Type 3 glyph procedures that mutool runs (kw_pdftrace reports those glyphs as glyphs);
  - a glyph's Unicode value where neither the font's ToUnicode map nor a composite font's companion map
    gives one and the two tools name the glyph differently (mutool knows more glyph names);
  - XObjects (forms and images): not drawn yet, so the copy has none unless --keep-xobjects is given;
  - shadings ("sh" and shading patterns) and tiling-pattern cells: not painted yet; a fill in a Pattern
    space is matched only by its path;
  - soft masks and blend-mode groups: their content is not drawn as a group;
  - the page's clip to a crop box inherited from the page tree, which mutool does not trace;
  - colours of other spaces than DeviceGray and DeviceRGB (CMYK, Lab, ICC, Separation, DeviceN): converted
    by other formulas, so only the paths are compared.
Exit status 0 when only expected differences remain, 77 when FILE does not exist.
"""
import html
import os
import re
import subprocess
import sys
import tempfile

TOLERANCE = 0.01
COLOUR_TOLERANCE = 1.0
# Writes the copy; with "1" as third argument also without XObjects (forms and images are not drawn yet).
# Prints each page's bounds, which place mutool's device space.
PREPARE_JS = """var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.findPage(i);
  page.delete("Annots");
  if (scriptArgs[2] == "1")
    for (var node = page, depth = 0; node && node.isDictionary() && depth < 64; node = node.get("Parent"), ++depth) {
      var res = node.get("Resources");
      if (res && res.isDictionary()) res.delete("XObject");
    }
  print("bounds " + (i + 1) + " " + doc.loadPage(i).bound());
}
doc.save(scriptArgs[1], "");
"""


class Event:
    def __init__(self, kind, paths, rgb=None, pattern=False, exact_colour=True, context=""):
        self.kind = kind  # fill, eofill, stroke, clip, eoclip
        self.paths = paths  # list of sub-paths, each a list of (x, y)
        self.rgb = rgb
        self.pattern = pattern
        self.exact_colour = exact_colour
        self.context = context  # mutool structure the event sits in, "" at the top
        self.shade_area = False  # mutool: a clip just before a shading
        self.page_clip = False  # ours: the clip to the crop box before the content
        self.origin = None  # mutool: where the path's transform puts its origin, in device space
        self.glyph_procedure = False  # mutool: drawn by a Type 3 glyph procedure

    def key(self):
        return (self.kind, tuple(len(p) for p in self.paths), bool(self.context))


def normalise(subpaths):
    out = []
    for points, closed in subpaths:
        if closed and len(points) > 1 and close(points[0], points[-1]):
            points = points[:-1]
        if len(points) > 1:
            out.append(points)
    return out


def close(a, b):
    return abs(a[0] - b[0]) <= TOLERANCE and abs(a[1] - b[1]) <= TOLERANCE


ATTR = re.compile(r'(\w+)="([^"]*)"')


class Glyph:
    def __init__(self, x, y, unicode, mapped=True):
        self.x = x
        self.y = y
        self.unicode = unicode  # the first code point, or None
        self.mapped = mapped  # ours: the value came from a ToUnicode or companion map


TEXT_ELEMENTS = ("fill_text", "stroke_text", "clip_text", "clip_stroke_text", "ignore_text")


def mutool_pages(path, pages, bounds, glyphs=None):
    if glyphs is None:
        glyphs = {}
    text = subprocess.run(["mutool", "trace", path] + ([pages] if pages else []), check=False,
                          capture_output=True, text=True, errors="replace").stdout
    result = {}
    events = None
    text_matrix = None
    text_kind = None
    height = 0.0
    stack = []  # open structures: tile, softmask, group
    current = None
    after_clip = False
    # Not splitlines(): a glyph's Unicode value may be a character it takes for a line end.
    for line in text.split("\n"):
        line = line.strip()
        tag = re.match(r"<(/?)(\w+)", line)
        if not tag:
            continue
        closing, name = tag.group(1) == "/", tag.group(2)
        opens_area = name in ("begin_tile", "group", "begin_group", "fill_shade", "fill_image",
                              "fill_image_mask") and not closing
        if name == "clip_path" and (closing or line.endswith("/>")):
            after_clip = True
        elif name not in ("clip_path", "moveto", "lineto", "curveto", "closepath") and not opens_area:
            after_clip = False
        attrs = dict(ATTR.findall(line))
        if name in TEXT_ELEMENTS and not closing:
            text_matrix = [float(v) for v in attrs.get("transform", "1 0 0 1 0 0").split()]
            text_kind = name
        elif name == "g" and text_matrix is not None and events is not None:
            m, x, y = text_matrix, float(attrs.get("x", 0)), float(attrs.get("y", 0))
            unicode = html.unescape(attrs.get("unicode", ""))
            glyph = Glyph(m[0] * x + m[2] * y + m[4] - left, top - (m[1] * x + m[3] * y + m[5]),
                          ord(unicode[0]) if unicode else None)
            glyphs[number].append(glyph)
            # mutool runs the procedure of an uncached Type 3 glyph as paths, then reports the glyph as
            # ignored text; the paths start at the glyph's origin.
            if text_kind == "ignore_text":
                for event in reversed(events[-8:]):
                    if event.origin and close(event.origin, (glyph.x, glyph.y)):
                        event.glyph_procedure = True
        if name == "page" and not closing:
            events = []
            number = int(attrs["number"])
            result[number] = events
            glyphs[number] = []
            box = bounds.get(number) or [float(v) for v in attrs["mediabox"].split()]
            left, top = box[0], box[3]
        elif name in ("begin_tile", "begin_softmask", "group", "begin_group", "fill_shade", "fill_image",
                      "fill_image_mask") and not closing:
            # A clip just before a tile, group or shading is the area a pattern or "sh" paints.
            if after_clip and events and events[-1].kind in ("clip", "eoclip"):
                # Before a shading or an image the clip may be the content's own ("W n ... sh"): it keeps
                # its kind.
                if name.startswith("fill_"):
                    events[-1].shade_area = True
                else:
                    events[-1].kind = "patternfill"
            after_clip = False
            if name == "group" and not events and not stack:
                stack.append("page group")
            elif not name.startswith("fill_"):
                stack.append(name)
        elif name in ("end_tile", "end_softmask", "end_group") or (name == "group" and closing):
            if stack:
                stack.pop()
        elif name in ("fill_path", "stroke_path", "clip_path", "clip_stroke_path") and not closing:
            m = [float(v) for v in attrs.get("transform", "1 0 0 1 0 0").split()]
            winding = attrs.get("winding", "nonzero")
            kind = {"fill_path": "fill", "stroke_path": "stroke", "clip_path": "clip",
                    "clip_stroke_path": "clipstroke"}[name]
            if winding in ("evenodd", "eofill") and kind in ("fill", "clip"):
                kind = "eo" + kind
            space = attrs.get("colorspace", "")
            rgb, exact = None, True
            values = [float(v) for v in attrs.get("color", "").split()] if "color" in attrs else []
            if space == "DeviceGray" and values:
                rgb = [values[0] * 255] * 3
            elif space == "DeviceRGB" and len(values) >= 3:
                rgb = [v * 255 for v in values[:3]]
            elif kind in ("fill", "eofill", "stroke"):
                exact = False
            context = "/".join(s for s in stack if s != "page group")
            current = {"event": Event(kind, [], rgb, False, exact, context), "m": m, "subs": [],
                       "left": left, "top": top}
            current["event"].origin = (m[4] - left, top - m[5])
            if line.endswith("/>"):
                finish(current, events)
                current = None
        elif current is not None and name in ("moveto", "lineto", "curveto", "closepath"):
            m = current["m"]

            def dev(x, y):
                dx = m[0] * x + m[2] * y + m[4]
                dy = m[1] * x + m[3] * y + m[5]
                return (dx - current["left"], current["top"] - dy)
            if name == "moveto":
                current["subs"].append([[dev(float(attrs["x"]), float(attrs["y"]))], False])
            elif name == "lineto" and current["subs"]:
                current["subs"][-1][0].append(dev(float(attrs["x"]), float(attrs["y"])))
            elif name == "curveto" and current["subs"]:
                for i in (1, 2, 3):
                    current["subs"][-1][0].append(dev(float(attrs["x%d" % i]), float(attrs["y%d" % i])))
            elif name == "closepath" and current["subs"]:
                current["subs"][-1][1] = True
        elif closing and current is not None and name in ("fill_path", "stroke_path", "clip_path",
                                                          "clip_stroke_path"):
            finish(current, events)
            current = None
    return result


def finish(current, events):
    event = current["event"]
    event.paths = normalise(current["subs"])
    if event.kind != "clipstroke":
        events.append(event)


LINE = re.compile(r"^(Fill|EvenOddFill|Stroke|Clip|EvenOddClip) (.*?)(?: (fill|stroke)=(\d+),(\d+),(\d+).*)?$")


GLYPH = re.compile(r"^Glyph (\S+) (\S+) code=\S* name=.* unicode=(\S+) (mapped )?adv=")


def kw_pages(tool, path, pages, glyphs=None):
    if glyphs is None:
        glyphs = {}
    text = subprocess.run([tool, path] + ([pages] if pages else []), check=False, capture_output=True,
                          text=True, errors="replace").stdout
    result = {}
    events = None
    before_streams = False
    for line in text.splitlines():
        if line.startswith("page "):
            events = []
            result[int(line.split()[1])] = events
            glyphs[int(line.split()[1])] = []
            continue
        g = GLYPH.match(line)
        if g and events is not None:
            unicode = None if g.group(3) == "-" else int(g.group(3), 16)
            glyphs[max(glyphs)].append(Glyph(float(g.group(1)), float(g.group(2)), unicode, bool(g.group(4))))
            continue
        if line.startswith("StartPage"):
            before_streams = True
        elif line.startswith("SetDefaultCTM"):
            before_streams = False
        m = LINE.match(line)
        if not m or events is None:
            continue
        kind = {"Fill": "fill", "EvenOddFill": "eofill", "Stroke": "stroke", "Clip": "clip",
                "EvenOddClip": "eoclip"}[m.group(1)]
        pattern = line.endswith(" cs=Pattern")
        if pattern:
            kind = "patternfill"
        rgb = [float(m.group(i)) for i in (4, 5, 6)] if m.group(3) else None
        events.append(Event(kind, normalise(parse_path(m.group(2))), rgb, pattern))
        # The page's own clip to a crop box handed down by the page tree, which mutool does not trace.
        events[-1].page_clip = before_streams
    return result


def parse_path(text):
    subs = []
    tokens = text.split()
    i = 0
    while i < len(tokens):
        op = tokens[i]
        if op == "m":
            subs.append([[(float(tokens[i + 1]), float(tokens[i + 2]))], False])
            i += 3
        elif op == "l":
            subs[-1][0].append((float(tokens[i + 1]), float(tokens[i + 2])))
            i += 3
        elif op == "c":
            for k in range(3):
                subs[-1][0].append((float(tokens[i + 1 + 2 * k]), float(tokens[i + 2 + 2 * k])))
            i += 7
        elif op == "h":
            subs[-1][1] = True
            i += 1
        else:
            break
    return subs


def same_points(a, b):
    return len(a.paths) == len(b.paths) and all(
        len(p) == len(q) and all(close(u, v) for u, v in zip(p, q)) for p, q in zip(a.paths, b.paths))


def compare_page(number, ours, theirs, verbose):
    import difflib
    expected, unexpected = [], []
    matcher = difflib.SequenceMatcher(None, [e.key() for e in ours], [e.key() for e in theirs], autojunk=False)
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op == "equal":
            for a, b in zip(ours[i1:i2], theirs[j1:j2]):
                where = "page %d %s" % (number, a.kind)
                if not same_points(a, b):
                    (expected if b.context else unexpected).append(
                        "%s: points differ: %s against %s" % (where, a.paths[:2], b.paths[:2]))
                elif a.rgb and b.rgb and not a.pattern:
                    if any(abs(x - y) > COLOUR_TOLERANCE for x, y in zip(a.rgb, b.rgb)):
                        unexpected.append("%s: colour %s against %s" % (where, a.rgb, [round(v) for v in b.rgb]))
                elif a.kind in ("fill", "eofill", "stroke") and not b.exact_colour:
                    expected.append(where + ": colour of another space than gray or RGB")
            continue
        for a in ours[i1:i2]:
            reason = "pattern fill" if a.pattern else "crop-box clip" if a.page_clip else None
            if reason is None and any(b.context and b.kind == a.kind and same_points(a, b) for b in theirs):
                reason = "drawn inside a group"
            if a.kind == "clip" and any(b.kind == "patternfill" for b in theirs[j1:j2]):
                reason = None
            (expected if reason else unexpected).append(
                "page %d: only ours: %s %s" % (number, a.kind, reason or a.paths[:1]))
        for b in theirs[j1:j2]:
            reason = b.context or ("shading, image or pattern area" if b.shade_area else
                                   "Type 3 glyph procedure" if b.glyph_procedure else None)
            (expected if reason else unexpected).append(
                "page %d: only mutool: %s %s" % (number, b.kind, reason or b.paths[:1]))
    return expected, unexpected


def compare_glyphs(number, ours, theirs):
    """Aligns the two glyph sequences in order by position (a glyph missing on one side is passed over by
    looking ahead) and compares the Unicode values of aligned glyphs."""
    expected, unexpected = [], []
    i = j = 0
    window = 64
    while i < len(ours) or j < len(theirs):
        if i < len(ours) and j < len(theirs) and close((ours[i].x, ours[i].y), (theirs[j].x, theirs[j].y)):
            a, b = ours[i], theirs[j]
            if a.unicode != b.unicode:
                what = "page %d glyph at %.2f,%.2f: unicode %s against %s" % (
                    number, a.x, a.y, "-" if a.unicode is None else "%04X" % a.unicode,
                    "-" if b.unicode is None else "%04X" % b.unicode)
                (unexpected if a.mapped else expected).append(what)
            i += 1
            j += 1
            continue
        ahead_ours = next((k for k in range(i + 1, min(len(ours), i + window)) if j < len(theirs) and
                           close((ours[k].x, ours[k].y), (theirs[j].x, theirs[j].y))), None)
        ahead_theirs = next((k for k in range(j + 1, min(len(theirs), j + window)) if i < len(ours) and
                             close((ours[i].x, ours[i].y), (theirs[k].x, theirs[k].y))), None)
        if i < len(ours) and (j >= len(theirs) or ahead_ours is not None and
                              (ahead_theirs is None or ahead_ours - i <= ahead_theirs - j)):
            unexpected.append("page %d: glyph only ours at %.2f,%.2f" % (number, ours[i].x, ours[i].y))
            i += 1
        elif j < len(theirs) and (i >= len(ours) or ahead_theirs is not None):
            unexpected.append("page %d: glyph only mutool at %.2f,%.2f" % (number, theirs[j].x, theirs[j].y))
            j += 1
        else:
            unexpected.append("page %d: glyph at %.2f,%.2f against %.2f,%.2f" % (
                number, ours[i].x, ours[i].y, theirs[j].x, theirs[j].y))
            i += 1
            j += 1
    return expected, unexpected


def parse_args(argv, tool):
    """The file arguments, the tool (--kw=PATH, else tool) and --verbose."""
    for a in argv[1:]:
        if a.startswith("--kw="):
            tool = a[5:]
    return [a for a in argv[1:] if not a.startswith("--")], tool, "--verbose" in argv


def prepare_copy(tmp, script_text, args):
    """Runs a mutool script with args in tmp; answers the copy's path and the finished process."""
    script = os.path.join(tmp, "prepare.js")
    copy = os.path.join(tmp, "copy.pdf")
    with open(script, "w") as f:
        f.write(script_text)
    run = subprocess.run(["mutool", "run", script, args[0], copy] + args[1:], capture_output=True, text=True,
                         errors="replace")
    return copy, run


def main(argv):
    args, tool, verbose = parse_args(argv, "build/asan/tests/pdf/tools/kw_pdftrace")
    keep_xobjects = "--keep-xobjects" in argv
    if not args:
        print(__doc__)
        return 2
    pages = args[1] if len(args) > 1 else None
    if not os.path.exists(args[0]):
        print("skipped: no " + args[0])
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        copy, run = prepare_copy(tmp, PREPARE_JS, [args[0], "0" if keep_xobjects else "1"])
        prepared = run.stdout
        if run.returncode != 0:
            print("note: mutool could not write a copy; comparing the file as it is")
            copy = args[0]
        bounds = {}
        for line in prepared.splitlines():
            if line.startswith("bounds "):
                _, number, box = line.split(" ", 2)
                bounds[int(number)] = [float(v) for v in box.split(",")]
        their_glyphs, our_glyphs = {}, {}
        theirs = mutool_pages(copy, pages, bounds, their_glyphs)
        ours = kw_pages(tool, copy, pages, our_glyphs)
    return report(args[0], ours, theirs, verbose, 0, our_glyphs, their_glyphs)


def report(path, ours, theirs, verbose, expected_before=0, our_glyphs=None, their_glyphs=None):
    """Prints the differences of every page (events, and glyphs when given) and a summary line; answers the exit
    status."""
    our_glyphs = our_glyphs or {}
    their_glyphs = their_glyphs or {}
    total_expected, total_unexpected = expected_before, 0
    for number in sorted(set(theirs) | set(ours)):
        expected, unexpected = compare_page(number, ours.get(number, []), theirs.get(number, []), verbose)
        glyph_expected, glyph_unexpected = compare_glyphs(number, our_glyphs.get(number, []),
                                                          their_glyphs.get(number, []))
        expected += glyph_expected
        unexpected += glyph_unexpected
        total_expected += len(expected)
        total_unexpected += len(unexpected)
        for line in unexpected:
            print("DIFF " + line)
        if verbose:
            for line in expected:
                print("expected " + line)
    matched = sum(len(v) for v in ours.values())
    print("%s: %d events and %d glyphs of ours (%d of mutool), %d expected differences, %d unexpected" %
          (path, matched, sum(len(v) for v in our_glyphs.values()),
           sum(len(v) for v in their_glyphs.values()), total_expected, total_unexpected))
    return 0 if total_unexpected == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
