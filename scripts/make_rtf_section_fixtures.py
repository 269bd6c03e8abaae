#!/usr/bin/env python3
"""RTF documents of several sections, and the office suite's pages of them: make_rtf_section_fixtures.py.

  tests/data/word/rtf_sections.rtf   three sections written by the office suite from a python3-docx document:
                                     a title page with its own header and footer, even and odd headers and
                                     footers in each section, a landscape middle section. (The suite writes the
                                     section breaks of multi-column sections as none, so this one has columns
                                     only in the next file.)
  tests/data/word/rtf_columns.rtf    written here: facing pages and a title page, two equal columns, a landscape
                                     section of three columns, unequal columns, a continuous section.

For each, tests/data/word/refs/corpus/fixtures/NAME.ref holds "pages N", "time_ms T" and each page's text after
"--- page I" (pdftotext of the suite's PDF), as scripts/make_word_references.sh writes them; the WordCorpus
test and kwvRTFDocumentSections_test read them. The office suite is installed on demand.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORD = os.path.join(ROOT, "tests", "data", "word")
REFS = os.path.join(WORD, "refs", "corpus", "fixtures")
WORDS = "alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega river stone cloud".split()


def ensure_tools():
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    if shutil.which("soffice") is None:
        subprocess.run(sudo + ["apt-get", "install", "-y", "--no-install-recommends", "libreoffice-writer-nogui"],
                       check=True)
    if shutil.which("pdftotext") is None or shutil.which("pdfinfo") is None:
        sys.exit("pdftotext missing: run scripts/setup.sh")


def paragraph_text(index, count=40):
    return f"P{index} " + " ".join(WORDS[(index * 7 + k) % len(WORDS)] for k in range(count))


def office_docx(path):
    from docx import Document
    from docx.enum.section import WD_ORIENT, WD_SECTION
    from docx.oxml.ns import qn
    from docx.shared import Inches

    doc = Document()
    doc.settings.odd_and_even_pages_header_footer = True
    # One face for every script, so that the text's measure does not hang on font fallback.
    normal = doc.styles["Normal"]
    normal.font.name = "Arial"
    fonts = normal.element.get_or_add_rPr().get_or_add_rFonts()
    for script in ("w:eastAsia", "w:cs"):
        fonts.set(qn(script), "Arial")
    for i in range(60):
        doc.add_paragraph(paragraph_text(i))
    doc.add_section(WD_SECTION.NEW_PAGE)
    for i in range(60, 120):
        doc.add_paragraph(paragraph_text(i))
    doc.add_section(WD_SECTION.NEW_PAGE)
    for i in range(120, 150):
        doc.add_paragraph(paragraph_text(i))
    # Page setup and headers once every section exists: a new section copies the one before.
    first, landscape, last = doc.sections
    for section in doc.sections:
        section.orientation = WD_ORIENT.PORTRAIT
        section.page_width, section.page_height = Inches(8.5), Inches(11)
        for margin in ("left_margin", "right_margin", "top_margin", "bottom_margin"):
            setattr(section, margin, Inches(1))
    landscape.orientation = WD_ORIENT.LANDSCAPE
    landscape.page_width, landscape.page_height = Inches(11), Inches(8.5)
    first.different_first_page_header_footer = True
    first.first_page_header.paragraphs[0].text = "Title header"
    first.first_page_footer.paragraphs[0].text = "Title footer"
    for section, name in ((first, "one"), (landscape, "two"), (last, "three")):
        for part, text in ((section.header, "Odd header"), (section.even_page_header, "Even header"),
                           (section.footer, "Odd footer"), (section.even_page_footer, "Even footer")):
            part.is_linked_to_previous = False
            part.paragraphs[0].text = f"{text} {name}"
    doc.save(path)


def columns_rtf():
    def header_footer(name):
        return "".join("{\\%s\\pard\\plain\\f0\\fs20 %s %s\\par}" % (word, text, name)
                       for word, text in (("headerf", "First header"), ("headerl", "Even header"),
                                          ("headerr", "Odd header"), ("footerf", "First footer"),
                                          ("footerl", "Even footer"), ("footerr", "Odd footer")))

    def paragraphs(first, last):
        return "".join("\\pard\\plain\\f0\\fs22\\sa120 %s\\par\n" % paragraph_text(i) for i in range(first, last))

    return ("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\n"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\facingp\n"
            "\\sectd\\titlepg\\cols2\\colsx720\n" + header_footer("A") + "\n" + paragraphs(0, 90) +
            "\\sect\\sectd\\sbkpage\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\cols3\\colsx360\n" + header_footer("B") +
            "\n" + paragraphs(90, 170) +
            "\\sect\\sectd\\sbkpage\\cols2\\colno1\\colw3000\\colsr720\\colno2\\colw5640\n" + header_footer("C") +
            "\n" + paragraphs(170, 215) +
            "\\sect\\sectd\\sbknone\n" + header_footer("C") + "\n" + paragraphs(215, 250) + "}\n")


def write_reference(rtf, work):
    home = os.path.join(work, "home")
    start = time.monotonic()
    subprocess.run(["soffice", "--headless", "--norestore", "--convert-to", "pdf", "--outdir", work, rtf],
                   env=dict(os.environ, HOME=home), check=True, capture_output=True)
    elapsed = int((time.monotonic() - start) * 1000)
    pdf = os.path.join(work, os.path.splitext(os.path.basename(rtf))[0] + ".pdf")
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    pages = int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))
    lines = [f"pages {pages}", f"time_ms {elapsed}"]
    for page in range(1, pages + 1):
        text = subprocess.run(["pdftotext", "-enc", "UTF-8", "-f", str(page), "-l", str(page), pdf, "-"],
                              check=True, capture_output=True, text=True).stdout.replace("\f", "")
        lines.append(f"--- page {page}")
        lines.append(text.rstrip("\n"))
    os.makedirs(REFS, exist_ok=True)
    with open(os.path.join(REFS, os.path.basename(rtf) + ".ref"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main():
    ensure_tools()
    with tempfile.TemporaryDirectory() as work:
        docx = os.path.join(work, "rtf_sections.docx")
        office_docx(docx)
        subprocess.run(["soffice", "--headless", "--norestore", "--convert-to", "rtf", "--outdir", WORD, docx],
                       env=dict(os.environ, HOME=os.path.join(work, "home")), check=True, capture_output=True)
        with open(os.path.join(WORD, "rtf_columns.rtf"), "w", encoding="ascii", newline="\r\n") as out:
            out.write(columns_rtf())
        for name in ("rtf_sections.rtf", "rtf_columns.rtf"):
            write_reference(os.path.join(WORD, name), work)


if __name__ == "__main__":
    main()
