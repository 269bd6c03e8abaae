#!/usr/bin/env python3
"""Writes two forms into tests/data/pdf/viewer/.

tall-form.pdf: one letter-wide page 1600 points high, taller than the screen at any start zoom, its top
part a form in 12 pt Helvetica, low enough that three wheel steps over each field keep it in view: combo box
"Job" (rectangle 72 1276 272 1300) holding "UX Designer" of four options, list box "Langs" (300 1252 420
1300) of eight options, more than it shows, and multi-line text "Other" (72 960 272 1260) whose value
"Several\\r\\rOther\\rJobs" ends its lines with carriage returns. Grey
bars every 100 points down the page show where the view stands.

radio-no-parent.pdf: a radio group "Group1" whose /Kids are two buttons carrying /T, /FT and /Ff of their
own and no /Parent, both listed in the page's /Annots with appearances for their "on" and Off states:
"Choice1" (105 538 123 556, /V /Off) and "Choice2" (137 538 155 556, /V /Choice2)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_render_fixtures import write_pdf  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "pdf", "viewer")

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n%s\nendstream" % (len(data), extra, data)


def tall_form():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 font, 6 Job, 7 Langs, 8 Other.
    bars = b"".join(b"0.6 g 0 %d 612 6 re f\n" % y for y in range(0, 1600, 100))
    langs = b"".join(b"(%s) " % name for name in (b"C", b"Go", b"Rust", b"Java", b"Perl", b"Lua", b"Ada", b"Lisp"))
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R 7 0 R 8 0 R] "
        b"/DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 12 Tf 0 g) /NeedAppearances true >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 1600] /Contents 4 0 R /Annots [6 0 R 7 0 R 8 0 R] >>",
        stream(bars),
        FONT,
        b"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (Job) /P 3 0 R /F 4 /Rect [72 1276 272 1300] "
        b"/V (UX Designer) /Opt [(UX Designer) (Backend developer) (Tester) (Writer)] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Ch /T (Langs) /P 3 0 R /F 4 /Rect [300 1252 420 1300] "
        b"/V (C) /Opt [" + langs + b"] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (Other) /P 3 0 R /F 4 /Rect [72 960 272 1260] "
        b"/V (Several\\r\\rOther\\rJobs) >>",
    ]
    return write_pdf(bodies)


def radio_no_parent():
    # Objects: 1 catalog, 2 pages, 3 page, 4 contents, 5 Group1, 6 Choice2, 7 Choice1, 8-9 on and off
    # appearances.
    def button(on, value, rect):
        return (b"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /T (Group1) /P 3 0 R /F 4 /Rect [%s] "
                b"/V /%s /AS /%s /MK << /BC [0] /BG [1] >> /AP << /N << /%s 8 0 R /Off 9 0 R >> >> >>"
                % (rect, value, value, on))
    circle = (b"0 G 1 w 9 17 m 13.4 17 17 13.4 17 9 c 17 4.6 13.4 1 9 1 c 4.6 1 1 4.6 1 9 c 1 13.4 4.6 17 9 17 c S")
    dot = b"0 g 9 13 m 11.2 13 13 11.2 13 9 c 13 6.8 11.2 5 9 5 c 6.8 5 5 6.8 5 9 c 5 11.2 6.8 13 9 13 c f"
    bodies = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [7 0 R 6 0 R] >>",
        stream(b""),
        b"<< /FT /Btn /Ff 49152 /T (Group1) /Kids [6 0 R 7 0 R] /V /Choice2 >>",
        button(b"Choice2", b"Choice2", b"137 538 155 556"),
        button(b"Choice1", b"Off", b"105 538 123 556"),
        stream(circle + b" " + dot, b" /Type /XObject /Subtype /Form /BBox [0 0 18 18]"),
        stream(circle, b" /Type /XObject /Subtype /Form /BBox [0 0 18 18]"),
    ]
    return write_pdf(bodies)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else OUT
    os.makedirs(out_dir, exist_ok=True)
    for name, data in (("tall-form.pdf", tall_form()), ("radio-no-parent.pdf", radio_no_parent())):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
