#!/usr/bin/python3
"""Writes the right-to-left fixtures of tests/data/word/mends (plain zip and XML, no other package needed):

  complex_script_runs.docx  the document's default fonts Liberation Serif (Latin) and DejaVu Sans (complex
                      script), style Normal with a complex-script size of 16 points and no Latin size
                      (10 points); a right-to-left Persian paragraph "salam donya", a Latin paragraph at
                      10 points, a Hebrew run without the right-to-left mark that is bold (w:b) but not in
                      its complex script (w:bCs off), and a right-to-left run of Latin letters and digits
                      at 8 points, complex-script size 20 points
  rtl_footer_table.docx  odd and even footers, each a right-to-left (w:bidiVisual) table of two cells naming
                      no table style, under a default table style whose cells have margins of 108 twips:
                      the odd footer's cells are "10-28849" and the page number, the even footer's the page
                      number and "10-28849"; margins of 1440 twips, the two grid columns of 4680 twips fill
                      the text width; a first section of one page, then a section of two pages (a page
                      break), both naming the two footers

Usage: make_rtl_fixtures.py [OUTPUT_DIR]
"""
import os
import sys
import zipfile

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/'


def content_types(parts):
    overrides = ''.join(f'<Override PartName="/word/{name}" ContentType="application/vnd.openxmlformats-'
                        f'officedocument.wordprocessingml.{kind}+xml"/>' for name, kind in parts)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
            'wordprocessingml.document.main+xml"/>' + overrides + '</Types>')


def relationships(items):
    body = ''.join(f'<Relationship Id="{rid}" Type="{REL}{kind}" Target="{target}"/>' for rid, kind, target in items)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + body +
            '</Relationships>')


def package(path, document, styles, extra_parts=(), extra_rels=(), settings=None):
    parts = [('styles.xml', 'styles')] + [(name, kind) for name, kind, _ in extra_parts]
    rels = [('rIdStyles', 'styles', 'styles.xml')] + list(extra_rels)
    if settings is not None:
        parts.append(('settings.xml', 'settings'))
        rels.append(('rIdSettings', 'settings', 'settings.xml'))
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        def write(name, text):
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, text.encode('utf-8'))
        write('[Content_Types].xml', content_types(parts))
        write('_rels/.rels', relationships([('rId1', 'officeDocument', 'word/document.xml')]))
        write('word/_rels/document.xml.rels', relationships(rels))
        write('word/document.xml', f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}>'
                                   f'<w:body>{document}</w:body></w:document>')
        write('word/styles.xml', f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles {W}>'
                                 f'{styles}</w:styles>')
        if settings is not None:
            write('word/settings.xml', f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                                       f'<w:settings {W}>{settings}</w:settings>')
        for name, kind, text in extra_parts:
            write('word/' + name, text)


def section(extra=''):
    return ('<w:sectPr>' + extra + '<w:pgSz w:w="12240" w:h="15840"/>'
            '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" '
            'w:gutter="0"/></w:sectPr>')


def complex_script_runs(path):
    styles = ('<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif" '
              'w:cs="DejaVu Sans"/></w:rPr></w:rPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/>'
              '<w:rPr><w:szCs w:val="32"/></w:rPr></w:style>')
    body = ('<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:rPr><w:rtl/></w:rPr>'
            '<w:t>\u0633\u0644\u0627\u0645 \u062F\u0646\u06CC\u0627</w:t></w:r></w:p>'
            '<w:p><w:r><w:rPr><w:sz w:val="20"/></w:rPr><w:t>Latin words</w:t></w:r></w:p>'
            '<w:p><w:r><w:rPr><w:b/><w:bCs w:val="0"/></w:rPr><w:t>\u05E9\u05DC\u05D5\u05DD</w:t></w:r></w:p>'
            '<w:p><w:pPr><w:bidi/></w:pPr><w:r><w:rPr><w:rtl/><w:sz w:val="16"/><w:szCs w:val="40"/></w:rPr>'
            '<w:t>ABC 1394</w:t></w:r></w:p>' + section())
    package(path, body, styles)


def footer_table(cells):
    def cell(content):
        return (f'<w:tc><w:tcPr><w:tcW w:w="4680" w:type="dxa"/></w:tcPr><w:p><w:pPr><w:pStyle w:val="Footer"/>'
                f'</w:pPr>{content}</w:p></w:tc>')
    page = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText>'
            '</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
            '<w:r><w:fldChar w:fldCharType="end"/></w:r>')
    label = '<w:r><w:t>10-28849</w:t></w:r>'
    row = ''.join(cell(page if c == 'page' else label) for c in cells)
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {W}><w:tbl><w:tblPr><w:bidiVisual/>'
            '<w:tblW w:w="0" w:type="auto"/><w:tblLayout w:type="fixed"/></w:tblPr><w:tblGrid>'
            '<w:gridCol w:w="4680"/><w:gridCol w:w="4680"/></w:tblGrid>'
            f'<w:tr>{row}</w:tr></w:tbl><w:p><w:pPr><w:pStyle w:val="Footer"/></w:pPr></w:p></w:ftr>')


def rtl_footer_table(path):
    styles = ('<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/>'
              '</w:style>'
              '<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>'
              '<w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/>'
              '<w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/>'
              '</w:tblCellMar></w:tblPr></w:style>')
    refs = '<w:footerReference w:type="even" r:id="rIdEven"/><w:footerReference w:type="default" r:id="rIdOdd"/>'
    body = (f'<w:p><w:pPr>{section(refs)}</w:pPr><w:r><w:t>First section</w:t></w:r></w:p>'
            '<w:p><w:r><w:t>Second section</w:t></w:r></w:p>'
            '<w:p><w:r><w:br w:type="page"/><w:t>Its second page</w:t></w:r></w:p>' + section(refs))
    package(path, body, styles,
            extra_parts=[('footer1.xml', 'footer', footer_table(['page', 'label'])),
                         ('footer2.xml', 'footer', footer_table(['label', 'page']))],
            extra_rels=[('rIdEven', 'footer', 'footer1.xml'), ('rIdOdd', 'footer', 'footer2.xml')],
            settings='<w:evenAndOddHeaders/>')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..',
                                                             'tests', 'data', 'word', 'mends')
    os.makedirs(out, exist_ok=True)
    complex_script_runs(os.path.join(out, 'complex_script_runs.docx'))
    rtl_footer_table(os.path.join(out, 'rtl_footer_table.docx'))


if __name__ == '__main__':
    main()
