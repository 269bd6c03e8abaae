#!/usr/bin/python3
"""Writes tests/data/readers/story_items.doc: a small document with a tab, a page break inside a paragraph,
a non-breaking hyphen and a field nested in another field's result. The DOCX is written by hand and turned
into the Word 97-2003 format by the office suite in headless mode; the output is committed."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def run(text):
    return f'<w:r><w:t xml:space="preserve">{text}</w:t></w:r>'


def fld(kind):
    return f'<w:r><w:fldChar w:fldCharType="{kind}"/></w:r>'


def instr(text):
    return f'<w:r><w:instrText xml:space="preserve">{text}</w:instrText></w:r>'


BODY = ''.join([
    '<w:p>' + run('Name') + '<w:r><w:tab/></w:r>' + run('Value') + '</w:p>',
    '<w:p>' + run('Before') + '<w:r><w:br w:type="page"/></w:r>' + run('After') + '</w:p>',
    '<w:p>' + run('one') + '<w:r><w:noBreakHyphen/></w:r>' + run('two') + '</w:p>',
    '<w:p>' + fld('begin') + instr(' HYPERLINK \\l "_Toc1" ') + fld('separate') + run('Entry ')
    + fld('begin') + instr(' PAGEREF _Toc1 \\h ') + fld('separate') + run('7') + fld('end')
    + fld('end') + run(' tail') + '</w:p>',
    '<w:p><w:bookmarkStart w:id="0" w:name="_Toc1"/>' + run('Target') + '<w:bookmarkEnd w:id="0"/></w:p>',
])

DOCUMENT = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>{BODY}</w:body></w:document>'
CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                 'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
                 'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
                 '"/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.'
                 'document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
        'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
        'relationships/officeDocument" Target="word/document.xml"/></Relationships>')


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'readers')
    with tempfile.TemporaryDirectory() as tmp:
        docx = os.path.join(tmp, 'story_items.docx')
        with zipfile.ZipFile(docx, 'w') as z:
            z.writestr('[Content_Types].xml', CONTENT_TYPES)
            z.writestr('_rels/.rels', RELS)
            z.writestr('word/document.xml', DOCUMENT)
        subprocess.run(['soffice', f'-env:UserInstallation=file://{tmp}/profile', '--headless', '--convert-to',
                        'doc:MS Word 97', '--outdir', tmp, docx], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, 'story_items.doc'), os.path.join(out, 'story_items.doc'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
