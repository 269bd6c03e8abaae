#!/usr/bin/python3
"""Writes the drawing-anchor fixtures of tests/data/word/anchors (committed), raw WordprocessingML in a zip:

  inline_vml_canvas.docx  a letter page: "Before the canvas", then a paragraph "Canvas: " + a VML drawing canvas
                          in the line (a v:group without position:absolute, 126 x 99 pt, coordsize 2520 x 1980)
                          holding a grey background rectangle and a text box "Boxed text" at (360, 270) of
                          1800 x 900 units (90 x 45 pt at 18 x 13.5 pt) outlined in red, + " after"; then a 2 x 2
                          table "Cell A1" .. "Cell B2" and "After the table"
  floating_boxes.docx     a letter page of 14 numbered paragraphs; a VML text box "Para box" in paragraph 3,
                          2 in right of the column and 0.25 in below the paragraph's top (position:absolute
                          with no reference, which is column and paragraph), 1.5 x 0.5 in, wrapped square; a
                          DrawingML text box "Margin box" in paragraph 6, 1 in from the left margin and
                          3 in below the top margin, 2 x 0.5 in, wrapped top and bottom; a DrawingML text box
                          "Page box" in paragraph 9 at 5.5 x 9 in from the page's corner, 2 x 0.5 in, no wrap

  freeform_canvas.docx    a letter page: "Before the shapes", then a paragraph "Logo: " + a drawing canvas in the line
                          (wpc, 1 x 1 in, in mc:AlternateContent with a VML group as the fallback) holding a
                          freeform triangle filled green (00A050) with its point at the top middle (custom
                          geometry, path 100 x 100, no outline) + " after"; then a paragraph "Group: " + a VML
                          group in the line (1 x 0.5 in, coordsize 1000 x 500) holding a VML freeform triangle
                          filled blue (2040C0) with its point at the bottom middle (path "m0,0l1000,0,500,500xe");
                          then "After the shapes" with a freeform alone anchored to it (no wrap, 0.5 in square,
                          2 in right of the column and 0.25 in below the paragraph's top): a diamond filled red
                          (E02020), the corners at the middles of its box's sides

Usage: make_docx_anchor_fixtures.py [OUTPUT_DIR]
"""
import os
import sys
import zipfile

NS = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '

      'xmlns:w10="urn:schemas-microsoft-com:office:word" '
      'xmlns:o="urn:schemas-microsoft-com:office:office" '
      'xmlns:v="urn:schemas-microsoft-com:vml"')

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '</Types>')

RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    'officeDocument" Target="word/document.xml"/></Relationships>')

SECTION = ('<w:sectPr><w:pgSz w:w="12240" w:h="15840"/>'
           '<w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" '
           'w:gutter="0"/></w:sectPr>')

# The drawing canvas and alternate content, declared only where used so the older fixtures keep their bytes.
CANVAS_NS = ('xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas" '
             'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"')

FONT = '<w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial"/><w:sz w:val="22"/></w:rPr>'


# The text-box shape type as Word writes it before its first use.
SHAPETYPE_202 = ('<v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" path="m,l,21600r21600,l21600,xe">'
                 '<v:stroke joinstyle="miter"/><v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>')


def run(text):
    return f'<w:r>{FONT}<w:t xml:space="preserve">{text}</w:t></w:r>'


def paragraph(*content):
    return '<w:p><w:pPr><w:spacing w:before="0" w:after="0"/></w:pPr>' + ''.join(content) + '</w:p>'


def box_content(text):
    return f'<w:txbxContent>{paragraph(run(text))}</w:txbxContent>'


def write(path, body, ns=NS):
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {ns}><w:body>{body}'
                f'{SECTION}</w:body></w:document>')
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, data in (('[Content_Types].xml', CONTENT_TYPES), ('_rels/.rels', RELS),
                           ('word/document.xml', document)):
            # A fixed date keeps the bytes the same from run to run.
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)


def inline_vml_canvas(path):
    canvas = (f'<w:r><w:pict>{SHAPETYPE_202}<v:group id="Canvas 1" o:spid="_x0000_s1025" editas="canvas" '
              'style="width:126pt;height:99pt;mso-position-horizontal-relative:char;'
              'mso-position-vertical-relative:line" coordsize="2520,1980">'
              '<v:shape id="_x0000_s1026" type="#_x0000_t75" style="position:absolute;width:2520;height:1980" '
              'filled="t" fillcolor="#e0e0e0" stroked="f"/>'
              '<v:shape id="Text Box 2" o:spid="_x0000_s1027" type="#_x0000_t202" '
              'style="position:absolute;left:360;top:270;width:1800;height:900" strokecolor="red">'
              f'<v:textbox>{box_content("Boxed text")}</v:textbox></v:shape>'
              '</v:group></w:pict></w:r>')
    cell = lambda text: f'<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>{paragraph(run(text))}</w:tc>'
    borders = ''.join(f'<w:{side} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                      for side in ('top', 'left', 'bottom', 'right', 'insideH', 'insideV'))
    table = (f'<w:tbl><w:tblPr><w:tblW w:w="6000" w:type="dxa"/><w:tblBorders>{borders}</w:tblBorders></w:tblPr>'
             '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>'
             f'<w:tr>{cell("Cell A1")}{cell("Cell B1")}</w:tr><w:tr>{cell("Cell A2")}{cell("Cell B2")}</w:tr>'
             '</w:tbl>')
    write(path, paragraph(run('Before the canvas')) + paragraph(run('Canvas: '), canvas, run(' after')) + table +
          paragraph(run('After the table')))


def anchored_box(text, shape_id, h_from, x_emu, v_from, y_emu, wrap):
    return ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" simplePos="0" '
            'relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1">'
            '<wp:simplePos x="0" y="0"/>'
            f'<wp:positionH relativeFrom="{h_from}"><wp:posOffset>{x_emu}</wp:posOffset></wp:positionH>'
            f'<wp:positionV relativeFrom="{v_from}"><wp:posOffset>{y_emu}</wp:posOffset></wp:positionV>'
            f'<wp:extent cx="1828800" cy="457200"/><wp:effectExtent l="0" t="0" r="0" b="0"/>{wrap}'
            f'<wp:docPr id="{shape_id}" name="{text}"/>'
            '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
            '<wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/>'
            '<a:ext cx="1828800" cy="457200"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom>'
            '<a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill>'
            '<a:ln w="9525"><a:solidFill><a:srgbClr val="000000"/></a:solidFill></a:ln></wps:spPr>'
            f'<wps:txbx>{box_content(text)}</wps:txbx>'
            '<wps:bodyPr lIns="91440" tIns="45720" rIns="91440" bIns="45720"/></wps:wsp>'
            '</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')


def floating_boxes(path):
    vml = (f'<w:r><w:pict>{SHAPETYPE_202}<v:shape id="Text Box 3" o:spid="_x0000_s1030" type="#_x0000_t202" '
           'style="position:absolute;margin-left:144pt;margin-top:18pt;width:108pt;height:36pt;z-index:1" '
           f'strokecolor="black"><v:textbox>{box_content("Para box")}</v:textbox>'
           '<w10:wrap type="square"/></v:shape></w:pict></w:r>')
    margin = anchored_box('Margin box', 1, 'margin', 914400, 'margin', 2743200, '<wp:wrapTopAndBottom/>')
    page = anchored_box('Page box', 2, 'page', 5029200, 'page', 8229600, '<wp:wrapNone/>')
    text = ('Paragraph {} of the page, long enough to run over two lines at eleven points in a column six and a '
            'half inches wide, so that boxes have text to stand beside.')
    body = ''
    for n in range(1, 15):
        extra = vml if n == 3 else margin if n == 6 else page if n == 9 else ''
        body += paragraph(run(text.format(n)), extra)
    write(path, body)


def freeform_canvas(path):
    triangle = ('<a:custGeom><a:avLst/><a:gdLst/><a:ahLst/><a:cxnLst/><a:rect l="0" t="0" r="r" b="b"/><a:pathLst>'
                '<a:path w="100" h="100"><a:moveTo><a:pt x="50" y="0"/></a:moveTo><a:lnTo><a:pt x="100" y="100"/>'
                '</a:lnTo><a:lnTo><a:pt x="0" y="100"/></a:lnTo><a:close/></a:path></a:pathLst></a:custGeom>')
    choice = ('<mc:Choice Requires="wpc"><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">'
              '<wp:extent cx="914400" cy="914400"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
              '<wp:docPr id="1" name="Canvas 1"/><a:graphic><a:graphicData '
              'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"><wpc:wpc><wpc:bg><a:noFill/>'
              '</wpc:bg><wpc:whole/><wps:wsp><wps:cNvPr id="2" name="Freeform 2"/><wps:cNvSpPr/><wps:spPr>'
              f'<a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>{triangle}'
              '<a:solidFill><a:srgbClr val="00A050"/></a:solidFill><a:ln><a:noFill/></a:ln></wps:spPr><wps:bodyPr/>'
              '</wps:wsp></wpc:wpc></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice>')
    fallback = ('<mc:Fallback><w:pict><v:group id="Canvas 1" editas="canvas" style="width:1in;height:1in" '
                'coordsize="914400,914400"><v:shape id="Freeform 2" style="position:absolute;width:914400;'
                'height:914400" coordsize="100,100" path="m50,l100,100,,100xe" fillcolor="#00a050" stroked="f"/>'
                '</v:group></w:pict></mc:Fallback>')
    canvas = f'<w:r><mc:AlternateContent>{choice}{fallback}</mc:AlternateContent></w:r>'
    group = ('<w:r><w:pict><v:group id="Group 3" style="width:1in;height:.5in" coordsize="1000,500">'
             '<v:shape id="Freeform 4" style="position:absolute;width:1000;height:500" coordsize="1000,500" '
             'path="m0,0l1000,0,500,500xe" fillcolor="#2040c0" stroked="f"/></v:group></w:pict></w:r>')
    diamond = ('<w:r><w:drawing><wp:anchor distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="3" '
               'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
               '<wp:positionH relativeFrom="column"><wp:posOffset>1828800</wp:posOffset></wp:positionH>'
               '<wp:positionV relativeFrom="paragraph"><wp:posOffset>228600</wp:posOffset></wp:positionV>'
               '<wp:extent cx="457200" cy="457200"/><wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapNone/>'
               '<wp:docPr id="5" name="Freeform 5"/><a:graphic><a:graphicData '
               'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr/>'
               '<wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="457200" cy="457200"/></a:xfrm><a:custGeom>'
               '<a:pathLst><a:path w="2" h="2"><a:moveTo><a:pt x="1" y="0"/></a:moveTo><a:lnTo><a:pt x="2" y="1"/>'
               '</a:lnTo><a:lnTo><a:pt x="1" y="2"/></a:lnTo><a:lnTo><a:pt x="0" y="1"/></a:lnTo><a:close/></a:path>'
               '</a:pathLst></a:custGeom><a:solidFill><a:srgbClr val="E02020"/></a:solidFill><a:ln><a:noFill/></a:ln>'
               '</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>')
    write(path, paragraph(run('Before the shapes')) + paragraph(run('Logo: '), canvas, run(' after')) +
          paragraph(run('Group: '), group) + paragraph(run('After the shapes'), diamond), NS + ' ' + CANVAS_NS)


def main(out):
    os.makedirs(out, exist_ok=True)
    inline_vml_canvas(os.path.join(out, 'inline_vml_canvas.docx'))
    floating_boxes(os.path.join(out, 'floating_boxes.docx'))
    freeform_canvas(os.path.join(out, 'freeform_canvas.docx'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'word', 'anchors'))
