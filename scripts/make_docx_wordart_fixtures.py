#!/usr/bin/env python3
"""Writes tests/data/word/wordart.docx, a letter page (margins of an inch) of VML WordArt as Word stores it:

  "before", then a centred paragraph holding an in-line WordArt "WORD ART " (trailing blank) 300 x 60 points,
      Times New Roman bold, filled c00000 (a red), as a plain-text shape (type 136)
  a paragraph holding an in-line text box 200 x 80 points whose paragraph holds an in-line WordArt "N°01"
      120 x 40 points, italic, without a fill colour of its own but a v:fill coloured 0000ff (blue)
  a paragraph anchoring a floating WordArt of two lines "Two" and "Lines" 150 x 100 points, 4 inches from the
      page's left and 1 inch from its top, not filled, its outline 008000 (green); then "after"

Usage: make_docx_wordart_fixtures.py [OUTPUT]
"""
import os
import sys
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:w10="urn:schemas-microsoft-com:office:word"')

SHAPETYPE = ('<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
             'path="m@7,l@8,m@5,21600l@6,21600e"><v:path textpathok="t" o:connecttype="custom"/>'
             '<v:textpath on="t" fitshape="t"/><o:lock v:ext="edit" text="t" shapetype="t"/></v:shapetype>')


def paragraph(content, centred=False):
    props = '<w:pPr><w:jc w:val="center"/></w:pPr>' if centred else ''
    return f'<w:p>{props}{content}</w:p>'


def text(value):
    return f'<w:r><w:t xml:space="preserve">{value}</w:t></w:r>'


def word_art(shape_id, style, attrs, path_style, string, children=''):
    return (f'<w:r><w:pict>{SHAPETYPE if shape_id == 1 else ""}<v:shape id="_x0000_i{1024 + shape_id}" '
            f'type="#_x0000_t136" style="{style}" {attrs}>{children}'
            f'<v:textpath style="{path_style}" trim="t" fitpath="t" string="{string}"/></v:shape></w:pict></w:r>')


def document():
    red = word_art(1, 'width:300pt;height:60pt', 'fillcolor="#c00000" stroked="f"',
                   'font-family:&quot;Times New Roman&quot;;font-weight:bold;v-text-kern:t', 'WORD ART ')
    blue = word_art(2, 'width:120pt;height:40pt', 'stroked="f"',
                    'font-family:&quot;Times New Roman&quot;;font-size:16pt;font-style:italic', 'N\u00b001',
                    '<v:fill color="#0000ff"/>')
    box = ('<w:r><w:pict><v:shape id="_x0000_s2050" style="width:200pt;height:80pt" strokecolor="black">'
           '<v:textbox><w:txbxContent>' + paragraph(blue, centred=True) +
           '</w:txbxContent></v:textbox></v:shape></w:pict></w:r>')
    green = word_art(3, 'position:absolute;margin-left:4in;margin-top:1in;width:150pt;height:100pt;'
                     'mso-position-horizontal-relative:page;mso-position-vertical-relative:page;z-index:1',
                     'filled="f" strokecolor="#008000"', 'font-family:Arial', 'Two&#xA;Lines')
    body = (paragraph(text('before')) + paragraph(red, centred=True) + paragraph(box) +
            paragraph(green + text('anchor')) + paragraph(text('after')) +
            '<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:bottom="1440" w:left="1440" w:right="1440"/></w:sectPr>')
    return f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {NS}><w:body>{body}</w:body></w:document>'


def main(out):
    files = {
        '[Content_Types].xml':
            '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/'
            'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
            'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override '
            'PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.document.main+xml"/></Types>',
        '_rels/.rels':
            '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/'
            'package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/'
            'officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
        'word/document.xml': document(),
    }
    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in files.items():
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data.encode('utf-8'))


if __name__ == '__main__':
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'tests', 'data', 'word', 'wordart.docx'))
