#!/usr/bin/env python3
"""Writes the word fixtures of the RTF save tests (tests/readers/kwvRTFDocumentSave_test.cpp) into
tests/data/word/mends/ (run on demand; the results are committed):

borders_double_dotted.doc, made by the office suite from RTF: a paragraph with a double top border and a
dotted red bottom border, and a one-cell table whose cell has a double top and a dotted bottom side.

nested_tables.docx, written here: a page colour FFFFCC the settings show; a paragraph with a single top, a
double left, a dotted red bottom and a single right border; a paragraph with a yellow highlighted run and a
plain one; a table whose first cell holds a table filled 000066 with a thick bottom border and white text,
whose cell holds a third table.

table_first.docx, written here: a landscape Letter page whose first page holds only rows of a 60-row table,
then a paragraph.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data", "word", "mends")

BORDERS_RTF = r"""{\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}{\colortbl;\red0\green0\blue0;\red255\green0\blue0;}
\pard\brdrt\brdrdb\brdrw15\brsp40\brdrb\brdrdot\brdrw20\brdrcf2\brsp40 Double above, dotted below.\par
\pard After.\par
\trowd\clbrdrt\brdrdb\brdrw15\clbrdrb\brdrdot\brdrw15\clbrdrl\brdrs\brdrw15\clbrdrr\brdrs\brdrw15\cellx4000
\pard\intbl Cell\cell\row
\pard End.\par}
"""

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def paragraph(text, run_properties="", paragraph_properties=""):
    return (f"<w:p><w:pPr>{paragraph_properties}</w:pPr><w:r><w:rPr>{run_properties}</w:rPr>"
            f'<w:t xml:space="preserve">{text}</w:t></w:r></w:p>')


def table(width, cell, cell_properties=""):
    return (f'<w:tbl><w:tblPr><w:tblW w:w="{width}" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="{width}"/>'
            f'</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/>{cell_properties}</w:tcPr>'
            f"{cell}</w:tc></w:tr></w:tbl>")


def write_docx(path, document, settings=""):
    parts = {
        "[Content_Types].xml":
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
            '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
            'document.main+xml"/><Override PartName="/word/settings.xml" ContentType="application/vnd.'
            'openxmlformats-officedocument.wordprocessingml.settings+xml"/></Types>',
        "_rels/.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
        "word/_rels/document.xml.rels":
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/settings" Target="settings.xml"/></Relationships>',
        "word/settings.xml": f'<?xml version="1.0" encoding="UTF-8"?><w:settings {W}>{settings}</w:settings>',
        "word/document.xml": f'<?xml version="1.0" encoding="UTF-8"?><w:document {W}>{document}</w:document>',
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            package.writestr(info, text, zipfile.ZIP_DEFLATED)


def table_first_docx(path):
    rows = "".join('<w:tr><w:tc><w:tcPr><w:tcW w:w="9000" w:type="dxa"/></w:tcPr>%s</w:tc></w:tr>'
                   % paragraph("Row %d" % i) for i in range(60))
    grid = '<w:tblPr><w:tblW w:w="9000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="9000"/></w:tblGrid>'
    body = (f"<w:tbl>{grid}{rows}</w:tbl>" + paragraph("After") +
            '<w:sectPr><w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/><w:pgMar w:top="720" w:right="720" '
            'w:bottom="720" w:left="720" w:header="360" w:footer="360" w:gutter="0"/></w:sectPr>')
    write_docx(path, f"<w:body>{body}</w:body>")


def nested_docx(path):
    deep = table(1500, paragraph("Deep"))
    inner = table(3000, paragraph("Title", '<w:b/><w:color w:val="FFFFFF"/>') + deep + paragraph(""),
                  '<w:tcBorders><w:bottom w:val="thick" w:sz="24" w:space="0" w:color="000000"/></w:tcBorders>'
                  '<w:shd w:val="clear" w:color="auto" w:fill="000066"/>')
    outer = ('<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="4000"/>'
             '<w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="4000" w:type="dxa"/></w:tcPr>'
             + inner + paragraph("") + '</w:tc><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/></w:tcPr>'
             + paragraph("Beside") + "</w:tc></w:tr></w:tbl>")
    borders = ('<w:pBdr><w:top w:val="single" w:sz="4" w:space="1" w:color="auto"/>'
               '<w:left w:val="double" w:sz="4" w:space="4" w:color="auto"/>'
               '<w:bottom w:val="dotted" w:sz="8" w:space="1" w:color="FF0000"/>'
               '<w:right w:val="single" w:sz="4" w:space="4" w:color="auto"/></w:pBdr>')
    highlighted = ('<w:p><w:r><w:rPr><w:highlight w:val="yellow"/></w:rPr><w:t xml:space="preserve">Marked</w:t>'
                   '</w:r><w:r><w:t xml:space="preserve"> plain</w:t></w:r></w:p>')
    body = (paragraph("Bordered", "", borders) + highlighted + outer + paragraph("After") +
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" '
            'w:left="1440" w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')
    write_docx(path, f'<w:background w:color="FFFFCC"/><w:body>{body}</w:body>', "<w:displayBackgroundShape/>")


def main():
    work = tempfile.mkdtemp()
    try:
        source = os.path.join(work, "borders_double_dotted.rtf")
        with open(source, "w") as out:
            out.write(BORDERS_RTF)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{work}/profile", "--headless", "--convert-to",
                        "doc:MS Word 97", "--outdir", work, source], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(work, "borders_double_dotted.doc"), DATA)
    finally:
        shutil.rmtree(work)
    nested_docx(os.path.join(DATA, "nested_tables.docx"))
    table_first_docx(os.path.join(DATA, "table_first.docx"))


if __name__ == "__main__":
    sys.exit(main())
