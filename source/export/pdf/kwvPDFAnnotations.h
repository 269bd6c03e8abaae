#pragma once

// Annotation and action records that callers queue on the extended PDF engine, and the texts the engine
// writes for them. Records are plain data; the engine owns every record handed to it. Coordinates are in
// the engine's measurement unit, relative to the page's content area, until the engine queues the record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kwvCustomWriterHelper.h"

namespace kw::writer {

enum class TkwAnnotBrushStyle : std::uint8_t { absSolid, absDashed, absBeveled, absInset, absUnderline };

class TkwAnnotBrush {
 public:
  int GetWidth() const noexcept { return FWidth; }
  // A width of 0 or less is ignored.
  void SetWidth(int value) noexcept {
    if (value > 0) FWidth = value;
  }
  TkwAnnotBrushStyle Style = TkwAnnotBrushStyle::absSolid;

 private:
  int FWidth = 1;
};

enum class TkwAnnotActionType : std::uint8_t { aaGoTo, aaURI, aaNamed, aaGoToR, aaLaunch, aaJavaScript };

// Destination fit modes: 0 /XYZ left top zoom, 1 /Fit, 2 /FitH top, 3 /FitV left, 4 /FitR left bottom right top.
// Named actions: 0 next page, 1 previous page, 2 first page, 3 last page.
class TkwAnnotAction {
 public:
  explicit TkwAnnotAction(TkwAnnotActionType type = TkwAnnotActionType::aaGoTo) noexcept : FSubType(type) {}
  virtual ~TkwAnnotAction() = default;
  TkwAnnotActionType GetSubType() const noexcept { return FSubType; }

 protected:
  TkwAnnotActionType FSubType;
};

// Go to a page of this document (GoTo, 1-based PageNo) or of another file (GoToR: PageNo is 1-based here and
// written 0-based, the remote file's own numbering).
class TkwGoToAction : public TkwAnnotAction {
 public:
  TkwGoToAction() noexcept : TkwAnnotAction(TkwAnnotActionType::aaGoTo) {}
  int PageNo = 1;
  int FitMode = 0;
  double Left = 0, Top = 0, Right = 0, Bottom = 0, Zoom = 0;
};
class TkwGoToRAction : public TkwGoToAction {
 public:
  TkwGoToRAction() noexcept { FSubType = TkwAnnotActionType::aaGoToR; }
  UnicodeString FileName;
  bool NewWindow = false;
};
class TkwURIAction : public TkwAnnotAction {
 public:
  TkwURIAction() noexcept : TkwAnnotAction(TkwAnnotActionType::aaURI) {}
  UnicodeString URI;
};
class TkwNamedAction : public TkwAnnotAction {
 public:
  TkwNamedAction() noexcept : TkwAnnotAction(TkwAnnotActionType::aaNamed) {}
  int Named = 0;
};
class TkwLaunchAction : public TkwAnnotAction {
 public:
  TkwLaunchAction() noexcept : TkwAnnotAction(TkwAnnotActionType::aaLaunch) {}
  UnicodeString FileName;
  bool NewWindow = false;
};
class TkwJavaScriptAction : public TkwAnnotAction {
 public:
  TkwJavaScriptAction() noexcept : TkwAnnotAction(TkwAnnotActionType::aaJavaScript) {}
  UnicodeString Script;
};

enum class TkwAnnotSubtype : std::uint8_t {
  asNone, asText, asFreeText, asLink, asLine, asSquare, asCircle, asPolygon, asPolyLine, asStamp, asMarkup,
  asCaret, asInk, asFileAttachment
};

// The common annotation: written with the common entries only. Colours are TColor values (0x00BBGGRR).
class TkwPDFAnnot {
 public:
  TkwPDFAnnot() noexcept = default;
  virtual ~TkwPDFAnnot() = default;
  TkwAnnotSubtype GetSubtype() const noexcept { return FSubtype; }

  TkwRect Rect;
  std::unique_ptr<TkwAnnotBrush> Brush;
  std::unique_ptr<TkwAnnotAction> Action;
  TColor BackgroundColor = 0xFFFFFF;
  TColor BorderColor = 0;
  UnicodeString Contents, Title, Subject;
  // Set by the engine when queued.
  int PageNo = 0;

 protected:
  explicit TkwPDFAnnot(TkwAnnotSubtype subtype) noexcept : FSubtype(subtype) {}
  TkwAnnotSubtype FSubtype = TkwAnnotSubtype::asNone;
};

// Icons: "Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert".
class TkwTextAnnot : public TkwPDFAnnot {
 public:
  TkwTextAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asText) {}
  int Icon = 0;
  bool Open = false;
};
// Alignment: left, right, center.
class TkwFreeTextAnnot : public TkwPDFAnnot {
 public:
  TkwFreeTextAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asFreeText) {}
  int Alignment = 0;
  UnicodeString FontName = u"Helvetica";
  int FontSize = 12;
  TColor TextColor = 0;
};
// Highlight: /N, /I, /O, /P.
class TkwLinkAnnot : public TkwPDFAnnot {
 public:
  TkwLinkAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asLink) {}
  int Highlight = 1;
  int BorderWidth = 0;
};
// The drawing data lines, squares, circles and polygons share. Line endings index "None", "Butt", "Square",
// "Circle", "Diamond", "OpenArrow", "ClosedArrow", "ROpenArrow", "RClosedArrow"; border styles /S, /D, /B,
// /I, /U; the border effect is "S" (none) or "C" (cloudy).
class TkwShapeAnnot : public TkwPDFAnnot {
 public:
  int Width = 1;
  std::vector<int> Dash{3};
  int BorderStyle = 0;
  TColor InteriorColor = 0xFFFFFF;
  bool Cloudy = false;
  int Intensity = 0;
  double Differences[4] = {0, 0, 0, 0};
  int StartEnding = 0, EndEnding = 0;
  // Line end points, polygon and polyline vertices.
  std::vector<TkwPoint> Points;

 protected:
  using TkwPDFAnnot::TkwPDFAnnot;
};
class TkwLineAnnot : public TkwShapeAnnot {
 public:
  TkwLineAnnot() noexcept : TkwShapeAnnot(TkwAnnotSubtype::asLine) {}
};
class TkwSquareAnnot : public TkwShapeAnnot {
 public:
  TkwSquareAnnot() noexcept : TkwShapeAnnot(TkwAnnotSubtype::asSquare) {}
};
class TkwCircleAnnot : public TkwShapeAnnot {
 public:
  TkwCircleAnnot() noexcept : TkwShapeAnnot(TkwAnnotSubtype::asCircle) {}
};
class TkwPolygonAnnot : public TkwShapeAnnot {
 public:
  TkwPolygonAnnot() noexcept : TkwShapeAnnot(TkwAnnotSubtype::asPolygon) {}
};
class TkwPolyLineAnnot : public TkwShapeAnnot {
 public:
  TkwPolyLineAnnot() noexcept : TkwShapeAnnot(TkwAnnotSubtype::asPolyLine) {}
};
// Names: Approved, Experimental, NotApproved, AsIs, Expired, NotForPublicRelease, Confidential, Final, Sold,
// Departmental, ForComment, TopSecret, Draft, ForPublicRelease.
class TkwStampAnnot : public TkwPDFAnnot {
 public:
  TkwStampAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asStamp) {}
  int Name = 0;
};
// Kinds: /Highlight, /Underline, /Squiggly, /StrikeOut; QuadPoints four corners per quadrilateral.
class TkwMarkupAnnot : public TkwPDFAnnot {
 public:
  TkwMarkupAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asMarkup) {}
  int Kind = 0;
  std::vector<TkwPoint> QuadPoints;
};
// Symbols: /P, /None.
class TkwCaretAnnot : public TkwPDFAnnot {
 public:
  TkwCaretAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asCaret) {}
  int Symbol = 0;
  double Differences[4] = {0, 0, 0, 0};
};
class TkwInkAnnot : public TkwPDFAnnot {
 public:
  TkwInkAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asInk) {}
  std::vector<TkwPoint> Points;
};
// Icons: /Graph, /PushPin, /Paperclip, /Tag. FileName is a path, written as UTF-8.
class TkwFileAttachmentAnnot : public TkwPDFAnnot {
 public:
  TkwFileAttachmentAnnot() noexcept : TkwPDFAnnot(TkwAnnotSubtype::asFileAttachment) {}
  UnicodeString FileName;
  int Icon = 0;
  // The file's bytes, read by the engine when the record is queued.
  std::vector<std::uint8_t> Data;
};

// The actions run when a page opens and closes; PageNo is 1-based.
class TkwPageEventAction {
 public:
  int PageNo = -1;
  std::unique_ptr<TkwAnnotAction> OpenAction;
  std::unique_ptr<TkwAnnotAction> CloseAction;
};

// Scripts run on document events; cleared when a document starts.
class TkwDocEventJSAction {
 public:
  UnicodeString BeforeClose, BeforePrint, BeforeSave, AfterSave, AfterPrint;
  bool IsEmpty() const noexcept {
    return BeforeClose.empty() && BeforePrint.empty() && BeforeSave.empty() && AfterSave.empty() &&
           AfterPrint.empty();
  }
  void Clear() noexcept { *this = {}; }
};

// Scripts and launches, which PDF/A files may not carry.
bool IsActionRefusedInPDFA(const TkwAnnotAction* action) noexcept;
// Subtypes that PDF/A-1 does not allow: those newer than PDF 1.4, and file attachments.
bool IsSubtypeRefusedInPDFA1(TkwAnnotSubtype subtype) noexcept;

// Hexadecimal, upper case.
std::string HexOf(std::string_view bytes);
// FE FF and the UTF-16BE code units.
std::string UTF16BEWithMark(std::u16string_view text);

}  // namespace kw::writer
