#pragma once

// The shared item, canvas and document-type model: document items and composites, the drawing attributes
// and the abstract canvas, the abstract page, the document handler with its events, and document metadata.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Geometry.h"
#include "Lists.h"
#include "Object.h"
#include "Set.h"
#include "Streams.h"
#include "Strings.h"

namespace kw {

enum class TkwDocumentType : std::uint8_t {
  dtFixed, dtFlow, dtImage, dtComposite, dtSpreadSheet, dtVideo, dtDynamic, dtPresentation
};
enum class TkwMeasurementUnit : std::uint8_t { muPixels, muPoints, muInches, muMM, muTwips, muEMU };
enum class TkwEngineCapability : std::uint8_t { ecOpen, ecSave, ecEdit };
using TkwEngineCapabilities = TkwSet<TkwEngineCapability>;
enum class TkwOutputItem : std::uint8_t { oiElement, oiPage, oiDocument };
enum class TkwDocumentOperation : std::uint8_t { doOpen, doModify, doPrint, doFormFill, doSave, doContentCopy };
enum class TkwSectionType : std::uint8_t {
  stNextPage, stOddPageSection, stEvenPageSection, stContinuous, stColumnSection
};

// Enumerations of the flow document model (formatting, tables, pictures, shapes, styles, lists, fields).
enum class TkwVAlignment : std::uint8_t { vaTop, vaCenter, vaBottom, vaBoth };
enum class TkwSpacingRule : std::uint8_t { srAuto, srExact, srAtleast };
enum class TkwDashStyle : std::uint8_t { dsSolid, dsDash, dsDot, dsDashDot, dsDashDotDot, dsCustom };
// The lines a border is drawn with, besides its dash: one line, a thick one, two or three lines, a thin and a
// thick line (in that order from the inside, "thin-thick") with a small, medium or large gap, waves, a
// dash with small gaps, a dash-dot stroke, and the lit and shaded borders. Dotted and dashed borders are
// single lines of their dash style.
enum class TkwBorderKind : std::uint8_t {
  bkSingle, bkThick, bkDouble, bkTriple, bkThinThickSmall, bkThickThinSmall, bkThinThickThinSmall,
  bkThinThickMedium, bkThickThinMedium, bkThinThickThinMedium, bkThinThickLarge, bkThickThinLarge,
  bkThinThickThinLarge, bkWave, bkDoubleWave, bkDashSmallGap, bkDashDotStroked, bkEmboss, bkEngrave, bkOutset,
  bkInset
};
enum class TkwPageBorderDisplay : std::uint8_t { pbdAllPages, pbdFirstPage, pbdNotFirstPage };
enum class TkwPageBorderZOrder : std::uint8_t { pbzBack, pbzFront };
enum class TkwPageBorderOffsetFrom : std::uint8_t { pbofPage, pbofText };
enum class TkwWidthType : std::uint8_t { wtAuto, wtUnits, wtFixed, wtPercent, wtNoWidth };
enum class TkwTableAnchor : std::uint8_t { taMargin, taPage, taText };
enum class TkwBorderType : std::uint8_t { Left, Top, Right, Bottom, InsideH, InsideV };
enum class TkwTableRegions : std::uint8_t {
  trBandedColumns, trEvenColumnBanding, trBandedRows, trEvenRowBanding, trFirstRow, trLastRow, trFirstColumn,
  trLastColumn, trTopLeft, trTopRight, trBottomLeft, trBottomRight, trWholeTable
};
enum class TkwTextDirection : std::uint8_t {
  tdLeftToRight, tdLeftToRightRotated, tdRightToLeft, tdRightToLeftRotated, tdTopToBottom, tdTopToBottomRotated
};
enum class TkwMergeCellsOption : std::uint8_t { mcoNone, mcoRestart, mcoContinue, mcoEnd };
enum class TkwResourceLoc : std::uint8_t { rlFile, rlStream, rlObject, rlOmbraImgEng };
enum class TkwImageFormat : std::uint8_t {
  ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4, ifTIFF, ifCustom
};
enum class TkwDrawingHAlignment : std::uint8_t {
  dhaLeft, dhaRight, dhaCenter, dhaInside, dhaOutside, dhaNoAlignment
};
enum class TkwDrawingVAlignment : std::uint8_t {
  dvaTop, dvaCenter, dvaBottom, dvaInside, dvaOutside, dvaNoAlignment
};
enum class TkwHRelativePosition : std::uint8_t {
  hrpCharacter, hrpColumn, hrpMargin, hrpLeftMargin, hrpRightMargin, hrpPage, hrpInsideMargin, hrpOutsideMargin
};
enum class TkwVRelativePosition : std::uint8_t {
  vrpLine, vrpBottomMargin, vrpInsideMargin, vrpMargin, vrpTopMargin, vrpOutsideMargin, vrpPage, vrpParagraph
};
enum class TkwWrapText : std::uint8_t { wtBothSides, wtLargest, wtLeft, wtRight };
enum class TkwAutoFit : std::uint8_t { afNoAutoFit, afNormalAutoFit, afShapeAutoFit };
// Where a text box's text stands between its top and bottom inner margins when shorter than the room.
enum class TkwTextAnchor : std::uint8_t { taTop, taCenter, taBottom };
enum class TkwFillMode : std::uint8_t { fmAlternate, fmWinding };
enum class TkwCombineMode : std::uint8_t { cmComplement, cmExclude, cmIntersect, cmReplace, cmUnion, cmXor };
enum class TkwStyleType : std::uint8_t { stParagraph, stCharecter, stLinked, stTable, stNumbering };
enum class TkwNumFmt : std::uint8_t {
  nfBullet, nfDecimal, nfLowerLetter, nfUpperLetter, nfLowerRoman, nfUpperRoman, nfCardinalText
};
enum class TkwNumDefType : std::uint8_t { ndtHybridMultilevel, ndtMultilevel, ndtSingleLevel };
enum class TkwNumType : std::uint8_t { ntAbstract, ntConcrete };
enum class TkwFieldType : std::uint8_t {
  ftNotDefined, ftDateTime, ftMerge, ftDocInfo, ftAuthor, ftSubject, ftKeyWords, ftTitle
};
enum class TkwFieldFormattingType : std::uint8_t { fftCharFormat, fftMergeFormat };
enum class TkwFieldInstruction : std::uint8_t { fiNone, fiPage, fiNumPages };

// Sets of unnamed element numbers recording which formatting values a source stated explicitly: character
// values in elements 0 to 39 (1 bold, 2 italic, 4 underline, 8 colour, 16 font size, 32 strike-out),
// paragraph values in elements 0 to 23 (1 alignment, 4 list level, 8 numbering id).
using TkwExplicitlySetValues = TkwSet<std::uint8_t>;
using TkwExplicitlySetParaProperties = TkwSet<std::uint8_t>;

// 1-based page numbers in the order requested, duplicates allowed.
using TkwPageRange = std::vector<int>;

// ---------------------------------------------------------------------------------------------------------
// Colours and points

struct TkwRGBColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  // The 32-bit form the drawing platform takes: Red + Green * 256 + Blue * 65536.
  std::uint32_t ToColorRef() const noexcept { return Red | (Green << 8) | (std::uint32_t{Blue} << 16); }
  friend bool operator==(const TkwRGBColor&, const TkwRGBColor&) = default;
};

TkwRGBColor MakeRGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept;
bool SameRGBColor(const TkwRGBColor& a, const TkwRGBColor& b) noexcept;

// A point of the flow model's vector graphics.
class TkwPoint : public TObject {
 public:
  TkwPoint(long double x, long double y) : FX(x), FY(y) {}
  long double GetX() const noexcept { return FX; }
  long double GetY() const noexcept { return FY; }
  void SetX(long double value) noexcept { FX = value; }
  void SetY(long double value) noexcept { FY = value; }

 private:
  long double FX;
  long double FY;
};

// ---------------------------------------------------------------------------------------------------------
// Drawing attributes and the abstract canvas

class TkwBaseCanvas;
class TkwCompositeDocItem;

enum class TkwPenStyle : std::uint8_t {
  psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate
};

// The pen that draws a border or line of a given dash; custom dashes draw solid.
constexpr TkwPenStyle PenStyleOf(TkwDashStyle style) noexcept {
  switch (style) {
    case TkwDashStyle::dsDash: return TkwPenStyle::psDash;
    case TkwDashStyle::dsDot: return TkwPenStyle::psDot;
    case TkwDashStyle::dsDashDot: return TkwPenStyle::psDashDot;
    case TkwDashStyle::dsDashDotDot: return TkwPenStyle::psDashDotDot;
    default: return TkwPenStyle::psSolid;
  }
}
enum class TkwBrushStyle : std::uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum class TkwPenJoinStyle : std::uint8_t { pjsNone, pjsBevel, pjsMiter, pjsRound };
enum class TkwPenCapStyle : std::uint8_t { pcsNone, pcsRound, pcsSquare, pcsFlat };
enum class TkwFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut, fsColor, fsFontSize };
using TkwFontStyles = TkwSet<TkwFontStyle>;
enum class TkwFontFamily : std::uint8_t { ffNil, ffRoman, ffSwiss, ffModern, ffScript, ffDecor, ffTech, ffBidi };
using TkwFontFamilies = TkwSet<TkwFontFamily>;

// One point of a figure list. A move starts a figure; a line point, or the last of three curve points (two
// control points, then the end of a cubic curve), extends it; a close joins it back to its start (its
// coordinates are not used).
enum class TkwPathPointKind : std::uint8_t { ppMoveTo, ppLineTo, ppCurveTo, ppClose };
struct TkwPathPoint {
  TkwPathPointKind Kind = TkwPathPointKind::ppMoveTo;
  double X = 0;
  double Y = 0;
  friend bool operator==(const TkwPathPoint&, const TkwPathPoint&) = default;
};

// Each attribute class copies only from an object of its own class; Assign from anything else does nothing.
class TkwPen : public TObject {
 public:
  TkwRGBColor Color{};
  TkwPenStyle Style = TkwPenStyle::psSolid;
  int Width = 0;
  void Assign(const TObject* source);
};

class TkwBrush : public TObject {
 public:
  TkwRGBColor Color{};
  TkwBrushStyle Style = TkwBrushStyle::bsSolid;
  void Assign(const TObject* source);
};

class TkwFont : public TObject {
 public:
  int FontIndex = 0;
  int CharacterSet = 0;
  TkwFontFamilies FontFamily{};
  int FontPitch = 0;
  UnicodeString Name;
  int Size = 8;  // points
  TkwFontStyles Style{};
  // Copies everything but FontIndex.
  void Assign(const TObject* source);
};

// The surface document items draw on and measure text with. Pen, font and brush are references the canvas
// neither creates nor frees: the drawing code sets them around each call. Operations the implementation
// does not provide raise EAbstractError.
class TkwBaseCanvas : public TObject {
 public:
  // The parameterless form has no surface until CreateCanvas; the other draws on `surface`.
  TkwBaseCanvas() = default;
  explicit TkwBaseCanvas(TObject* surface) {}
  TkwBaseCanvas(const TkwBaseCanvas&) = delete;
  TkwBaseCanvas& operator=(const TkwBaseCanvas&) = delete;

  virtual TSize Measure(const UnicodeString& text);
  // Measure's width before it is rounded to pixels; by default Measure's.
  virtual double MeasureWidth(const UnicodeString& text);
  // Measure's height before it is rounded to pixels; by default Measure's.
  virtual double MeasureHeight(const UnicodeString& text);
  virtual std::unique_ptr<Stream> GetImageStream(std::span<const std::uint8_t> bytes);
  virtual void DrawString(const UnicodeString& text, int left, int top, bool isHighlighted);
  virtual void DrawImage(Stream* stream, const TRect& rect);
  // DrawImage with each colour channel of a raster picture scaled by contrast about mid-grey and offset by
  // brightness (a share of full intensity); by default the picture draws as it is.
  virtual void DrawAdjustedImage(Stream* stream, const TRect& rect, double contrast, double brightness);
  virtual void DrawLine(TPoint startPoint, TPoint endPoint);
  virtual void DrawRect(const TRect& rect, bool isFill, bool isStroke);
  // The ellipse inside rect, filled in the brush and outlined in the pen as asked.
  virtual void DrawEllipse(const TRect& rect, bool isFill, bool isStroke);
  // The figures of points (page coordinates, fractions allowed), filled in the brush where an odd number of
  // their edges surround a point, and outlined in the pen, as asked. Points before the first move and curves
  // short of their three points are left out.
  virtual void DrawPath(std::span<const TkwPathPoint> points, bool isFill, bool isStroke);
  // Turns later drawing clockwise by degrees about centre (after any turn in force), until the matching
  // PopRotation; by default nothing turns.
  virtual void PushRotation(TPoint centre, int degrees) {}
  // Brings back the turn in force before the last PushRotation; without one, nothing happens.
  virtual void PopRotation() {}
  // Cuts later drawing to rect within the clip in force, until the matching PopClip; by default nothing
  // is cut.
  virtual void PushClip(const TRect& rect) {}
  // Brings back the clip in force before the last PushClip; without one, nothing happens.
  virtual void PopClip() {}
  // Gives a canvas made without a surface its own (a recording surface).
  virtual void CreateCanvas();

  TkwPen* GetPen() const noexcept { return FPen; }
  TkwFont* GetFont() const noexcept { return FFont; }
  TkwBrush* GetBrush() const noexcept { return FBrush; }
  void SetPen(TkwPen* value) noexcept { FPen = value; }
  void SetFont(TkwFont* value) noexcept { FFont = value; }
  void SetBrush(TkwBrush* value) noexcept { FBrush = value; }

 private:
  TkwPen* FPen = nullptr;
  TkwFont* FFont = nullptr;
  TkwBrush* FBrush = nullptr;
};

// A class reference to a canvas implementation: its two virtual constructors.
struct TkwCanvasClass {
  std::unique_ptr<TkwBaseCanvas> (*Create)() = nullptr;
  std::unique_ptr<TkwBaseCanvas> (*CreateOn)(TObject* surface) = nullptr;
  bool IsAssigned() const noexcept { return Create != nullptr && CreateOn != nullptr; }
};

template <typename TCanvas>
TkwCanvasClass CanvasClassOf() {
  return {[]() -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<TCanvas>(); },
          [](TObject* surface) -> std::unique_ptr<TkwBaseCanvas> { return std::make_unique<TCanvas>(surface); }};
}

// The canvas class that code uses when it needs a canvas without knowing the implementation. Installed once
// at start-up by the canvas implementation's registration; empty until then.
const TkwCanvasClass& GetDefaultCanvasClass() noexcept;
void SetDefaultCanvasClass(const TkwCanvasClass& value) noexcept;

// ---------------------------------------------------------------------------------------------------------
// Document items

// A positioned item in integer coordinates of its measurement unit. BoundingRect always equals
// (X, Y, X + Width, Y + Height); nothing normalises it. The item owns the item in Tag and nothing else.
class TkwDocItem : public TObject {
 public:
  TkwDocItem() = default;
  TkwDocItem(const TkwDocItem&) = delete;
  TkwDocItem& operator=(const TkwDocItem&) = delete;
  ~TkwDocItem() override;

  virtual void Draw(TkwBaseCanvas& canvas);
  // A new item copying this one; the caller owns it. The base makes a plain TkwDocItem whatever the class.
  virtual std::unique_ptr<TkwDocItem> Clone() const;
  // Copies the item state of source into dest; called on the source, whose class decides what is copied.
  virtual void Assign(const TkwDocItem& source, TkwDocItem& dest) const;

  TRect GetBoundingRect() const noexcept { return FBoundingRect; }
  void SetBoundingRect(const TRect& value) noexcept;
  int GetX() const noexcept { return FX; }
  int GetY() const noexcept { return FY; }
  int GetWidth() const noexcept { return FWidth; }
  int GetHeight() const noexcept { return FHeight; }
  void SetX(int value) noexcept;
  void SetY(int value) noexcept;
  void SetWidth(int value) noexcept;
  void SetHeight(int value) noexcept;
  void ShiftByOffset(int xOffset, int yOffset) noexcept;

  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  TkwMeasurementUnit GetMeasurementUnit() const noexcept { return FMeasurementUnit; }
  void SetMeasurementUnit(TkwMeasurementUnit value) noexcept { FMeasurementUnit = value; }
  bool GetDirty() const noexcept { return FDirty; }
  void SetDirty(bool value) noexcept { FDirty = value; }
  bool GetMarkForDelete() const noexcept { return FMarkForDelete; }
  void SetMarkForDelete(bool value) noexcept { FMarkForDelete = value; }
  int GetAdditionalInfo() const noexcept { return FAdditionalInfo; }
  void SetAdditionalInfo(int value) noexcept { FAdditionalInfo = value; }

  TkwDocItem* GetPrevElement() const noexcept { return FPrevElement; }
  TkwDocItem* GetNextElement() const noexcept { return FNextElement; }
  void SetPrevElement(TkwDocItem* value) noexcept { FPrevElement = value; }
  void SetNextElement(TkwDocItem* value) noexcept { FNextElement = value; }
  TkwCompositeDocItem* GetParent() const noexcept { return FParent; }
  void SetParent(TkwCompositeDocItem* value) noexcept { FParent = value; }
  TkwDocItem* GetAssociatedItem() const noexcept { return FAssociatedItem; }
  void SetAssociatedItem(TkwDocItem* value) noexcept { FAssociatedItem = value; }
  // The owned attached item.
  TkwDocItem* GetTag() const noexcept { return FTag.get(); }
  void SetTag(std::unique_ptr<TkwDocItem> value) noexcept { FTag = std::move(value); }
  std::unique_ptr<TkwDocItem> TakeTag() noexcept { return std::move(FTag); }

 private:
  void UpdateBoundingRect() noexcept;

  TRect FBoundingRect{};
  TkwMeasurementUnit FMeasurementUnit = TkwMeasurementUnit::muPixels;
  bool FDirty = false;
  bool FMarkForDelete = false;
  int FWidth = 0;
  int FHeight = 0;
  TkwDocItem* FPrevElement = nullptr;
  TkwDocItem* FNextElement = nullptr;
  int FAdditionalInfo = 0;
  std::unique_ptr<TkwDocItem> FTag;
  TkwDocItem* FAssociatedItem = nullptr;
  int FPageNumber = 0;
  TkwCompositeDocItem* FParent = nullptr;
  int FX = 0;
  int FY = 0;
};

using TkwDocItemList = RefList<TkwDocItem>;

// A document item holding children. The composite owns and frees its children although the list itself
// does not: Remove, RemoveAt and Clear hand them back to the caller unfreed. It does not maintain the
// children's Parent or neighbour links.
class TkwCompositeDocItem : public TkwDocItem {
 public:
  TkwCompositeDocItem() = default;
  ~TkwCompositeDocItem() override;

  // The base composite makes no copy: null. Composite kinds that are copied override it.
  std::unique_ptr<TkwDocItem> Clone() const override;
  // Item state, then dest's former children are freed and replaced by clones of source's children
  // (children that make no clone are skipped).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;

  const TkwDocItemList& GetItems() const noexcept { return FItems; }
  int GetCount() const noexcept { return FItems.GetCount(); }
  TkwDocItem* GetItem(int index) const { return FItems.GetItem(index); }
  int GetIndexOf(const TkwDocItem* item) const noexcept { return FItems.IndexOf(item); }
  // Add and Insert take ownership of the item.
  void Add(TkwDocItem* item) { FItems.Add(item); }
  void Insert(int index, TkwDocItem* item) { FItems.Insert(index, item); }
  void Remove(const TkwDocItem* item) { FItems.Remove(item); }
  TkwDocItem* RemoveAt(int index);
  void Clear() noexcept { FItems.Clear(); }
  void ShiftElementsByOffset(int xOffset, int yOffset, bool includeCurrent) noexcept;

 private:
  void FreeChildren() noexcept;
  TkwDocItemList FItems;
};

// ---------------------------------------------------------------------------------------------------------
// Pages and documents

struct TkwPageSize {
  double Height = 0;
  double Width = 0;
};

// The abstract page. Its operations raise EAbstractError unless a page type implements them.
class TkwPage : public TkwDocItem {
 public:
  virtual bool Add(TkwDocItem* item);
  // The page's positioned items; they belong to the page.
  virtual TkwDocItemList& GetPageElements();
  // In the document's current measurement unit.
  virtual TkwPageSize GetPageSize();
};

class TkwNeedPasswordEventArgs : public TObject {
 public:
  bool GetCancel() const noexcept { return FCancel; }
  void SetCancel(bool value) noexcept { FCancel = value; }
  bool GetForceFullPermission() const noexcept { return FForceFullPermission; }
  void SetForceFullPermission(bool value) noexcept { FForceFullPermission = value; }
  const UnicodeString& GetPassword() const noexcept { return FPassword; }
  void SetPassword(UnicodeString value) { FPassword = std::move(value); }
  // Set by the raiser only.
  TkwDocumentOperation GetOperation() const noexcept { return FOperation; }
  void SetOperation(TkwDocumentOperation value) noexcept { FOperation = value; }
  int GetAttemptCount() const noexcept { return FAttemptCount; }
  void SetAttemptCount(int value) noexcept { FAttemptCount = value; }

 private:
  bool FCancel = false;
  bool FForceFullPermission = false;
  TkwDocumentOperation FOperation = TkwDocumentOperation::doOpen;
  UnicodeString FPassword;
  int FAttemptCount = 0;
};

class TkwNeedOutputFileNameEventArgs : public TObject {
 public:
  TkwNeedOutputFileNameEventArgs(TkwOutputItem outputItem, int pageNumber, int pageCount)
      : FOutputItem(outputItem), FPageNumber(pageNumber), FPageCount(pageCount) {}
  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  void SetFileName(UnicodeString value) { FFileName = std::move(value); }
  TkwOutputItem GetOutputItem() const noexcept { return FOutputItem; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  int GetPageCount() const noexcept { return FPageCount; }

 private:
  UnicodeString FFileName;
  TkwOutputItem FOutputItem;
  int FPageNumber;
  int FPageCount;
};

class TkwNeedOutputStreamEventArgs : public TObject {
 public:
  TkwNeedOutputStreamEventArgs(TkwOutputItem outputItem, int pageNumber, int pageCount)
      : FOutputItem(outputItem), FPageNumber(pageNumber), FPageCount(pageCount) {}
  const UnicodeString& GetExtension() const noexcept { return FExtension; }
  void SetExtension(UnicodeString value) { FExtension = std::move(value); }
  // The answer: a stream the host owns.
  Stream* GetOutputStream() const noexcept { return FOutputStream; }
  void SetOutputStream(Stream* value) noexcept { FOutputStream = value; }
  TkwOutputItem GetOutputItem() const noexcept { return FOutputItem; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  int GetPageCount() const noexcept { return FPageCount; }

 private:
  UnicodeString FExtension;
  Stream* FOutputStream = nullptr;
  TkwOutputItem FOutputItem;
  int FPageNumber;
  int FPageCount;
};

class TkwBeginCopyPageEventArgs : public TObject {
 public:
  int GetInputPageNumber() const noexcept { return FInputPageNumber; }
  void SetInputPageNumber(int value) noexcept { FInputPageNumber = value; }

 private:
  int FInputPageNumber = 0;
};

class TkwEndCopyPageEventArgs : public TObject {
 public:
  int GetInputPageNumber() const noexcept { return FInputPageNumber; }
  void SetInputPageNumber(int value) noexcept { FInputPageNumber = value; }
  int GetOutputPageNumber() const noexcept { return FOutputPageNumber; }
  void SetOutputPageNumber(int value) noexcept { FOutputPageNumber = value; }

 private:
  int FInputPageNumber = 0;
  int FOutputPageNumber = 0;
};

using TkwNeedPasswordEvent = std::function<void(TObject& sender, TkwNeedPasswordEventArgs& args)>;
using TkwNeedOutputFileName = std::function<void(TObject& sender, TkwNeedOutputFileNameEventArgs& args)>;
using TkwNeedOutputStreamEvent = std::function<void(TObject& sender, TkwNeedOutputStreamEventArgs& args)>;
using TkwBeginCopyPageEvent = std::function<void(TObject& sender, TkwBeginCopyPageEventArgs& args)>;
using TkwEndCopyPageEvent = std::function<void(TObject& sender, TkwEndCopyPageEventArgs& args)>;

// Document metadata.
class TkwDocumentInfo : public TObject {
 public:
  const UnicodeString& GetAuthor() const noexcept { return FAuthor; }
  const UnicodeString& GetTitle() const noexcept { return FTitle; }
  const UnicodeString& GetCreator() const noexcept { return FCreator; }
  const UnicodeString& GetSubject() const noexcept { return FSubject; }
  const UnicodeString& GetKeyWords() const noexcept { return FKeyWords; }
  const UnicodeString& GetComments() const noexcept { return FComments; }
  void SetAuthor(UnicodeString value) { FAuthor = std::move(value); }
  void SetTitle(UnicodeString value) { FTitle = std::move(value); }
  void SetCreator(UnicodeString value) { FCreator = std::move(value); }
  void SetSubject(UnicodeString value) { FSubject = std::move(value); }
  void SetKeyWords(UnicodeString value) { FKeyWords = std::move(value); }
  void SetComments(UnicodeString value) { FComments = std::move(value); }

  // Copies all six texts, empty ones included, from source to dest through dest's setters.
  static void Assign(const TkwDocumentInfo& source, TkwDocumentInfo& dest);
  std::unique_ptr<TkwDocumentInfo> Clone() const;

 private:
  UnicodeString FAuthor;
  UnicodeString FTitle;
  UnicodeString FCreator;
  UnicodeString FSubject;
  UnicodeString FKeyWords;
  UnicodeString FComments;
};

// Parameters for a document type's encoder; the base class has none. Not owned by the document.
class TkwEncoderParams : public TObject {};

// The document-type contract: load a file or stream into pages, report them, save, and raise the events
// for passwords, output targets and page copying. The class operations GetEngineCapabilities and
// GetDocumentType are static members that each document type declares again.
class TkwBaseDocumentHandler : public TObject {
 public:
  TkwBaseDocumentHandler() = default;
  TkwBaseDocumentHandler(const TkwBaseDocumentHandler&) = delete;
  TkwBaseDocumentHandler& operator=(const TkwBaseDocumentHandler&) = delete;
  ~TkwBaseDocumentHandler() override;

  static TkwEngineCapabilities GetEngineCapabilities() { return {}; }
  static TkwDocumentType GetDocumentType() { return TkwDocumentType::dtFixed; }

  virtual TkwMeasurementUnit GetMeasurementUnit() const { return FMeasurementUnit; }
  virtual void SetMeasurementUnit(TkwMeasurementUnit value) { FMeasurementUnit = value; }
  // 1-based page number; null when the document has no such page.
  virtual TkwPage* GetPage(int index);
  virtual int GetPageCount();
  virtual void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password);
  // With freeStream the document takes the stream and frees it.
  virtual void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream);
  virtual bool Save();
  virtual bool SaveToFile(const UnicodeString& fileName);
  virtual bool SaveToStream(Stream& stream);
  // Does nothing; document types take pages through TkwBaseDocument::Assign.
  void Assign(TkwBaseDocumentHandler& sourceDocument, const UnicodeString& pageRange) {}

  bool GetIsLoaded() const noexcept { return FIsLoaded; }
  void SetIsLoaded(bool value) noexcept { FIsLoaded = value; }
  TkwDocumentInfo* GetDocumentInfo() const noexcept { return FDocumentInfo.get(); }
  void SetDocumentInfo(std::unique_ptr<TkwDocumentInfo> value) noexcept { FDocumentInfo = std::move(value); }
  TkwEncoderParams* GetEncoderParams() const noexcept { return FEncoderParams; }
  void SetEncoderParams(TkwEncoderParams* value) noexcept { FEncoderParams = value; }
  const UnicodeString& GetOutFilePath() const noexcept { return FOutFilePath; }
  Stream* GetOutStream() const noexcept { return FOutStream; }
  bool GetStreamOutput() const noexcept { return FStreamOutput; }

  void SetOnNeedPassword(TkwNeedPasswordEvent handler) { FOnNeedPassword = std::move(handler); }
  void SetOnNeedOutputFileName(TkwNeedOutputFileName handler) { FOnNeedOutputFileName = std::move(handler); }
  void SetOnNeedOutputStream(TkwNeedOutputStreamEvent handler) { FOnNeedOutputStream = std::move(handler); }
  void SetBeginAssignPage(TkwBeginCopyPageEvent handler) { FBeginAssignPage = std::move(handler); }
  void SetEndAssignPage(TkwEndCopyPageEvent handler) { FEndAssignPage = std::move(handler); }
  const TkwNeedPasswordEvent& GetOnNeedPassword() const noexcept { return FOnNeedPassword; }

 protected:
  // Asks the host where the next output item goes: the file-name event when assigned, else the stream
  // event; the answer lands in OutFilePath or OutStream and StreamOutput says which one holds.
  void DoNeedOutput(TkwOutputItem outputItem, int pageNumber, int pageCount);
  // Raises the copy-page events, when assigned, around one copied page.
  void DoBeginAssignPage(int inputPageNumber);
  void DoEndAssignPage(int inputPageNumber, int outputPageNumber);
  // Raises OnNeedPassword when assigned; answers false when no handler is assigned.
  bool DoNeedPassword(TkwNeedPasswordEventArgs& args);

  // Keeps the stream a document was loaded from; owned when freeStream.
  void SetSourceStream(Stream* stream, bool freeStream);
  Stream* GetSourceStream() const noexcept { return FStream; }

  UnicodeString FFileName;

 private:
  TkwEncoderParams* FEncoderParams = nullptr;
  TkwBeginCopyPageEvent FBeginAssignPage;
  TkwEndCopyPageEvent FEndAssignPage;
  TkwNeedOutputFileName FOnNeedOutputFileName;
  TkwNeedOutputStreamEvent FOnNeedOutputStream;
  std::unique_ptr<TkwDocumentInfo> FDocumentInfo;
  bool FIsLoaded = false;
  TkwMeasurementUnit FMeasurementUnit = TkwMeasurementUnit::muPixels;
  TkwNeedPasswordEvent FOnNeedPassword;
  Stream* FStream = nullptr;
  std::unique_ptr<Stream> FOwnedStream;
  UnicodeString FOutFilePath;
  Stream* FOutStream = nullptr;
  bool FStreamOutput = false;
};

}  // namespace kw
