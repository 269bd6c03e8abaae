#!/usr/bin/env python3
"""Reference texts of flow-model documents, computed by an independent word processor.

Builds small DOCX documents with python3-docx, converts them to PDF with a headless office suite (installed on
demand) and stores pdftotext's text of each under tests/data/flow/, which the tests compare with.

  scripts/flow_oracle.py field_dates     # CREATEDATE pictures -> tests/data/flow/field_dates.txt
                                         # (picture TAB text, one a line; created 2006-01-08T15:04:05)
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "flow")

# The created date every field_dates document carries: a Sunday afternoon, so 12- and 24-hour clocks differ.
CREATED = datetime.datetime(2006, 1, 8, 15, 4, 5)
# One paragraph per picture. Hours and minutes appear only beside each other or an AM/PM marker: alone, the
# reference reads h as the 24-hour clock and mm as the month.
PICTURES = [
    "d", "dd", "ddd", "dddd", "M", "MM", "MMM", "MMMM", "yy", "yyyy", "s", "ss",
    "hh:mm AM/PM", "H:m", "HH:mm", "h:m:s am/pm",
    "h:mm AM/PM", "h:mm am/pm", "dd.MM.yyyy", "d MMMM yyyy", "dddd, d MMM yy",
    "HH:mm:ss", "'Day' d", "yyyy-MM-dd'T'HH:mm",
]


def ensure_tools():
    if shutil.which("soffice") is None:
        subprocess.run(["sudo", "apt-get", "install", "-y", "--no-install-recommends",
                        "libreoffice-writer-nogui"], check=True)
    if shutil.which("pdftotext") is None:
        sys.exit("pdftotext missing: run scripts/setup.sh")


def add_field(paragraph, instruction):
    """A complex field without a stored result, so a shown date was computed."""
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn

    def char(kind):
        run = OxmlElement("w:r")
        fld = OxmlElement("w:fldChar")
        fld.set(qn("w:fldCharType"), kind)
        run.append(fld)
        paragraph._p.append(run)

    char("begin")
    run = OxmlElement("w:r")
    instr = OxmlElement("w:instrText")
    instr.set(qn("xml:space"), "preserve")
    instr.text = " " + instruction + " "
    run.append(instr)
    paragraph._p.append(run)
    char("end")


def field_dates(work):
    import docx
    document = docx.Document()
    document.core_properties.created = CREATED
    for picture in PICTURES:
        paragraph = document.add_paragraph(picture + " = ")
        add_field(paragraph, 'CREATEDATE \\@ "%s"' % picture)
    path = os.path.join(work, "field_dates.docx")
    document.save(path)
    return path


def convert(docx_path, work, pictures):
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", work, docx_path],
                   check=True, stdout=subprocess.DEVNULL)
    pdf = os.path.splitext(docx_path)[0] + ".pdf"
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    # Narrow words lose their blanks in the extracted text, so the n-th "=" line is read as the n-th picture.
    results = [line.split("=", 1)[1].strip() for line in text.splitlines() if "=" in line]
    if len(results) != len(pictures):
        sys.exit("expected %d fields, found %d" % (len(pictures), len(results)))
    return "".join("%s\t%s\n" % pair for pair in zip(pictures, results))


BUILDERS = {"field_dates": field_dates}


def main():
    names = sys.argv[1:] or list(BUILDERS)
    ensure_tools()
    os.makedirs(DATA, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            text = convert(BUILDERS[name](work), work, PICTURES)
            with open(os.path.join(DATA, name + ".txt"), "w", encoding="utf-8") as out:
                out.write(text)
            print(name, "->", os.path.join(DATA, name + ".txt"))


if __name__ == "__main__":
    main()
