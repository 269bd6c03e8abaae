#pragma once

// The body of an RTF document: the document area (document-wide page properties, then its sections),
// sections (continuous, new page or column section, with header, body and footer elements) and text
// boxes (a shape holding paragraphs, with a drawing-object fallback). Lengths are screen pixels, written
// times RTFFactor (twips per pixel, 15 unless a caller sets another).

#include <cstdint>
#include <memory>
#include <vector>

#include "Canvas.h"
#include "kwRTFElement.h"
#include "kwRTFWriterSettings.h"

namespace kw::rtf {

// The pen colour that draws nothing; a shape line keeps it as it is.
inline constexpr TColor kRTFNoColor = 0x1FFFFFFF;
inline constexpr double kDefaultRTFFactor = 1440.0 / 96.0;

struct TkwColumnSection {
  double RightSpace = 0;  // the gap after the column
  double ColumnWidth = 0;
};
using TkwColumnSections = std::vector<TkwColumnSection>;

class TkwRTFSection : public TkwRTFElement {
 public:
  explicit TkwRTFSection(TkwSectionType sectionType);
  // A column section. pageBreak is the break of the section it stands for: stPage starts a new page,
  // anything else continues the page.
  TkwRTFSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                TkwSectionType pageBreak = TkwSectionType::stNone);

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etSection; }
  AnsiString Encode() override;

  // The header or footer list, created on first request.
  TkwRTFElements& CreateHeader();
  TkwRTFElements& CreateFooter();
  TkwRTFElements* GetHeaderElements() noexcept { return FHeaderElements.get(); }
  TkwRTFElements& GetBody() noexcept { return FBody; }
  TkwRTFElements* GetFooterElements() noexcept { return FFooterElements.get(); }

  TkwPageSettings& GetPageSettings() noexcept { return FPageSettings; }
  void SetPageSettings(const TkwPageSettings& value) { FPageSettings.Assign(value); }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  const TkwColumnSections& GetColumnPropTbl() const noexcept { return FColumnPropTbl; }
  int GetColumnCount() const noexcept { return FColumnCount; }
  int GetDefaultColumnSpace() const noexcept { return FDefaultColumnSpace; }
  TkwSectionType GetSectionType() const noexcept { return FSectionType; }
  TkwSectionType GetPageBreak() const noexcept { return FPageBreak; }

 private:
  long long R(double value) const;

  std::unique_ptr<TkwRTFElements> FHeaderElements;
  TkwRTFElements FBody;
  std::unique_ptr<TkwRTFElements> FFooterElements;
  TkwPageSettings FPageSettings;
  double FRTFFactor = kDefaultRTFFactor;
  TkwColumnSections FColumnPropTbl;
  int FColumnCount = 1;
  int FDefaultColumnSpace = 0;  // kept, not written
  TkwSectionType FSectionType = TkwSectionType::stNone;
  TkwSectionType FPageBreak = TkwSectionType::stNone;
};

class TkwRTFDocArea : public TkwRTFElement {
 public:
  TkwRTFDocArea() = default;

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etDocArea; }
  // EncodeDocSettings, then EncodeSection of every section.
  AnsiString Encode() override;
  // The document-wide page properties that open the document area.
  AnsiString EncodeDocSettings() const;
  // One section with the paper size that precedes it.
  static AnsiString EncodeSection(TkwRTFSection& section);
  // Frees the sections (a writer that encoded them keeps their text).
  void ClearSections() noexcept { FSections.Clear(); }

  // A new section at the end, writing at the document area's RTFFactor.
  TkwRTFSection& CreateSection(TkwSectionType sectionType);
  TkwRTFSection& CreateSection(int columnCount, int defaultColumnSpace, const TkwColumnSections& columns,
                               TkwSectionType pageBreak = TkwSectionType::stNone);

  const ObjectList<TkwRTFSection>& GetSections() const noexcept { return FSections; }
  TkwPageSettings& GetDocSettings() noexcept { return FDocSettings; }
  void SetDocSettings(const TkwPageSettings& value) { FDocSettings.Assign(value); }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }

 private:
  long long R(double value) const;

  ObjectList<TkwRTFSection> FSections;
  TkwPageSettings FDocSettings;
  double FRTFFactor = kDefaultRTFFactor;
};

class TkwRTFTextbox : public TkwRTFElement {
 public:
  explicit TkwRTFTextbox(bool isHeader);

  // A shape of type 202 holding the paragraphs of ElementList (other elements are not written), then
  // the same paragraphs in a drawing-object text box for readers without shapes.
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

 private:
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
