#!/usr/bin/python3
"""Writes tests/data/readers/lists.doc and lists.expected: numbered and bulleted lists (decimal, letters,
roman numerals, multi-level "1.a)" and "1.1.1." labels, a start value, a restarted list). The DOCX is
written by hand and turned into the Word 97-2003 format by the office suite in headless mode; the labels
the DOCX numbering gives are written one per line to lists.expected. Both outputs are committed."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'


def level(ilvl, fmt, text, start=1):
    indent = 360 * (ilvl + 1)
    return (f'<w:lvl w:ilvl="{ilvl}"><w:start w:val="{start}"/><w:numFmt w:val="{fmt}"/>'
            f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>'
            f'<w:pPr><w:ind w:left="{indent + 360}" w:hanging="360"/></w:pPr></w:lvl>')


def abstract(aid, levels):
    return f'<w:abstractNum w:abstractNumId="{aid}">' + ''.join(levels) + '</w:abstractNum>'


ABSTRACTS = [
    abstract(0, [level(0, 'decimal', '%1.'), level(1, 'lowerLetter', '%1.%2)'), level(2, 'lowerRoman', '%3.')]),
    abstract(1, [level(0, 'decimal', '%1.'), level(1, 'decimal', '%1.%2.'), level(2, 'decimal', '%1.%2.%3.')]),
    abstract(2, [level(0, 'upperRoman', '%1.')]),
    abstract(3, [level(0, 'upperLetter', '%1)', start=3)]),
    abstract(4, [level(0, 'bullet', '\u2022')]),
]
NUMS = ['<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>',
        '<w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>',
        '<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>',
        '<w:num w:numId="4"><w:abstractNumId w:val="3"/></w:num>',
        '<w:num w:numId="5"><w:abstractNumId w:val="4"/></w:num>',
        '<w:num w:numId="6"><w:abstractNumId w:val="1"/>'
        '<w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>']

# (numId, level, text, label)
ITEMS = [
    (1, 0, 'Apples', '1.'), (1, 1, 'Green', '1.a)'), (1, 1, 'Red', '1.b)'), (1, 2, 'Small', 'i.'),
    (1, 0, 'Pears', '2.'), (1, 1, 'Ripe', '2.a)'),
    (2, 0, 'Chapter', '1.'), (2, 1, 'Section', '1.1.'), (2, 2, 'Clause', '1.1.1.'), (2, 2, 'Clause', '1.1.2.'),
    (2, 1, 'Section', '1.2.'), (2, 0, 'Chapter', '2.'),
    (3, 0, 'First', 'I.'), (3, 0, 'Second', 'II.'), (3, 0, 'Third', 'III.'),
    (4, 0, 'Gamma', 'C)'), (4, 0, 'Delta', 'D)'),
    # The office suite writes the bullet as the Symbol font's character.
    (5, 0, 'Bullet one', '\uf0b7'), (5, 0, 'Bullet two', '\uf0b7'),
    (6, 0, 'Again', '1.'), (6, 1, 'Again', '1.1.'),
]


def paragraph(num, ilvl, text):
    return (f'<w:p><w:pPr><w:numPr><w:ilvl w:val="{ilvl}"/><w:numId w:val="{num}"/></w:numPr></w:pPr>'
            f'<w:r><w:t>{text}</w:t></w:r></w:p>')


BODY = '<w:p><w:r><w:t>Lists</w:t></w:r></w:p>' + ''.join(paragraph(n, l, t) for n, l, t, _ in ITEMS)
DOCUMENT = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>{BODY}</w:body></w:document>'
NUMBERING = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering {W}>'
             + ''.join(ABSTRACTS) + ''.join(NUMS) + '</w:numbering>')
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                 'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
                 '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                 'document.main+xml"/><Override PartName="/word/numbering.xml" ContentType="application/'
                 'vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="word/document.xml"/></Relationships>')
DOCUMENT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                 f'package/2006/relationships"><Relationship Id="rId1" Type="{R}/numbering" '
                 'Target="numbering.xml"/></Relationships>')


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'readers')
    with tempfile.TemporaryDirectory() as tmp:
        docx = os.path.join(tmp, 'lists.docx')
        with zipfile.ZipFile(docx, 'w') as z:
            z.writestr('[Content_Types].xml', CONTENT_TYPES)
            z.writestr('_rels/.rels', RELS)
            z.writestr('word/document.xml', DOCUMENT)
            z.writestr('word/numbering.xml', NUMBERING)
            z.writestr('word/_rels/document.xml.rels', DOCUMENT_RELS)
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/profile', '--headless', '--convert-to',
                        'doc:MS Word 97', '--outdir', tmp, docx], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, 'lists.doc'), os.path.join(out, 'lists.doc'))
    with open(os.path.join(out, 'lists.expected'), 'w', encoding='utf-8') as f:
        for _, _, text, label in ITEMS:
            f.write(f'{label} {text}\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
