#pragma once

// The body of an RTF document: the document area (document-wide page properties, then its sections),
// sections (a break, page geometry, columns, headers and footers for all, first, left or right pages, the
// body) and text boxes (a shape holding paragraphs, with a drawing-object fallback). Lengths are screen pixels, written
// times RTFFactor (twips per pixel, 15 unless a caller sets another).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Canvas.h"
#include "kwRTFElement.h"
#include "kwRTFWriterSettings.h"

namespace kw::rtf {

class TkwRTFParagraph;

// The pen colour that draws nothing; a shape line keeps it as it is.
inline constexpr TColor kRTFNoColor = 0x1FFFFFFF;
inline constexpr double kDefaultRTFFactor = 1440.0 / 96.0;

struct TkwColumnSection {
  double RightSpace = 0;  // the gap after the column
  double ColumnWidth = 0;
};
using TkwColumnSections = std::vector<TkwColumnSection>;

// Where a section starts: on the same page, a new page, a new column, the next even or odd page.
enum class TkwSectionBreak : std::uint8_t { sbNone, sbPage, sbColumn, sbEvenPage, sbOddPage };
// How a section's page numbers are shown.
enum class TkwPageNumberFormat : std::uint8_t { pnDecimal, pnUpperRoman, pnLowerRoman, pnUpperLetter, pnLowerLetter };
// The pages a header or footer shows on: all, the section's first, left (even) or right (odd) pages.
enum class TkwHeaderFooterPages : std::uint8_t { hpAll, hpFirst, hpLeft, hpRight };

class TkwRTFSection : public TkwRTFElement {
 public:
  explicit TkwRTFSection(TkwSectionType sectionType);
  // A column section. pageBreak is the break of the section it stands for: stPage starts a new page,
  // anything else continues the page.
  TkwRTFSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                TkwSectionType pageBreak = TkwSectionType::stNone);

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etSection; }
  // The whole section: its words, headers, body, footers and \\sect; once EncodeStart began it, the rest of
  // the body and the \\sect. A paragraph holding the section mark (TkwRTFParagraph::GetSectionMark) that
  // ends the body is ended by the \\sect.
  AnsiString Encode() override;
  // The section so far, left open: its words, headers and footers the first time, then the body, which is
  // freed; a paragraph holding the section mark at its end is kept for what follows.
  AnsiString EncodeStart();
  // Whether EncodeStart began the section.
  bool GetStarted() const noexcept { return FStarted; }

  // The header or footer list of those pages, created on first request.
  TkwRTFElements& CreateHeader(TkwHeaderFooterPages pages = TkwHeaderFooterPages::hpAll);
  TkwRTFElements& CreateFooter(TkwHeaderFooterPages pages = TkwHeaderFooterPages::hpAll);
  TkwRTFElements* GetHeaderElements(TkwHeaderFooterPages pages = TkwHeaderFooterPages::hpAll) noexcept {
    return FHeaders[static_cast<std::size_t>(pages)].get();
  }
  TkwRTFElements& GetBody() noexcept { return FBody; }
  TkwRTFElements* GetFooterElements(TkwHeaderFooterPages pages = TkwHeaderFooterPages::hpAll) noexcept {
    return FFooters[static_cast<std::size_t>(pages)].get();
  }

  TkwPageSettings& GetPageSettings() noexcept { return FPageSettings; }
  const TkwPageSettings& GetPageSettings() const noexcept { return FPageSettings; }
  void SetPageSettings(const TkwPageSettings& value) { FPageSettings.Assign(value); }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  const TkwColumnSections& GetColumnPropTbl() const noexcept { return FColumnPropTbl; }
  int GetColumnCount() const noexcept { return FColumnCount; }
  int GetDefaultColumnSpace() const noexcept { return FDefaultColumnSpace; }
  TkwSectionType GetSectionType() const noexcept { return FSectionType; }
  TkwSectionType GetPageBreak() const noexcept { return FPageBreak; }
  // The break the section starts with; the constructors set it from the section type and page break.
  TkwSectionBreak GetBreak() const noexcept { return FBreak; }
  void SetBreak(TkwSectionBreak value) noexcept { FBreak = value; }
  // The first page shows the hpFirst header and footer.
  bool GetTitlePage() const noexcept { return FTitlePage; }
  void SetTitlePage(bool value) noexcept { FTitlePage = value; }
  // The number of the section's first page; none: its pages go on counting from the page before.
  std::optional<int> GetPageNumberStart() const noexcept { return FPageNumberStart; }
  void SetPageNumberStart(std::optional<int> value) noexcept { FPageNumberStart = value; }
  TkwPageNumberFormat GetPageNumberFormat() const noexcept { return FPageNumberFormat; }
  void SetPageNumberFormat(TkwPageNumberFormat value) noexcept { FPageNumberFormat = value; }
  // The gap between columns of equal width, written when no column of ColumnPropTbl states its own.
  double GetColumnGap() const noexcept { return FColumnGap; }
  void SetColumnGap(double value) noexcept { FColumnGap = value; }
  void SetColumnCount(int value) noexcept { FColumnCount = value; }

 private:
  long long R(double value) const;
  // From \\sectd to the end of the section's words.
  AnsiString EncodeWords() const;
  TkwRTFParagraph* MarkParagraph() const;

  std::array<std::unique_ptr<TkwRTFElements>, 4> FHeaders;
  TkwRTFElements FBody;
  std::array<std::unique_ptr<TkwRTFElements>, 4> FFooters;
  TkwPageSettings FPageSettings;
  double FRTFFactor = kDefaultRTFFactor;
  TkwColumnSections FColumnPropTbl;
  int FColumnCount = 1;
  int FDefaultColumnSpace = 0;  // kept, not written
  TkwSectionType FSectionType = TkwSectionType::stNone;
  TkwSectionType FPageBreak = TkwSectionType::stNone;
  TkwSectionBreak FBreak = TkwSectionBreak::sbNone;
  bool FTitlePage = false;
  std::optional<int> FPageNumberStart;
  TkwPageNumberFormat FPageNumberFormat = TkwPageNumberFormat::pnDecimal;
  double FColumnGap = -1;
  bool FStarted = false;
};

class TkwRTFDocArea : public TkwRTFElement {
 public:
  TkwRTFDocArea() = default;

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etDocArea; }
  // EncodeDocSettings, then EncodeSection of every section.
  AnsiString Encode() override;
  // The document-wide page properties that open the document area.
  AnsiString EncodeDocSettings() const;
  // One section with the paper size that precedes it (the rest of a section EncodeOpenSection began).
  static AnsiString EncodeSection(TkwRTFSection& section);
  // A section so far, left open (TkwRTFSection::EncodeStart), with the paper size the first time.
  static AnsiString EncodeOpenSection(TkwRTFSection& section);
  // Frees the sections (a writer that encoded them keeps their text).
  void ClearSections() noexcept { FSections.Clear(); }
  // Frees the sections from index on.
  void DeleteSectionsFrom(int index) {
    while (FSections.GetCount() > index && index >= 0) FSections.Delete(FSections.GetCount() - 1);
  }
  // Frees the first count sections.
  void DeleteFirstSections(int count) {
    for (int i = 0; i < count && FSections.GetCount() > 0; ++i) FSections.Delete(0);
  }

  // A new section at the end, writing at the document area's RTFFactor.
  TkwRTFSection& CreateSection(TkwSectionType sectionType);
  TkwRTFSection& CreateSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                               TkwSectionType pageBreak = TkwSectionType::stNone);

  const ObjectList<TkwRTFSection>& GetSections() const noexcept { return FSections; }
  TkwPageSettings& GetDocSettings() noexcept { return FDocSettings; }
  // Left and right pages have headers and footers of their own ("\\facingp").
  bool GetFacingPages() const noexcept { return FFacingPages; }
  void SetFacingPages(bool value) noexcept { FFacingPages = value; }
  // The colour of the pages, written as the document's background; none for white pages.
  std::optional<TColor> GetPageColor() const noexcept { return FPageColor; }
  void SetPageColor(std::optional<TColor> value) noexcept { FPageColor = value; }
  void SetDocSettings(const TkwPageSettings& value) { FDocSettings.Assign(value); }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }

 private:
  long long R(double value) const;

  ObjectList<TkwRTFSection> FSections;
  TkwPageSettings FDocSettings;
  double FRTFFactor = kDefaultRTFFactor;
  bool FFacingPages = false;
  std::optional<TColor> FPageColor;
};

// What a shape's offsets count from across and down: the page, the margins, the column or the character the
// shape is anchored at; the page, the margins, the paragraph or the line the shape is anchored in.
enum class TkwShapeHReference : std::uint8_t { shPage, shMargin, shColumn, shCharacter };
enum class TkwShapeVReference : std::uint8_t { svPage, svMargin, svParagraph, svLine };

class TkwRTFTextbox : public TkwRTFElement {
 public:
  explicit TkwRTFTextbox(bool isHeader);

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etShape; }
  // A shape of type 202 at Rect on the page (HAlignment haGeneral) or aligned on it, holding the paragraphs
  // of ElementList (other elements are not written), then the same paragraphs in a drawing-object text box
  // for readers without shapes. A pen without colour draws no outline.
  AnsiString Encode() override;

  // Appends; answers the element's index.
  int InsertElement(std::unique_ptr<TkwRTFElement> element);
  const TkwRTFElements& GetElementList() const noexcept { return FElementList; }

  const TkwRect& GetRect() const noexcept { return FRect; }
  void SetRect(const TkwRect& value) noexcept { FRect = value; }
  TkwHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  void SetHAlignment(TkwHAlignment value) noexcept { FHAlignment = value; }
  TkwVAlignment GetVAlignment() const noexcept { return FVAlignment; }
  void SetVAlignment(TkwVAlignment value) noexcept { FVAlignment = value; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  bool GetHeader() const noexcept { return FHeader; }
  const CanvasPen& GetPen() const noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  // How text flows around the box (\shpwrN: 1 above and below, 2 around, 3 not at all, 4 tight, 5 through),
  // on which sides (\shpwrkN: 0 both, 1 left, 2 right, 3 the larger) and whether it lies behind the text.
  int GetWrap() const noexcept { return FWrap; }
  void SetWrap(int value) noexcept { FWrap = value; }
  int GetWrapSides() const noexcept { return FWrapSides; }
  void SetWrapSides(int value) noexcept { FWrapSides = value; }
  bool GetBehindText() const noexcept { return FBehindText; }
  void SetBehindText(bool value) noexcept { FBehindText = value; }
  // Whether the box is filled (white); one that is not shows what lies behind it.
  bool GetFilled() const noexcept { return FFilled; }
  void SetFilled(bool value) noexcept { FFilled = value; }
  // What Rect counts from (the page unless set); Rect's left and top are the offsets from there.
  TkwShapeHReference GetHReference() const noexcept { return FHReference; }
  void SetHReference(TkwShapeHReference value) noexcept { FHReference = value; }
  TkwShapeVReference GetVReference() const noexcept { return FVReference; }
  void SetVReference(TkwShapeVReference value) noexcept { FVReference = value; }
  // A box standing in its line as a character of Rect's size: it moves with the text and takes room in the
  // line (Rect's left and top are 0); readers without such shapes place it at the anchor's start.
  bool GetInLine() const noexcept { return FInLine; }
  void SetInLine(bool value) noexcept { FInLine = value; }

 private:
  // The words and properties that say what the offsets count from.
  AnsiString AnchorWords() const;

  TkwShapeHReference FHReference = TkwShapeHReference::shPage;
  TkwShapeVReference FVReference = TkwShapeVReference::svPage;
  bool FInLine = false;
  int FWrap = 3;
  bool FFilled = true;
  int FWrapSides = 0;
  bool FBehindText = false;
  long long R(double value) const;

  TkwRect FRect{};
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  TkwVAlignment FVAlignment = TkwVAlignment::vaTop;
  TkwRTFElements FElementList;
  double FRTFFactor = kDefaultRTFFactor;
  bool FHeader;
  CanvasPen FPen{kRTFNoColor, 1, CanvasPenStyle::Solid};
};

// The shape line properties of a pen: lineType, lineStyle, lineDashing and lineColor (RGB as a decimal
// number, system colours resolved, kRTFNoColor kept), each followed by CRLF.
AnsiString PenToShapeLineProps(const CanvasPen& pen);

}  // namespace kw::rtf
