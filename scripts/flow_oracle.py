#!/usr/bin/env python3
"""Reference texts of flow-model documents, computed by an independent word processor.

Builds small DOCX documents with python3-docx, converts them to PDF with a headless office suite (installed on
demand) and stores pdftotext's text of each under tests/data/flow/, which the tests compare with.

  scripts/flow_oracle.py field_dates     # CREATEDATE pictures -> tests/data/flow/field_dates.txt
                                         # (picture TAB text, one a line; created 2006-01-08T15:04:05)
  scripts/flow_oracle.py layout_lines    # the cases of tests/data/flow/layout_cases.txt -> layout_lines.txt
                                         # ("case NAME", then "TOP WORD" for every line: the top of its
                                         # text in pixels of the page, its first word)
  scripts/flow_oracle.py pagination_pages  # the cases of tests/data/flow/pagination_cases.txt -> pagination_pages.txt
                                         # ("case NAME", "pages N", then for every page
                                         # "page K|HEADER|FOOTER|FIRST|LAST|COUNT": header and footer text,
                                         # the body's top-left and bottom-right lines and its line count)
  scripts/flow_oracle.py table_rows     # the cases of tests/data/flow/table_cases.txt -> table_rows.txt
                                         # ("case NAME", "pages N", then "TOP WORD" for every line, TOP
                                         # in pixels from the top of the first page, pages stacked)
  scripts/flow_oracle.py layout_timing  # seconds the reference takes to convert the document of
                                         # bench/flow_layout_bench.cpp, its start-up (an empty document)
                                         # subtracted -> layout_timing.txt ("pages N", "seconds S")
  scripts/flow_oracle.py style_resolution
                                         # style layers -> tests/data/flow/style_resolution.txt
                                         # (word TAB centred|left TAB bold|regular, one a line)
  scripts/flow_oracle.py list_numbering  # list labels -> tests/data/flow/list_numbering.txt
                                         # (word TAB label, one a line)
  scripts/flow_oracle.py floating_wrap   # paragraphs beside a square-wrapped floating picture ->
                                         # floating_wrap.txt ("case NAME", "picture ALIGN OFFSET W H DIST",
                                         # "para TEXT" for each paragraph, "pages N", then "word TOP LEFT
                                         # RIGHT BOTTOM" for every word of the first page, in pixels)
"""
import datetime
import html
import json
import os
import re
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


def convert(docx_paths, work):
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", work] + list(docx_paths),
                   check=True, stdout=subprocess.DEVNULL)
    return [os.path.splitext(path)[0] + ".pdf" for path in docx_paths]


def field_dates_text(work):
    pdf = convert([field_dates(work)], work)[0]
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    # Narrow words lose their blanks in the extracted text, so the n-th "=" line is read as the n-th picture.
    results = [line.split("=", 1)[1].strip() for line in text.splitlines() if "=" in line]
    if len(results) != len(PICTURES):
        sys.exit("expected %d fields, found %d" % (len(PICTURES), len(results)))
    return "".join("%s\t%s\n" % pair for pair in zip(PICTURES, results))


# ---------------------------------------------------------------------------------------------------------
# Style resolution

# Words of style_resolution, each alone in its line: the paragraph (or table cell) it stands for.
STYLE_WORDS = ["heading", "headingitalic", "child", "normal", "stressed", "header", "body"]


def add_table_style(document):
    """A table style whose first row is centred and bold (python-docx makes no table styles)."""
    from docx.oxml import parse_xml
    xml = (
        '<w:style xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
        'w:type="table" w:styleId="HeaderGrid"><w:name w:val="Header Grid"/>'
        '<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/><w:bottom w:val="single" w:sz="4"/>'
        '</w:tblBorders></w:tblPr>'
        '<w:tblStylePr w:type="firstRow"><w:pPr><w:jc w:val="center"/></w:pPr><w:rPr><w:b/></w:rPr>'
        '</w:tblStylePr></w:style>')
    document.styles.element.append(parse_xml(xml))


def style_resolution(work):
    """Each layer of the style resolver once: a centred bold heading style based on another, a child style
    that states no alignment, direct formatting that leaves bold alone, a character style and a table style
    with first-row formatting. The test builds the same case through the harness."""
    import docx
    from docx.enum.style import WD_STYLE_TYPE
    from docx.enum.text import WD_ALIGN_PARAGRAPH
    from docx.oxml import parse_xml
    from docx.shared import Inches, Pt
    document = docx.Document()
    for section in document.sections:
        section.left_margin = section.right_margin = Inches(1)
    styles = document.styles
    base = styles.add_style("Base Heading", WD_STYLE_TYPE.PARAGRAPH)
    base.font.size = Pt(14)
    heading = styles.add_style("Centred Heading", WD_STYLE_TYPE.PARAGRAPH)
    heading.base_style = base
    heading.font.bold = True
    heading.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.CENTER
    child = styles.add_style("Child Heading", WD_STYLE_TYPE.PARAGRAPH)
    child.base_style = heading
    child.font.italic = True
    stress = styles.add_style("Stress", WD_STYLE_TYPE.CHARACTER)
    stress.font.bold = True
    add_table_style(document)

    document.add_paragraph("heading", style="Centred Heading")
    paragraph = document.add_paragraph(style="Centred Heading")
    paragraph.add_run("headingitalic").italic = True
    document.add_paragraph("child", style="Child Heading")
    document.add_paragraph("normal")
    paragraph = document.add_paragraph()
    paragraph.add_run("stressed", style="Stress")
    table = document.add_table(rows=2, cols=1)
    table._tbl.tblPr.append(parse_xml(
        '<w:tblStyle xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" w:val="HeaderGrid"/>'))
    table.cell(0, 0).text = "header"
    table.cell(1, 0).text = "body"
    path = os.path.join(work, "style_resolution.docx")
    document.save(path)
    return path


def style_resolution_reference(pdf):
    """Each word of STYLE_WORDS: centred (its line's middle within 10 points of the text area's middle, the
    margins being an inch each; table cells sit a cell margin further left) and bold (a bold face in mutool's
    structured text)."""
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    width = float(re.search(r"Page size:\s+([0-9.]+)", info).group(1))
    middle = width / 2
    data = json.loads(subprocess.run(["mutool", "draw", "-q", "-F", "stext.json", "-o", "-", pdf, "1"],
                                     check=True, capture_output=True, text=True).stdout)
    page = data["pages"][0]
    found = {}
    for block in page["blocks"]:
        for line in block.get("lines", []):
            word = line["text"].strip()
            if word not in STYLE_WORDS:
                continue
            box = line["bbox"]
            centre = box["x"] + box["w"] / 2
            font = line["font"]
            bold = font.get("weight") == "bold" or "bold" in font["name"].lower()
            found[word] = ("centred" if abs(centre - middle) < 10 else "left", "bold" if bold else "regular")
    missing = [w for w in STYLE_WORDS if w not in found]
    if missing:
        sys.exit("words not found in the reference: %s" % ", ".join(missing))
    return "".join("%s\t%s\t%s\n" % (w, *found[w]) for w in STYLE_WORDS)


# The lists of list_numbering: (abstract id, num id, [(format, level text, start)], paragraph style of level 0).
LISTS = [
    (10, 1, [("decimal", "%1.", 1), ("decimal", "%1.%2.", 1)], None),
    (11, 2, [("upperLetter", "%1)", 24)], None),
    (12, 3, [("lowerRoman", "%1.", 1)], None),
    (13, 4, [("bullet", "\u2022", 1)], None),
    (14, 5, [("decimal", "(%1)", 1)], "ListStyle"),
    (15, 6, [("decimal", "%1.", 1)], None),
    (16, 7, [("decimal", "%1]", 1)], None),
]
# The paragraphs: (word, num id, level); num id 0 numbers the paragraph through style ListStyle.
LIST_PARAGRAPHS = [
    ("alpha", 1, 0), ("beta", 1, 1), ("gamma", 1, 1), ("delta", 1, 0), ("epsilon", 1, 1),
    ("xone", 2, 0), ("xtwo", 2, 0), ("xthree", 2, 0), ("xfour", 2, 0),
    ("rone", 3, 0), ("rtwo", 3, 0), ("rthree", 3, 0), ("rfour", 3, 0),
    ("bone", 4, 0), ("btwo", 4, 0),
    ("sone", 0, 0), ("stwo", 0, 0),
    ("pone", 6, 0), ("qone", 7, 0), ("ptwo", 6, 0), ("qtwo", 7, 0),
]
W_NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def numbering_xml():
    parts = ['<w:numbering %s>' % W_NS]
    for abstract, _, levels, style in LISTS:
        parts.append('<w:abstractNum w:abstractNumId="%d"><w:multiLevelType w:val="multilevel"/>' % abstract)
        for index, (fmt, text, start) in enumerate(levels):
            parts.append('<w:lvl w:ilvl="%d"><w:start w:val="%d"/><w:numFmt w:val="%s"/>' % (index, start, fmt))
            if style and index == 0:
                parts.append('<w:pStyle w:val="%s"/>' % style)
            parts.append('<w:lvlText w:val="%s"/><w:lvlJc w:val="left"/><w:pPr><w:ind w:left="%d" '
                         'w:hanging="360"/></w:pPr></w:lvl>' % (text, 720 * (index + 1)))
        parts.append('</w:abstractNum>')
    for abstract, num, _, _ in LISTS:
        parts.append('<w:num w:numId="%d"><w:abstractNumId w:val="%d"/></w:num>' % (num, abstract))
    parts.append('</w:numbering>')
    return "".join(parts)


def list_numbering(work):
    """Decimal, multi-level and outer-level return, letters past Z, Roman, bullets, a list reached through
    its paragraph style, two lists interleaved. The test builds the same lists through the harness."""
    import docx
    from docx.oxml import parse_xml
    document = docx.Document()
    numbering = document.part.numbering_part.element
    for child in list(numbering):
        numbering.remove(child)
    for child in parse_xml(numbering_xml()):
        numbering.append(child)
    document.styles.element.append(parse_xml(
        '<w:style %s w:type="paragraph" w:styleId="ListStyle"><w:name w:val="List Style"/>'
        '<w:pPr><w:numPr><w:numId w:val="5"/></w:numPr></w:pPr></w:style>' % W_NS))
    for word, num, level in LIST_PARAGRAPHS:
        if num == 0:
            document.add_paragraph(word, style="List Style")
            continue
        paragraph = document.add_paragraph(word)
        paragraph._p.get_or_add_pPr().append(parse_xml(
            '<w:numPr %s><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (W_NS, level, num)))
    path = os.path.join(work, "list_numbering.docx")
    document.save(path)
    return path


def list_numbering_reference(pdf):
    """The label in front of each word of LIST_PARAGRAPHS: what its line holds before the word (a wide label
    runs into the word in the extracted text)."""
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], check=True, capture_output=True, text=True).stdout
    found = {}
    for line in text.splitlines():
        line = line.strip()
        for word, _, _ in LIST_PARAGRAPHS:
            if line.endswith(word) and line[:-len(word)].strip():
                found[word] = line[:-len(word)].strip()
    missing = [w for w, _, _ in LIST_PARAGRAPHS if w not in found]
    if missing:
        sys.exit("labels not found in the reference: %s" % ", ".join(missing))
    return "".join("%s\t%s\n" % (w, found[w]) for w, _, _ in LIST_PARAGRAPHS)


# ---------------------------------------------------------------------------------------------------------
# Paragraph layout cases

def read_layout_cases():
    """[(name, [(keys, text)])] from layout_cases.txt."""
    texts, cases = {}, []
    with open(os.path.join(DATA, "layout_cases.txt"), encoding="utf-8") as source:
        for line in source:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "def":
                name, _, text = rest.partition(" ")
                texts[name] = text
            elif word == "case":
                cases.append((rest.strip(), []))
            elif word == "para":
                settings, _, text = rest.partition("|")
                keys = dict(item.replace("_", " ").split("=", 1) for item in settings.split())
                text = text.strip()
                text = re.sub(r"@(\w+)", lambda m: texts[m.group(1)], text)
                cases[-1][1].append((keys, text.replace("\\t", "\t").replace("\\n", "\n")))
    return cases


def set_child(parent, tag, **attributes):
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn
    element = parent.find(qn(tag))
    if element is None:
        element = OxmlElement(tag)
        parent.append(element)
    for key, value in attributes.items():
        element.set(qn("w:" + key), str(value))
    return element


def layout_document(paragraphs, path):
    import docx
    from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_LINE_SPACING, WD_TAB_ALIGNMENT, WD_TAB_LEADER
    from docx.oxml.ns import qn
    from docx.shared import Inches, Pt

    document = docx.Document()
    section = document.sections[0]
    section.page_width, section.page_height = Inches(8.5), Inches(11)
    for side in ("left_margin", "right_margin", "top_margin", "bottom_margin"):
        setattr(section, side, Inches(1))
    settings = document.settings.element
    set_child(settings, "w:defaultTabStop", val=720)
    for name in ("w:autoHyphenation", "w:doNotHyphenateCaps"):
        for element in settings.findall(qn(name)):
            settings.remove(element)
    normal = document.styles["Normal"]
    normal.paragraph_format.space_before = Pt(0)
    normal.paragraph_format.space_after = Pt(0)
    normal.paragraph_format.line_spacing = 1.0
    normal.paragraph_format.widow_control = False
    normal.paragraph_format.keep_with_next = False

    aligns = {"left": WD_ALIGN_PARAGRAPH.LEFT, "center": WD_ALIGN_PARAGRAPH.CENTER,
              "right": WD_ALIGN_PARAGRAPH.RIGHT, "both": WD_ALIGN_PARAGRAPH.JUSTIFY}
    kinds = {"left": WD_TAB_ALIGNMENT.LEFT, "center": WD_TAB_ALIGNMENT.CENTER, "right": WD_TAB_ALIGNMENT.RIGHT,
             "decimal": WD_TAB_ALIGNMENT.DECIMAL}
    leaders = {"dot": WD_TAB_LEADER.DOTS, "hyphen": WD_TAB_LEADER.DASHES, "underscore": WD_TAB_LEADER.LINES}
    for keys, text in paragraphs:
        paragraph = document.add_paragraph()
        fmt = paragraph.paragraph_format
        fmt.alignment = aligns[keys.get("align", "left")]
        fmt.space_before = Pt(float(keys.get("before", 0)))
        fmt.space_after = Pt(float(keys.get("after", 0)))
        fmt.left_indent = Pt(float(keys.get("left", 0)))
        fmt.right_indent = Pt(float(keys.get("right", 0)))
        if "hanging" in keys:
            fmt.first_line_indent = Pt(-float(keys["hanging"]))
        else:
            fmt.first_line_indent = Pt(float(keys.get("first", 0)))
        rule, _, value = keys.get("line", "auto:1").partition(":")
        if rule == "auto":
            fmt.line_spacing = float(value)
        else:
            fmt.line_spacing = Pt(float(value))
            fmt.line_spacing_rule = WD_LINE_SPACING.EXACTLY if rule == "exact" else WD_LINE_SPACING.AT_LEAST
        fmt.widow_control = False
        for tab in filter(None, keys.get("tabs", "").split(",")):
            kind, position, *leader = tab.split(":")
            fmt.tab_stops.add_tab_stop(Pt(float(position)), kinds[kind],
                                       leaders[leader[0]] if leader else WD_TAB_LEADER.SPACES)
        properties = paragraph._p.get_or_add_pPr()
        if keys.get("contextual") == "1":
            set_child(properties, "w:contextualSpacing")
        if "border" in keys:
            width, space = keys["border"].split(":")
            borders = set_child(properties, "w:pBdr")
            for side in ("top", "left", "bottom", "right"):
                set_child(borders, "w:" + side, val="single", sz=int(float(width) * 8), space=space, color="000000")
        run = paragraph.add_run(text)
        run.font.name = keys.get("font", "Liberation Serif")
        run.font.size = Pt(float(keys.get("size", 12)))
        fonts = set_child(run._r.get_or_add_rPr(), "w:rFonts")
        for attribute in ("ascii", "hAnsi", "cs", "eastAsia"):
            fonts.set(qn("w:" + attribute), run.font.name)
        # The paragraph mark in the run's font, so that empty lines and spacing agree.
        mark = set_child(properties, "w:rPr")
        set_child(mark, "w:rFonts", ascii=run.font.name, hAnsi=run.font.name)
        set_child(mark, "w:sz", val=int(float(keys.get("size", 12)) * 2))
    document.save(path)


LEADER_RUN = re.compile(r"[._-]{3,}.*")


def page_lines(pdf):
    """[(top px, first word)] of every line of the PDF's pages, pages stacked."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], check=True, capture_output=True,
                         text=True).stdout
    words, page_top = [], 0.0
    for page in re.finditer(r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', xml, re.S):
        for word in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">(.*?)</word>',
                                page.group(3)):
            x, top, bottom = (float(word.group(i)) for i in (1, 2, 3))
            words.append((page_top + bottom, page_top + top, x, html.unescape(word.group(4))))
        page_top += float(page.group(2))
    # Words whose bottoms lie within 2 points are one line.
    lines = []
    for bottom, top, x, text in sorted(words):
        if lines and bottom - lines[-1][0] < 2:
            lines[-1][1].append((x, top, text))
        else:
            lines.append((bottom, [(x, top, text)]))
    result = []
    for _, items in lines:
        items.sort()
        top = min(item[1] for item in items)
        first = LEADER_RUN.sub("", items[0][2]) or items[0][2]
        result.append((top * 96 / 72, first))
    return result


def layout_lines_text(work):
    cases = read_layout_cases()
    paths = []
    for name, paragraphs in cases:
        path = os.path.join(work, "layout_%s.docx" % name)
        layout_document(paragraphs, path)
        paths.append(path)
    out = []
    for (name, _), pdf in zip(cases, convert(paths, work)):
        out.append("case %s\n" % name)
        out.extend("%.1f %s\n" % line for line in page_lines(pdf))
    return "".join(out)


# ---------------------------------------------------------------------------------------------------------
# Pagination cases


def read_pagination_cases():
    """[(name, evenodd, [section or paragraph steps])] from pagination_cases.txt."""
    cases = []
    with open(os.path.join(DATA, "pagination_cases.txt"), encoding="utf-8") as source:
        for line in source:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "case":
                cases.append([words[1], False, []])
            elif words[0] == "evenodd":
                cases[-1][1] = True
            elif words[0] == "section":
                keys = dict(item.split("=", 1) for item in words[2:])
                cases[-1][2].append(("section", words[1], keys))
            elif words[0] == "paras":
                cases[-1][2].append(("paras", int(words[1]), words[2]))
            elif words[0] == "break":
                cases[-1][2].append(("break",))
    return cases


def add_text_with_fields(paragraph, text):
    """Text where {PAGE} and {NUMPAGES} become fields; "_" is a blank."""
    for part in re.split(r"(\{PAGE\}|\{NUMPAGES\})", text.replace("_", " ")):
        if part in ("{PAGE}", "{NUMPAGES}"):
            add_field(paragraph, part[1:-1])
        elif part:
            paragraph.add_run(part)


def exact_line_document():
    """A new document whose paragraphs are lines of exactly 15 points of 12-point Liberation Serif."""
    import docx
    from docx.enum.text import WD_LINE_SPACING
    from docx.shared import Pt
    document = docx.Document()
    normal = document.styles["Normal"]
    normal.font.name = "Liberation Serif"
    normal.font.size = Pt(12)
    normal.paragraph_format.space_before = Pt(0)
    normal.paragraph_format.space_after = Pt(0)
    normal.paragraph_format.line_spacing_rule = WD_LINE_SPACING.EXACTLY
    normal.paragraph_format.line_spacing = Pt(15)
    normal.paragraph_format.widow_control = False
    return document


def pagination_document(evenodd, steps, path):
    from docx.enum.section import WD_SECTION
    from docx.enum.text import WD_BREAK
    from docx.oxml import parse_xml
    from docx.shared import Inches
    document = exact_line_document()
    if evenodd:
        document.settings.odd_and_even_pages_header_footer = True
    ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    first = True
    for step in steps:
        if step[0] == "section":
            _, kind, keys = step
            if first:
                section = document.sections[0]
                first = False
            else:
                section = document.add_section(WD_SECTION.CONTINUOUS if kind == "continuous"
                                               else WD_SECTION.NEW_PAGE)
            section.page_width, section.page_height = Inches(8.5), Inches(11)
            for side in ("left_margin", "right_margin", "top_margin", "bottom_margin"):
                setattr(section, side, Inches(1))
            section.header_distance = section.footer_distance = Inches(0.5)
            section.different_first_page_header_footer = keys.get("title") == "1"
            sect = section._sectPr
            for old in sect.findall(parse_xml('<w:cols %s/>' % ns).tag):
                sect.remove(old)
            cols = '<w:cols %s w:num="2" w:space="720"/>' if keys.get("cols") == "2" else '<w:cols %s w:space="720"/>'
            sect.append(parse_xml(cols % ns))
            if "border" in keys:
                display = "firstPage" if keys["border"] == "first" else "allPages"
                sides = "".join('<w:%s w:val="single" w:sz="16" w:space="24" w:color="000000"/>' % side
                                for side in ("top", "left", "bottom", "right"))
                sect.append(parse_xml('<w:pgBorders %s w:offsetFrom="page" w:display="%s">%s</w:pgBorders>'
                                      % (ns, display, sides)))
            for key, part in (("header", section.header), ("firstheader", section.first_page_header),
                              ("evenheader", section.even_page_header), ("footer", section.footer)):
                part.is_linked_to_previous = False
                paragraph = part.paragraphs[0]
                for run in list(paragraph.runs):
                    run._r.getparent().remove(run._r)
                if key in keys:
                    add_text_with_fields(paragraph, keys[key])
        elif step[0] == "paras":
            for i in range(step[1]):
                document.add_paragraph("%s%d line" % (step[2], i + 1))
        else:
            document.add_paragraph().add_run().add_break(WD_BREAK.PAGE)
    document.save(path)


def page_summaries(pdf):
    """For every page: header, footer, first and last body line and the body's line count."""
    data = json.loads(subprocess.run(["mutool", "draw", "-q", "-F", "stext.json", "-o", "-", pdf],
                                     check=True, capture_output=True, text=True).stdout)
    pages = []
    for page in data["pages"]:
        lines = []
        for block in page["blocks"]:
            for line in block.get("lines", []):
                box = line["bbox"]
                text = line["text"].strip()
                if not text:
                    continue
                # Pieces of one line (fields) come as lines of their own: joined when on one baseline.
                for other in lines:
                    if abs(other[1] - box["y"]) < 2 and 0 <= box["x"] - other[2] < 20:
                        other[3] = (other[3] + " " + text).strip()
                        other[2] = box["x"] + box["w"]
                        break
                else:
                    lines.append([box["x"], box["y"], box["x"] + box["w"], text])
        header = " ".join(l[3] for l in sorted(lines, key=lambda l: l[0]) if l[1] < 72 - 6)
        footer = " ".join(l[3] for l in sorted(lines, key=lambda l: l[0]) if l[1] >= 720)
        body = sorted([l for l in lines if 72 - 6 <= l[1] < 720], key=lambda l: (round(l[1]), l[0]))
        first = body[0][3] if body else "-"
        last = body[-1][3] if body else "-"
        pages.append((header or "-", footer or "-", first, last, len(body)))
    return pages


def pagination_text(work):
    cases = read_pagination_cases()
    paths = []
    for name, evenodd, steps in cases:
        path = os.path.join(work, "pagination_%s.docx" % name)
        pagination_document(evenodd, steps, path)
        paths.append(path)
    out = []
    for (name, _, _), pdf in zip(cases, convert(paths, work)):
        pages = page_summaries(pdf)
        out.append("case %s\npages %d\n" % (name, len(pages)))
        out.extend("page %d|%s|%s|%s|%s|%d\n" % ((i + 1,) + page) for i, page in enumerate(pages))
    return "".join(out)


# ---------------------------------------------------------------------------------------------------------
# Table cases


def read_table_cases():
    """[(name, [("paras", count, prefix) | ("table", keys)])] from table_cases.txt."""
    cases = []
    for words in case_file_words("table_cases.txt"):
        if words[0] == "case":
            cases.append((words[1], []))
        elif words[0] == "paras":
            cases[-1][1].append(("paras", int(words[1]), words[2]))
        elif words[0] == "table":
            cases[-1][1].append(("table", dict(item.split("=", 1) for item in words[1:])))
    return cases


def case_file_words(name):
    """The words of every line of a case file of DATA but blanks and comments."""
    with open(os.path.join(DATA, name), encoding="utf-8") as source:
        for line in source:
            words = line.split()
            if words and not words[0].startswith("#"):
                yield words


def fill_table(document, table_element, keys):
    """Rows and cells of a table case, written as WordprocessingML."""
    from docx.oxml import parse_xml
    ns = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
    widths = [float(w) for w in keys["widths"].split(",")]
    rows = int(keys["rows"])
    lines = int(keys.get("lines", 1))
    header = int(keys.get("header", 0))
    span = int(keys.get("span", -1))
    vmerge = int(keys.get("vmerge", -1))
    nested = int(keys.get("nested", -1))
    twips = [int(w * 1440) for w in widths]
    grid = "".join('<w:gridCol w:w="%d"/>' % w for w in twips)
    xml = ['<w:tbl %s><w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblLayout w:type="fixed"/>'
           '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar>'
           '</w:tblPr><w:tblGrid>%s</w:tblGrid>' % (ns, grid)]
    for r in range(rows):
        trpr = ""
        if r < header:
            trpr += "<w:tblHeader/>"
        if keys.get("cantsplit") == "1":
            trpr += "<w:cantSplit/>"
        if "exact" in keys:
            trpr += '<w:trHeight w:val="%d" w:hRule="exact"/>' % (int(keys["exact"]) * 20)
        if "atleast" in keys:
            trpr += '<w:trHeight w:val="%d" w:hRule="atLeast"/>' % (int(keys["atleast"]) * 20)
        xml.append("<w:tr><w:trPr>%s</w:trPr>" % trpr)
        c = 0
        while c < len(widths):
            n = 2 if r == span and c == 0 else 1
            tcpr = '<w:tcW w:w="%d" w:type="dxa"/>' % sum(twips[c:c + n])
            if n > 1:
                tcpr += '<w:gridSpan w:val="%d"/>' % n
            merged = c == 0 and vmerge >= 0 and vmerge <= r < vmerge + 3
            if merged:
                tcpr += '<w:vMerge w:val="restart"/>' if r == vmerge else "<w:vMerge/>"
            body = ""
            if not merged or r == vmerge:
                body = "".join("<w:p><w:r><w:t>R%dC%dL%d</w:t></w:r></w:p>" % (r, c, k) for k in range(lines))
            if r == nested and c == 0:
                inner = ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>'
                         '<w:gridCol w:w="720"/><w:gridCol w:w="720"/></w:tblGrid>')
                for ir in range(2):
                    inner += "<w:tr>" + "".join(
                        '<w:tc><w:tcPr><w:tcW w:w="720" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>N%d%d</w:t></w:r></w:p></w:tc>'
                        % (ir, ic) for ic in range(2)) + "</w:tr>"
                body += inner + "</w:tbl><w:p/>"
            if not body:
                body = "<w:p/>"
            xml.append("<w:tc><w:tcPr>%s</w:tcPr>%s</w:tc>" % (tcpr, body))
            c += n
        xml.append("</w:tr>")
    xml.append("</w:tbl>")
    element = parse_xml("".join(xml))
    table_element.addnext(element)
    return element


def table_document(steps, path):
    from docx.shared import Inches
    document = exact_line_document()
    section = document.sections[0]
    section.page_width, section.page_height = Inches(8.5), Inches(11)
    for side in ("left_margin", "right_margin", "top_margin", "bottom_margin"):
        setattr(section, side, Inches(1))
    for step in steps:
        if step[0] == "paras":
            for i in range(step[1]):
                document.add_paragraph("%s%d line" % (step[2], i + 1))
        else:
            anchor = document.add_paragraph()._p
            fill_table(document, anchor, step[1])
            anchor.getparent().remove(anchor)
    # A paragraph after the last table, as every document ends in one.
    document.add_paragraph("end")
    document.save(path)


def table_rows_text(work):
    out = []
    cases = read_table_cases()
    paths = [os.path.join(work, "table_%s.docx" % name) for name, _ in cases]
    for (_, steps), path in zip(cases, paths):
        table_document(steps, path)
    for (name, _), pdf in zip(cases, convert(paths, work)):
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
        out.append("case %s\npages %s\n" % (name, re.search(r"Pages:\s+(\d+)", info).group(1)))
        out.extend("%.1f %s\n" % line for line in page_lines(pdf))
    return "".join(out)


# ---------------------------------------------------------------------------------------------------------
# Timing


def layout_timing(work):
    """The benchmark's document: 6000 paragraphs of 60 words in 11 points with a PAGE footer."""
    import time
    import docx
    from docx.shared import Pt
    words = ["layout", "pagination", "of", "a", "generated", "document", "with", "text"]
    document = docx.Document()
    normal = document.styles["Normal"]
    normal.font.size = Pt(11)
    normal.paragraph_format.space_after = Pt(0)
    add_field(document.sections[0].footer.paragraphs[0], "PAGE")
    for p in range(6000):
        document.add_paragraph(" ".join(words[(p + w * 3) % 8] for w in range(60)))
    big = os.path.join(work, "timing.docx")
    document.save(big)
    empty = os.path.join(work, "empty.docx")
    docx.Document().save(empty)
    timings = []
    for path in (empty, big, empty, big):
        start = time.monotonic()
        pdf = convert([path], work)[0]
        timings.append(time.monotonic() - start)
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    seconds = min(timings[1], timings[3]) - min(timings[0], timings[2])
    return "pages %d\nseconds %.2f\n" % (pages, seconds)


# ---------------------------------------------------------------------------------------------------------
# Floating pictures with square wrap

WRAP_TEXT = ("The layout of a paragraph begins with its spacing and its indents, and then fills each line with as "
             "many words as fit between the margins before it moves on to the next line below the one it has "
             "finished. Every word is measured in the font of its run, and the pen advances by its width, so that "
             "long paragraphs of plain text show whether both programs agree on the widths of words and the height "
             "of lines.")
# name, horizontal alignment relative to the margin, offset below the paragraph's top, width, height, distance
# from the text on the left and right (pixels), paragraphs of WRAP_TEXT.
WRAP_CASES = [
    ("right", "right", 24, 192, 144, 12, 2),
    ("left", "left", 0, 240, 96, 24, 2),
    ("centre", "center", 48, 144, 192, 12, 2),
    ("long", "right", 0, 192, 288, 12, 14),
]
EMU_PER_PX = 9525


def tiny_png(path):
    import struct
    import zlib

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"\x00\x80\x80\x80\x80\x80\x80" * 2
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 2, 0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def anchor_picture(run, png, align, offset, width, height, dist):
    """The run's picture floating: aligned relative to the margin, offset below the paragraph, square wrap."""
    from docx.oxml import parse_xml
    from docx.oxml.ns import nsdecls, qn
    from lxml import etree
    run.add_picture(png, width=width * EMU_PER_PX, height=height * EMU_PER_PX)
    inline = run._r.find(".//" + qn("wp:inline"))
    graphic = etree.tostring(inline.find(qn("a:graphic"))).decode()
    anchor = parse_xml(
        '<wp:anchor %s distT="0" distB="0" distL="%d" distR="%d" simplePos="0" relativeHeight="1" behindDoc="0" '
        'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
        '<wp:positionH relativeFrom="margin"><wp:align>%s</wp:align></wp:positionH>'
        '<wp:positionV relativeFrom="paragraph"><wp:posOffset>%d</wp:posOffset></wp:positionV>'
        '<wp:extent cx="%d" cy="%d"/><wp:effectExtent l="0" t="0" r="0" b="0"/>'
        '<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="1" name="Picture 1"/><wp:cNvGraphicFramePr/>%s'
        '</wp:anchor>' % (nsdecls("wp", "a", "pic", "r"), dist * EMU_PER_PX, dist * EMU_PER_PX, align,
                          offset * EMU_PER_PX, width * EMU_PER_PX, height * EMU_PER_PX, graphic))
    inline.getparent().replace(inline, anchor)


def first_page_words(pdf):
    """(pages, [(top, left, right, bottom)] in pixels for the words of the first page)."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], check=True, capture_output=True,
                         text=True).stdout
    pages = re.findall(r"<page .*?</page>", xml, re.S)
    words = [tuple(float(v) * 96 / 72 for v in m.groups()) for m in
             re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">', pages[0])]
    return len(pages), [(top, left, right, bottom) for left, top, right, bottom in words]


def floating_wrap_text(work):
    png = os.path.join(work, "tiny.png")
    tiny_png(png)
    paths = []
    for name, align, offset, width, height, dist, count in WRAP_CASES:
        paragraphs = [({}, WRAP_TEXT)] * count
        path = os.path.join(work, "wrap_%s.docx" % name)
        layout_document(paragraphs, path)
        import docx
        document = docx.Document(path)
        anchor_picture(document.paragraphs[0].add_run(), png, align, offset, width, height, dist)
        # The picture's run goes first, so that it is anchored at the paragraph's start.
        first = document.paragraphs[0]._p
        picture = first.r_lst[-1]
        first.remove(picture)
        first.insert(1 if first.pPr is not None else 0, picture)
        document.save(path)
        paths.append(path)
    out = []
    for (name, align, offset, width, height, dist, count), pdf in zip(WRAP_CASES, convert(paths, work)):
        pages, words = first_page_words(pdf)
        out.append("case %s\npicture %s %d %d %d %d\n" % (name, align, offset, width, height, dist))
        out.extend("para %s\n" % WRAP_TEXT for _ in range(count))
        out.append("pages %d\n" % pages)
        out.extend("word %.1f %.1f %.1f %.1f\n" % word for word in words)
    return "".join(out)


BUILDERS = {
    "field_dates": field_dates_text,
    "style_resolution": lambda work: style_resolution_reference(convert([style_resolution(work)], work)[0]),
    "list_numbering": lambda work: list_numbering_reference(convert([list_numbering(work)], work)[0]),
    "layout_lines": layout_lines_text,
    "pagination_pages": pagination_text,
    "table_rows": table_rows_text,
    "layout_timing": layout_timing,
    "floating_wrap": floating_wrap_text,
}


def main():
    names = sys.argv[1:] or list(BUILDERS)
    ensure_tools()
    os.makedirs(DATA, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        for name in names:
            text = BUILDERS[name](work)
            with open(os.path.join(DATA, name + ".txt"), "w", encoding="utf-8") as out:
                out.write(text)
            print(name, "->", os.path.join(DATA, name + ".txt"))


if __name__ == "__main__":
    main()
