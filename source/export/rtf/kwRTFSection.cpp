#include "kwRTFSection.h"

#include <string>

#include "kwRTFParagraph.h"
#include "kwRTFUtils.h"

namespace kw::rtf {

namespace {

constexpr std::string_view kCRLF = "\r\n";

std::string Num(long long value) { return std::to_string(value); }

AnsiString ShapeProperty(std::string_view name, long long value) {
  AnsiString out = "{\\sp{\\sn ";
  out += name;
  out += "}{\\sv ";
  out += Num(value);
  out += "}}";
  out += kCRLF;
  return out;
}

int HAlignmentDigit(TkwHAlignment alignment) {
  switch (alignment) {
    case TkwHAlignment::haRight: return 3;
    case TkwHAlignment::haCenter: return 2;
    default: return 1;
  }
}

int VAlignmentDigit(TkwVAlignment alignment) {
  switch (alignment) {
    case TkwVAlignment::vaCenter: return 1;
    case TkwVAlignment::vaBottom: return 2;
    default: return 0;
  }
}

int DashingDigit(CanvasPenStyle style) {
  switch (style) {
    case CanvasPenStyle::Dash: return 1;
    case CanvasPenStyle::Dot: return 2;
    case CanvasPenStyle::DashDot: return 3;
    default: return 0;
  }
}

AnsiString EncodeList(TkwRTFElements& elements) {
  AnsiString out;
  for (int i = 0; i < elements.GetCount(); ++i) out += elements[i]->Encode();
  return out;
}

}  // namespace

AnsiString PenToShapeLineProps(const CanvasPen& pen) {
  const TColor color = pen.Color == kRTFNoColor ? kRTFNoColor : ColorToRGB(pen.Color);
  AnsiString out = ShapeProperty("lineType", 0);
  out += ShapeProperty("lineStyle", 0);
  out += ShapeProperty("lineDashing", DashingDigit(pen.Style));
  out += ShapeProperty("lineColor", static_cast<long long>(color));
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFSection

TkwRTFSection::TkwRTFSection(TkwSectionType sectionType) : FSectionType(sectionType) {}

TkwRTFSection::TkwRTFSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                             TkwSectionType pageBreak)
    : FColumnPropTbl(columns),
      FColumnCount(columnCount),
      FDefaultColumnSpace(defaultColumnSpace),
      FSectionType(TkwSectionType::stColumn),
      FPageBreak(pageBreak) {}

long long TkwRTFSection::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

TkwRTFElements& TkwRTFSection::CreateHeader() {
  if (!FHeaderElements) FHeaderElements = std::make_unique<TkwRTFElements>();
  return *FHeaderElements;
}

TkwRTFElements& TkwRTFSection::CreateFooter() {
  if (!FFooterElements) FFooterElements = std::make_unique<TkwRTFElements>();
  return *FFooterElements;
}

AnsiString TkwRTFSection::Encode() {
  const TkwPageSettings& page = FPageSettings;
  AnsiString out;
  switch (FSectionType) {
    case TkwSectionType::stNone:
      out += "\\sectd\\sbknone\\cols1{";
      break;
    case TkwSectionType::stColumn:
      // A column section stands for a continuous or a new-page section and keeps its break.
      out += FPageBreak == TkwSectionType::stPage ? "\\sectd\\sbkpage{" : "\\sectd\\sbknone{";
      out += "\\cols" + Num(FColumnCount);
      for (std::size_t n = 0; n < FColumnPropTbl.size(); ++n) {
        const TkwColumnSection& column = FColumnPropTbl[n];
        out += "\\colno" + Num(static_cast<long long>(n + 1)) + "\\colsr" + Num(R(column.RightSpace)) + "\\colw" +
               Num(R(column.ColumnWidth)) + "\\marglsxn" + Num(R(page.GetLeftMargin())) + "\\margrsxn" +
               Num(R(page.GetRightMargin()));
      }
      break;
    case TkwSectionType::stPage:
      // No blank before \sectd: after the line break it would be text of the first paragraph.
      out += kCRLF;
      out += "\\sectd{";
      if (page.GetOrientation() == TPrinterOrientation::poLandscape) out += "\\lndscpsxn";
      out += "\\dntblnsbdb\\pgwsxn" + Num(R(page.GetWidth())) + "\\pghsxn" + Num(R(page.GetHeight())) +
             "\\marglsxn" + Num(R(page.GetLeftMargin())) + "\\margrsxn" + Num(R(page.GetRightMargin())) +
             "\\margtsxn" + Num(R(page.GetTopMargin())) + "\\margbsxn" + Num(R(page.GetBottomMargin()));
      if (page.GetBinNumber() != 0)
        out += "\\binfsxn" + Num(page.GetBinNumber()) + "\\binsxn" + Num(page.GetBinNumber());
      out += "\\headery" + Num(R(page.GetHeaderHeight())) + "\\footery" + Num(R(page.GetFooterHeight())) +
             "\\sectdefaultcl";
      out += kCRLF;
      break;
  }
  if (FHeaderElements && FHeaderElements->GetCount() > 0) {
    out += "{\\header" + EncodeList(*FHeaderElements) + "}";
    out += kCRLF;
  }
  out += EncodeList(FBody);
  if (FFooterElements && FFooterElements->GetCount() > 0) {
    out += "{\\footer" + EncodeList(*FFooterElements) + "}";
    out += kCRLF;
  }
  out += "\\sect";
  out += kCRLF;
  out += "}";
  return out;
}

// ---------------------------------------------------------------------------------------------------------
// TkwRTFDocArea

long long TkwRTFDocArea::R(double value) const { return RTFWholeNumber(value * FRTFFactor); }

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
  const TkwPageSettings& doc = FDocSettings;
  AnsiString out(kCRLF);
  out += "\\paperw" + Num(R(doc.GetWidth())) + "\\paperh" + Num(R(doc.GetHeight())) + "\\margl" +
         Num(R(doc.GetLeftMargin())) + "\\margr" + Num(R(doc.GetRightMargin())) + "\\margt" +
         Num(R(doc.GetTopMargin())) + "\\margb" + Num(R(doc.GetBottomMargin())) + "\\headery" +
         Num(R(doc.GetHeaderHeight())) + "\\footery" + Num(R(doc.GetFooterHeight())) + "\\nouicompat\\lnbrkrule";
  return out;
}

AnsiString TkwRTFDocArea::EncodeSection(TkwRTFSection& section) {
  const TkwPageSettings& page = section.GetPageSettings();
  AnsiString out = "\\paperw" + Num(RTFWholeNumber(page.GetWidth() * section.GetRTFFactor())) + "\\paperh" +
                   Num(RTFWholeNumber(page.GetHeight() * section.GetRTFFactor()));
  out += section.Encode();
  return out;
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

int TkwRTFTextbox::InsertElement(std::unique_ptr<TkwRTFElement> element) {
  FElementList.Add(std::move(element));
  return FElementList.GetCount() - 1;
}

AnsiString TkwRTFTextbox::Encode() {
  AnsiString paragraphs;
  for (int i = 0; i < FElementList.GetCount(); ++i)
    if (auto* paragraph = dynamic_cast<TkwRTFParagraph*>(FElementList[i])) paragraphs += paragraph->Encode();

  const TkwRect& r = FRect;
  AnsiString out(kCRLF);
  out += "{\\shp{\\*\\shpinst\\shpleft" + Num(R(r.Left)) + "\\shptop" + Num(R(r.Top)) + "\\shpright" +
         Num(R(r.Right)) + "\\shpbottom" + Num(R(r.Bottom)) + (FHeader ? "\\shpfhdr1" : "\\shpfhdr0");
  out +=
      "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
      "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}"
      "\\shpfhdr0\\shpbxcolumn\\shpbxignore\\shpbxpage\\shpbypage"
      "\\shpwr3\\shpwrk0\\shpfblwtxt0";
  out += ShapeProperty("shapeType", 202);
  out += ShapeProperty("posh", HAlignmentDigit(FHAlignment));
  out += ShapeProperty("anchorText", VAlignmentDigit(FVAlignment));
  out += PenToShapeLineProps(FPen);
  out += "{\\shptxt \\ltrpar \\pard\\plain" + paragraphs + "}";
  out += "{\\shprslt{\\*\\do\\dobxpage\\dobypage\\dptxbx\\dpx" + Num(R(r.Left)) + "\\dpy" + Num(R(r.Top)) +
         "\\dpxsize" + Num(R(r.Right - r.Left)) + "\\dpysize" + Num(R(r.Bottom - r.Top)) + "{\\dptxbxtext" +
         paragraphs + "}}}}}";
  return out;
}

}  // namespace kw::rtf
