#!/usr/bin/env python3
"""Compares kw_annottrace with mutool trace of a copy of a PDF whose pages have no content, so that mutool
draws only the annotations.

usage: compare_annot_trace.py FILE [--kw=PATH] [--verbose]

Both traces are reduced to their fills, strokes and clips in page space and aligned as compare_trace.py
does, with its tolerances and its list of expected differences. In addition, mutool's clip of each
appearance to its box on the annotation's rectangle is expected (Display leaves clipping to the device),
and annotations without an appearance dictionary are left out of the copy (mutool would make an
appearance for them, Display draws nothing). Text is not compared.
Exit status 0 when only expected differences remain, 77 when FILE does not exist.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_trace  # noqa: E402

# Writes the copy with every page's content removed and only the annotations that have an appearance
# dictionary (mutool would make one for the others); prints each page's bounds and the rectangle of each
# annotation kept, relative to the lower-left corner of the page's own box.
PREPARE_JS = """var doc = new PDFDocument(scriptArgs[0]);
for (var i = 0; i < doc.countPages(); ++i) {
  var page = doc.findPage(i);
  page.delete("Contents");
  var box = page.get("CropBox");
  if (!box || !box.isArray()) box = page.get("MediaBox");
  var x0 = box && box.isArray() ? Math.min(box.get(0), box.get(2)) : 0;
  var y0 = box && box.isArray() ? Math.min(box.get(1), box.get(3)) : 0;
  var annots = page.get("Annots");
  if (annots && annots.isArray()) {
    var kept = doc.newArray();
    for (var j = 0; j < annots.length; ++j) {
      var annot = annots.get(j);
      var ap = annot.get("AP");
      if (!ap || !ap.isDictionary()) continue;
      kept.push(annot);
      var r = annot.get("Rect");
      if (r && r.isArray())
        print("rect " + (i + 1) + " " + (Math.min(r.get(0), r.get(2)) - x0) + " " + (Math.min(r.get(1), r.get(3)) - y0) +
              " " + (Math.max(r.get(0), r.get(2)) - x0) + " " + (Math.max(r.get(1), r.get(3)) - y0));
    }
    page.put("Annots", kept);
  }
  print("bounds " + (i + 1) + " " + doc.loadPage(i).bound());
}
doc.save(scriptArgs[1], "");
"""


def is_box_clip(event, rects):
    """mutool clips each appearance to its box placed on the annotation's rectangle; Display leaves clipping
    to the device."""
    if event.kind not in ("clip", "patternfill") or len(event.paths) != 1 or len(event.paths[0]) != 4:
        return False
    xs = [p[0] for p in event.paths[0]]
    ys = [p[1] for p in event.paths[0]]
    box = (min(xs), min(ys), max(xs), max(ys))
    return any(all(abs(a - b) <= 0.01 for a, b in zip(box, r)) for r in rects)


def main(argv):
    args, tool, verbose = compare_trace.parse_args(argv, "build/asan/tests/pdf/tools/kw_annottrace")
    if not args:
        print(__doc__)
        return 2
    if not os.path.exists(args[0]):
        print("skipped: no " + args[0])
        return 77
    with tempfile.TemporaryDirectory() as tmp:
        copy, run = compare_trace.prepare_copy(tmp, PREPARE_JS, [args[0]])
        if run.returncode != 0:
            print("mutool could not write a copy: " + run.stderr.strip())
            return 1
        bounds = {}
        rects = {}
        for line in run.stdout.splitlines():
            if line.startswith("rect "):
                values = line.split()
                rects.setdefault(int(values[1]), []).append([float(v) for v in values[2:6]])
            if line.startswith("bounds "):
                _, number, box = line.split(" ", 2)
                bounds[int(number)] = [float(v) for v in box.split(",")]
        theirs = compare_trace.mutool_pages(copy, None, bounds)
        ours = compare_trace.kw_pages(tool, copy, None)
    # Appearances run nested, without the page's own start, so nothing of ours is the page's crop clip.
    for events in ours.values():
        for event in events:
            event.page_clip = False
    box_clips = 0
    for number, events in theirs.items():
        kept = [e for e in events if not is_box_clip(e, rects.get(number, []))]
        box_clips += len(events) - len(kept)
        theirs[number] = kept
    return compare_trace.report(args[0], ours, theirs, verbose, box_clips)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
