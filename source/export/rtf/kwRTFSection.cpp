/*
 * Writes the body of an RTF document: the document settings, then its sections with their headers,
 * footers and elements, and text boxes as shapes. A section can be written in one go by Encode, or
 * in pieces: EncodeStart may be called repeatedly to write and release what the body holds so far,
 * and a final Encode closes it. EncodeWords opens a group that only Encode closes, so a section
 * once started has to be ended by Encode. FStarted keeps the section words, paper size, headers
 * and footers from being written twice. Lengths are scaled by each object's own RTF factor.
 */
#include "kwRTFSection.h"

#include <string>

#include "kwRTFParagraph.h"
#include "kwRTFUtils.h"

namespace kw::rtf {

namespace {

constexpr std::string_view kCRLF = "\r\n";

std::string Num(long long value) { return std::to_string(value); }

// Gives one shape property on a line of its own, such as {\sp{\sn shapeType}{\sv 202}}. The line
// break is ignored by RTF readers.
AnsiString ShapeProperty(std::string_view name, long long value) {
  AnsiString out = "{\\sp{\\sn ";
  out += name;
  out += "}{\\sv ";
  out += Num(value);
  out += "}}";
  out += kCRLF;
  return out;
}

// haGeneral: at the shape's own left edge.
int HAlignmentDigit(TkwHAlignment alignment) {
  // The digits are the values of the posh property: 1 left, 2 centre, 3 right, and 0 for the
  // position given by \shpleft. Alignments not named here count as left.
  switch (alignment) {
    case TkwHAlignment::haRight: return 3;
    case TkwHAlignment::haCenter: return 2;
    case TkwHAlignment::haGeneral: return 0;
    default: return 1;
  }
}

// The digits are the values of anchorText, with 0 for the top, which also serves alignments not
// named here.
int VAlignmentDigit(TkwVAlignment alignment) {
  switch (alignment) {
    case TkwVAlignment::vaCenter: return 1;
    case TkwVAlignment::vaBottom: return 2;
    default: return 0;
  }
}

// A style not named here gives 0, a solid line.
int DashingDigit(CanvasPenStyle style) {
  switch (style) {
    case CanvasPenStyle::Dash: return 1;
    case CanvasPenStyle::Dot: return 2;
    case CanvasPenStyle::DashDot: return 3;
    default: return 0;
  }
}

// The word of a section's break; none for a new page, the default.
std::string_view BreakWord(TkwSectionBreak sectionBreak) {
  switch (sectionBreak) {
    case TkwSectionBreak::sbNone: return "\\sbknone";
    case TkwSectionBreak::sbColumn: return "\\sbkcol";
    case TkwSectionBreak::sbEvenPage: return "\\sbkeven";
    case TkwSectionBreak::sbOddPage: return "\\sbkodd";
    case TkwSectionBreak::sbPage: break;
  }
  // Reached only for sbPage; the empty result leaves \sectd with its own default. The switch has
  // no default label, so a compiler can warn when a new break lacks a case.
  return {};
}

// The word of a page number format; none for decimal numbers, the default.
std::string_view PageNumberFormatWord(TkwPageNumberFormat format) {
  switch (format) {
    case TkwPageNumberFormat::pnUpperRoman: return "\\pgnucrm";
    case TkwPageNumberFormat::pnLowerRoman: return "\\pgnlcrm";
    case TkwPageNumberFormat::pnUpperLetter: return "\\pgnucltr";
    case TkwPageNumberFormat::pnLowerLetter: return "\\pgnlcltr";
    case TkwPageNumberFormat::pnDecimal: break;
  }
  return {};
}

// The groups of headers and footers, in the order of TkwHeaderFooterPages.
constexpr std::string_view kHeaderWords[] = {"\\header", "\\headerf", "\\headerl", "\\headerr"};
constexpr std::string_view kFooterWords[] = {"\\footer", "\\footerf", "\\footerl", "\\footerr"};

AnsiString EncodeList(TkwRTFElements& elements) {
  AnsiString out;
  for (int i = 0; i < elements.GetCount(); ++i) out += elements[i]->Encode();
  return out;
}

// The paper size written before a section.
AnsiString PaperWords(const TkwRTFSection& section) {
  // The size is scaled by the section's own factor, the same one EncodeWords uses, so that \paperw
  // and \pgwsxn agree.
  const TkwPageSettings& page = section.GetPageSettings();
  return "\\paperw" + Num(RTFWholeNumber(page.GetWidth() * section.GetRTFFactor())) + "\\paperh" +
         Num(RTFWholeNumber(page.GetHeight() * section.GetRTFFactor()));
}

// The header or footer groups that have content.
AnsiString EncodeGroups(const std::array<std::unique_ptr<TkwRTFElements>, 4>& lists,
                        const std::string_view (&words)[4]) {
  // The slot number selects the word, so content in slot 1 of the headers becomes a \headerf
  // group. Slots that were never created and lists without elements write nothing, as an empty
  // group would still define a header.
  AnsiString out;
  for (std::size_t i = 0; i < lists.size(); ++i)
    if (lists[i] && lists[i]->GetCount() > 0) {
      out += "{";
      out += words[i];
      out += EncodeList(*lists[i]) + "}";
      out += kCRLF;
    }
  return out;
}

}  // namespace

AnsiString PenToShapeLineProps(const CanvasPen& pen) {
  // kRTFNoColor is a marker rather than a colour and is kept out of ColorToRGB. It still goes into
  // lineColor; the text box then switches its outline off by fLine.
  const TColor color = pen.Color == kRTFNoColor ? kRTFNoColor : ColorToRGB(pen.Color);
  AnsiString out = ShapeProperty("lineType", 0);
  out += ShapeProperty("lineStyle", 0);
  out += ShapeProperty("lineDashing", DashingDigit(pen.Style));
  out += ShapeProperty("lineColor", static_cast<long long>(color));
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFSection

TkwRTFSection::TkwRTFSection(TkwSectionType sectionType)
    : FSectionType(sectionType),
      FBreak(sectionType == TkwSectionType::stPage ? TkwSectionBreak::sbPage : TkwSectionBreak::sbNone) {}

// The section type is stColumn whatever pageBreak says; pageBreak only decides whether the section
// starts on a new page or continues on the current one.
TkwRTFSection::TkwRTFSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                             TkwSectionType pageBreak)
    : FColumnPropTbl(columns),
      FColumnCount(columnCount),
      FDefaultColumnSpace(defaultColumnSpace),
      FSectionType(TkwSectionType::stColumn),
      FPageBreak(pageBreak),
      FBreak(pageBreak == TkwSectionType::stPage ? TkwSectionBreak::sbPage : TkwSectionBreak::sbNone) {}

long long TkwRTFSection::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

// The list is created on the first call and returned again by later ones, so repeated calls add to
// the same header. Merely creating it writes nothing until it has an element.
TkwRTFElements& TkwRTFSection::CreateHeader(TkwHeaderFooterPages pages) {
  auto& list = FHeaders[static_cast<std::size_t>(pages)];
  if (!list) list = std::make_unique<TkwRTFElements>();
  return *list;
}

TkwRTFElements& TkwRTFSection::CreateFooter(TkwHeaderFooterPages pages) {
  auto& list = FFooters[static_cast<std::size_t>(pages)];
  if (!list) list = std::make_unique<TkwRTFElements>();
  return *list;
}

// Writes the break and page layout of the section and leaves a group open: the brace added after
// the break word is closed by the last brace in Encode.
AnsiString TkwRTFSection::EncodeWords() const {
  const TkwPageSettings& page = FPageSettings;
  // No blank before \\sectd: after the line break it would be text of the first paragraph. A new page is what
  // \\sectd starts with unless another break is named.
  AnsiString out(kCRLF);
  out += "\\sectd";
  out += BreakWord(FBreak);
  out += "{";
  if (page.GetOrientation() == TPrinterOrientation::poLandscape) out += "\\lndscpsxn";
  out += "\\dntblnsbdb\\pgwsxn" + Num(R(page.GetWidth())) + "\\pghsxn" + Num(R(page.GetHeight())) + "\\marglsxn" +
         Num(R(page.GetLeftMargin())) + "\\margrsxn" + Num(R(page.GetRightMargin())) + "\\margtsxn" +
         Num(R(page.GetTopMargin())) + "\\margbsxn" + Num(R(page.GetBottomMargin()));
  // Bin 0 means that no paper tray is named; otherwise the first page and the following pages use
  // the same one.
  if (page.GetBinNumber() != 0) out += "\\binfsxn" + Num(page.GetBinNumber()) + "\\binsxn" + Num(page.GetBinNumber());
  out += "\\headery" + Num(R(page.GetHeaderHeight())) + "\\footery" + Num(R(page.GetFooterHeight()));
  if (FTitlePage) out += "\\titlepg";
  if (FPageNumberStart) out += "\\pgnrestart\\pgnstarts" + Num(*FPageNumberStart);
  out += PageNumberFormatWord(FPageNumberFormat);
  // A single column is the state after \sectd and needs no words. A negative gap leaves out
  // \colsx, so the reader's default spacing applies.
  if (FColumnCount > 1) {
    out += "\\cols" + Num(FColumnCount);
    if (FColumnGap >= 0) out += "\\colsx" + Num(R(FColumnGap));
    for (std::size_t n = 0; n < FColumnPropTbl.size(); ++n) {
      const TkwColumnSection& column = FColumnPropTbl[n];
      // RTF counts columns from 1, so entry 0 of the table is written as \colno1.
      out += "\\colno" + Num(static_cast<long long>(n + 1)) + "\\colsr" + Num(R(column.RightSpace)) + "\\colw" +
             Num(R(column.ColumnWidth));
    }
  }
  out += "\\sectdefaultcl";
  out += kCRLF;
  return out;
}

// The paragraph that holds the section's mark, when it ends the body.
TkwRTFParagraph* TkwRTFSection::MarkParagraph() const {
  // Only the last element qualifies, since the paragraph has to stand directly before \sect. A
  // table paragraph is refused because its cell has to close it.
  if (FBody.IsEmpty()) return nullptr;
  auto* paragraph = dynamic_cast<TkwRTFParagraph*>(FBody[FBody.GetCount() - 1]);
  return paragraph != nullptr && paragraph->GetSectionMark() && !paragraph->IsTableParagraph() ? paragraph : nullptr;
}

// Writes what is left of the section and ends it. For a section already started that is just the
// rest of the body, the \sect and the closing brace; headers or footers filled after the start are
// not written.
AnsiString TkwRTFSection::Encode() {
  AnsiString out;
  if (!FStarted) out = EncodeWords() + EncodeGroups(FHeaders, kHeaderWords);
  // The paragraph of the section mark ends with the \sect, as a paragraph of its own after it would start
  // the next page.
  TkwRTFParagraph* mark = MarkParagraph();
  // Without a mark paragraph mark is null and the whole body is written here.
  for (int i = 0; i < FBody.GetCount(); ++i)
    if (FBody[i] != mark) out += FBody[i]->Encode();
  if (!FStarted) out += EncodeGroups(FFooters, kFooterWords);
  // Written after the footer groups so that nothing comes between the paragraph's properties and
  // the \sect they have to hold for.
  if (mark != nullptr) out += mark->EncodeEndingSection();
  out += "\\sect";
  out += kCRLF;
  out += "}";
  return out;
}

// Writes the body so far without ending the section, then drops the written elements to free their
// memory; pointers to them are invalid afterwards. The footers go out before the body here, unlike
// in Encode, because they are written only on the first call.
AnsiString TkwRTFSection::EncodeStart() {
  AnsiString out;
  if (!FStarted) out = EncodeWords() + EncodeGroups(FHeaders, kHeaderWords) + EncodeGroups(FFooters, kFooterWords);
  // A paragraph holding the section mark waits: whether the section ends after it is not known yet.
  std::unique_ptr<TkwRTFElement> held;
  // Taken out before the list is encoded, as it must not be written with a \par if it turns out to
  // end the section.
  if (MarkParagraph() != nullptr) held = FBody.Extract(FBody.GetCount() - 1);
  out += EncodeList(FBody);
  FStarted = true;
  FBody.Clear();
  // Put back as the first element of the emptied body. If more elements are added, it is no longer
  // the last one, and the next call writes it as an ordinary paragraph; if not, Encode ends the
  // section with it.
  if (held) FBody.Add(std::move(held));
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFDocArea

long long TkwRTFDocArea::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

// The area owns the section and keeps the order of creation, which is the order of output. The
// factor is copied into the section here, before its sizes are scaled.
TkwRTFSection& TkwRTFDocArea::CreateSection(TkwSectionType sectionType) {
  TkwRTFSection* section = FSections.Add(std::make_unique<TkwRTFSection>(sectionType));
  section->SetRTFFactor(FRTFFactor);
  return *section;
}

TkwRTFSection& TkwRTFDocArea::CreateSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                                            TkwSectionType pageBreak) {
  TkwRTFSection* section =
      FSections.Add(std::make_unique<TkwRTFSection>(columnCount, defaultColumnSpace, columns, pageBreak));
  section->SetRTFFactor(FRTFFactor);
  return *section;
}

AnsiString TkwRTFDocArea::EncodeDocSettings() const {
  // These sizes are the document's defaults; the sections write their own after them. For the page
  // colour only the lower three bytes go into fillColor, so a flag in the top byte is dropped.
  const TkwPageSettings& doc = FDocSettings;
  AnsiString out(kCRLF);
  out += "\\paperw" + Num(R(doc.GetWidth())) + "\\paperh" + Num(R(doc.GetHeight())) + "\\margl" +
         Num(R(doc.GetLeftMargin())) + "\\margr" + Num(R(doc.GetRightMargin())) + "\\margt" +
         Num(R(doc.GetTopMargin())) + "\\margb" + Num(R(doc.GetBottomMargin())) + "\\headery" +
         Num(R(doc.GetHeaderHeight())) + "\\footery" + Num(R(doc.GetFooterHeight()));
  if (FFacingPages) out += "\\facingp";
  out += "\\nouicompat\\lnbrkrule";
  // The background: a shape filled with the page colour, shown in the page view.
  if (FPageColor)
    out += "\\viewbksp1{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}{\\sp{\\sn fFilled}{\\sv 1}}"
           "{\\sp{\\sn fillColor}{\\sv " +
           Num(static_cast<std::uint32_t>(*FPageColor) & 0xFFFFFF) + "}}{\\sp{\\sn fLine}{\\sv 0}}}}}";
  return out;
}

// The paper size stands before \sectd, outside the section's group. A started section had it
// written by EncodeOpenSection, and repeating it would put it in the middle of the body.
AnsiString TkwRTFDocArea::EncodeSection(TkwRTFSection& section) {
  if (section.GetStarted()) return section.Encode();
  return PaperWords(section) + section.Encode();
}

// Can be called several times for one section as its body fills; EncodeSection then has to end it
// before the next section is written.
AnsiString TkwRTFDocArea::EncodeOpenSection(TkwRTFSection& section) {
  if (section.GetStarted()) return section.EncodeStart();
  return PaperWords(section) + section.EncodeStart();
}

AnsiString TkwRTFDocArea::Encode() {
  AnsiString out = EncodeDocSettings();
  for (int i = 0; i < FSections.GetCount(); ++i) out += EncodeSection(*FSections[i]);
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFTextbox

TkwRTFTextbox::TkwRTFTextbox(bool isHeader) : FHeader(isHeader) {}

long long TkwRTFTextbox::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

// Returns the element's index. The list takes elements of any kind, but Encode writes only the
// paragraphs among them.
int TkwRTFTextbox::InsertElement(std::unique_ptr<TkwRTFElement> element) {
  FElementList.Add(std::move(element));
  return FElementList.GetCount() - 1;
}

// Gives the words for what the box's position is measured from. \shpbxignore and \shpbyignore tell
// the reader to go by the posrelh and posrelv properties instead.
AnsiString TkwRTFTextbox::AnchorWords() const {
  using enum TkwShapeHReference;
  using enum TkwShapeVReference;
  // A box on the page keeps the words boxes always had.
  if (FHReference == shPage && FVReference == svPage) return "\\shpbxcolumn\\shpbxignore\\shpbxpage\\shpbypage";
  AnsiString out;
  switch (FHReference) {
    case shPage: out += "\\shpbxpage"; break;
    case shMargin: out += "\\shpbxmargin"; break;
    case shColumn: out += "\\shpbxcolumn"; break;
    case shCharacter: out += "\\shpbxcolumn\\shpbxignore"; break;  // posrelh names the character
  }
  switch (FVReference) {
    case svPage: out += "\\shpbypage"; break;
    case svMargin: out += "\\shpbymargin"; break;
    case svParagraph: out += "\\shpbypara"; break;
    case svLine: out += "\\shpbypara\\shpbyignore"; break;  // posrelv names the line
  }
  return out;
}

AnsiString TkwRTFTextbox::Encode() {
  using enum TkwShapeHReference;
  using enum TkwShapeVReference;
  // Encoded once and written twice: in \shptxt for readers that know shapes and in \shprslt for
  // those that do not.
  AnsiString paragraphs;
  for (int i = 0; i < FElementList.GetCount(); ++i)
    if (auto* paragraph = dynamic_cast<TkwRTFParagraph*>(FElementList[i])) paragraphs += paragraph->Encode();

  const TkwRect& r = FRect;
  // Such a box is fully described by its anchor words and gets no posrelh or posrelv. A box in
  // line with the text gets them even when both references are the page.
  const bool onPage = FHReference == shPage && FVReference == svPage && !FInLine;
  AnsiString out(kCRLF);
  out += "{\\shp{\\*\\shpinst\\shpleft" + Num(R(r.Left)) + "\\shptop" + Num(R(r.Top)) + "\\shpright" +
         Num(R(r.Right)) + "\\shpbottom" + Num(R(r.Bottom)) + (FHeader ? "\\shpfhdr1" : "\\shpfhdr0");
  out +=
      "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
      "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}";
  out += AnchorWords();
  out += "\\shpwr" + Num(FWrap) + "\\shpwrk" + Num(FWrapSides) + (FBehindText ? "\\shpfblwtxt1" : "\\shpfblwtxt0");
  out += ShapeProperty("shapeType", 202);
  out += ShapeProperty("posh", HAlignmentDigit(FHAlignment));
  if (!onPage) {
    // Readers that go by the properties rather than the words: margin 0, page 1, column or paragraph 2,
    // character or line 3.
    static constexpr int kHDigits[] = {1, 0, 2, 3};
    // Indexed by the enumerator's value like the table above, so the order of the enumerators has
    // to match these entries and those of kDoH and kDoV below.
    static constexpr int kVDigits[] = {1, 0, 2, 3};
    out += ShapeProperty("posrelh", kHDigits[static_cast<std::size_t>(FHReference)]);
    out += ShapeProperty("posrelv", kVDigits[static_cast<std::size_t>(FVReference)]);
  }
  if (FInLine) out += ShapeProperty("fPseudoInline", 1);
  out += ShapeProperty("anchorText", VAlignmentDigit(FVAlignment));
  out += PenToShapeLineProps(FPen);
  // A box without a pen colour has no outline.
  if (FPen.Color == kRTFNoColor) out += ShapeProperty("fLine", 0);
  if (!FFilled) out += ShapeProperty("fFilled", 0);
  out += "{\\shptxt \\ltrpar \\pard\\plain" + paragraphs + "}";
  // The older drawing objects know no character or line reference, so these fall back to the
  // column and the paragraph.
  static constexpr std::string_view kDoH[] = {"\\dobxpage", "\\dobxmargin", "\\dobxcolumn", "\\dobxcolumn"};
  static constexpr std::string_view kDoV[] = {"\\dobypage", "\\dobymargin", "\\dobypara", "\\dobypara"};
  out += "{\\shprslt{\\*\\do";
  out += kDoH[static_cast<std::size_t>(FHReference)];
  out += kDoV[static_cast<std::size_t>(FVReference)];
  // The drawing object takes a corner and a size rather than four edges: left 10 and right 60 at a
  // factor of 15 give \dpx150 and \dpxsize750. The closing braces end the text, \do, \shprslt,
  // \shpinst and \shp.
  out += "\\dptxbx\\dpx" + Num(R(r.Left)) + "\\dpy" + Num(R(r.Top)) +
         "\\dpxsize" + Num(R(r.Right - r.Left)) + "\\dpysize" + Num(R(r.Bottom - r.Top)) + "{\\dptxbxtext" +
         paragraphs + "}}}}}";
  return out;
}

}  // namespace kw::rtf
