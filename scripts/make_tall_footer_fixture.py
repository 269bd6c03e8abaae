#!/usr/bin/python3
"""Writes tests/data/word/mends/tall_footer_fields.docx: three pages ("Body 1" to "Body 3", page breaks between)
under a footer far taller than the page: three nested one-cell tables whose innermost cell holds 80 paragraphs
"Page {PAGE} of {NUMPAGES}". Letter pages, margins of 1440 twips, the footer 720 twips from the bottom edge.

Usage: make_tall_footer_fixture.py [OUTPUT_DIR]
"""
import os
import sys
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
FOOTER_LINES = 80
NESTING = 3


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def field(instruction):
    return ('<w:r><w:fldChar w:fldCharType="begin"/></w:r>'
            f'<w:r><w:instrText xml:space="preserve"> {instruction} </w:instrText></w:r>'
            '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>')


def table(width, content):
    return (f'<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid><w:gridCol w:w="{width}"/>'
            f'</w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w="{width}" w:type="dxa"/></w:tcPr>{content}'
            '</w:tc></w:tr></w:tbl><w:p/>')


def footer():
    lines = ''.join(f'<w:p>{run("Page ")}{field("PAGE")}{run(" of ")}{field("NUMPAGES")}</w:p>'
                    for _ in range(FOOTER_LINES))
    content = lines
    for level in range(NESTING):
        content = table(9000 - 300 * level, content)
    # A table's cell ends with a paragraph; the innermost one's are the lines themselves.
    return f'<?xml version="1.0" encoding="UTF-8"?><w:ftr {W}>{content}</w:ftr>'


def document():
    paragraphs = []
    for i in range(1, 4):
        page_break = '<w:r><w:br w:type="page"/></w:r>' if i < 3 else ''
        paragraphs.append(f'<w:p>{run(f"Body {i}")}{page_break}</w:p>')
    section = ('<w:sectPr><w:footerReference w:type="default" r:id="rF1"/><w:pgSz w:w="12240" w:h="15840"/>'
               '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" '
               'w:footer="720" w:gutter="0"/></w:sectPr>')
    return f'<?xml version="1.0" encoding="UTF-8"?><w:document {W}><w:body>{"".join(paragraphs)}{section}</w:body></w:document>'


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             '..', 'tests', 'data', 'word', 'mends')
    main_type = 'application/vnd.openxmlformats-officedocument.wordprocessingml'
    parts = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
            f'"/word/document.xml" ContentType="{main_type}.document.main+xml"/><Override PartName='
            f'"/word/footer1.xml" ContentType="{main_type}.footer+xml"/></Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
        'word/_rels/document.xml.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
            '2006/relationships"><Relationship Id="rF1" Type="http://schemas.openxmlformats.org/officeDocument/'
            '2006/relationships/footer" Target="footer1.xml"/></Relationships>',
        'word/document.xml': document(),
        'word/footer1.xml': footer(),
    }
    path = os.path.join(out, 'tall_footer_fields.docx')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text)
    print(path)


if __name__ == '__main__':
    main()
