#pragma once

// Positioned text on its way to flowing text: the runs, graphics and page data a producer (the PDF content
// extractor, the plain-text document) hands to the reflow analysers, and the lines, blocks, bands,
// columns, tables, paragraphs and sections those analysers build for the RTF writer. The classes only
// hold data.
//
// Ownership: no list here owns its entries, and a BoundingRect is a reference the producer sets, unless a
// class says otherwise. Whoever creates an item frees it. Lengths are points, as doubles.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"

namespace kw {

enum class TkwTextAlignment : std::uint8_t { taBaseline, taSuperscript, taSubscript };
enum class TkwBreakType : std::uint8_t { btNone, btPage, btPara, btLine, btTab, btColumn };
enum class TkwTabStopChar : std::uint8_t { tscNone, tscDot, tscHeavy, tscHyphen, tscMiddleDot, tscUnderscore };
enum class TkwTabStopValue : std::uint8_t { tsvStart, tsvEnd, tsvNum, tsvCenter, tsvBar, tsvClear, tsvDecimal };
enum class TkwHAlignment : std::uint8_t { haLeft, haCenter, haRight, haJustify };
enum class TkwLineSpacing : std::uint8_t { lsExact, lsAtLeast, lsSingle, lsMultiple };
enum class TkwOrientation : std::uint8_t { oPortrait, oLandscape };

// A rectangle in doubles; never normalised, so a negative width gives Right < Left.
class TkWRectF : public TObject {
 public:
  TkWRectF(double x, double y, double width, double height) noexcept
      : FX(x), FY(y), FHeight(height), FWidth(width) {}
  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  double GetWidth() const noexcept { return FWidth; }
  double GetHeight() const noexcept { return FHeight; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  void SetWidth(double value) noexcept { FWidth = value; }
  void SetHeight(double value) noexcept { FHeight = value; }
  double GetLeft() const noexcept { return FX; }
  double GetTop() const noexcept { return FY; }
  double GetRight() const noexcept { return FX + FWidth; }
  double GetBottom() const noexcept { return FY + FHeight; }

 private:
  double FX;
  double FY;
  double FHeight;
  double FWidth;
};

using TkWRectFList = RefList<TkWRectF>;

// Four margins in the unit of whoever uses them.
class TkwMargin : public TObject {
 public:
  int GetLeft() const noexcept { return FLeft; }
  int GetTop() const noexcept { return FTop; }
  int GetRight() const noexcept { return FRight; }
  int GetBottom() const noexcept { return FBottom; }
  void SetLeft(int value) noexcept { FLeft = value; }
  void SetTop(int value) noexcept { FTop = value; }
  void SetRight(int value) noexcept { FRight = value; }
  void SetBottom(int value) noexcept { FBottom = value; }

  // Copies from source to dest what this object's class knows of.
  virtual void Assign(const TkwMargin& source, TkwMargin& dest) const;
  virtual std::unique_ptr<TkwMargin> Clone() const;

 private:
  int FRight = 0;
  int FBottom = 0;
  int FTop = 0;
  int FLeft = 0;
};

// Margins with the header and footer distances and the gutter.
class TkwPageMargins : public TkwMargin {
 public:
  int GetHeader() const noexcept { return FHeader; }
  int GetFooter() const noexcept { return FFooter; }
  int GetGutter() const noexcept { return FGutter; }
  void SetHeader(int value) noexcept { FHeader = value; }
  void SetFooter(int value) noexcept { FFooter = value; }
  void SetGutter(int value) noexcept { FGutter = value; }

  // dest must be page margins (EInvalidCast otherwise, before anything is copied); header, footer and
  // gutter are copied when source is page margins too.
  void Assign(const TkwMargin& source, TkwMargin& dest) const override;
  std::unique_ptr<TkwMargin> Clone() const override;

 private:
  int FHeader = 0;
  int FFooter = 0;
  int FGutter = 0;
};

// A document item with a float box that it does not own. The box hides the item's integer rectangle,
// which these classes leave unused.
class TkwFloatBoundsItem : public TkwDocItem {
 public:
  TkWRectF* GetBoundingRect() const noexcept { return FBoundingRect; }
  void SetBoundingRect(TkWRectF* value) noexcept { FBoundingRect = value; }

 private:
  TkWRectF* FBoundingRect = nullptr;
};

// One run of text as placed on a page. Owns its font (made with the element) and its box.
class TkwTextElement : public TkwDocItem {
 public:
  TkwTextElement();

  const UnicodeString& GetText() const noexcept { return FText; }
  void SetText(UnicodeString value) { FText = std::move(value); }
  TkwFont* GetFont() const noexcept { return FFont.get(); }
  void SetFont(std::unique_ptr<TkwFont> value) noexcept { FFont = std::move(value); }
  TkWRectF* GetBoundingRect() const noexcept { return FBoundingRect.get(); }
  void SetBoundingRect(std::unique_ptr<TkWRectF> value) noexcept { FBoundingRect = std::move(value); }
  // One box per character; the boxes are not the element's.
  TkWRectFList& GetCharBoundingRect() noexcept { return FCharBoundingRect; }
  const TkWRectFList& GetCharBoundingRect() const noexcept { return FCharBoundingRect; }
  // How far each character moves the text position along its baseline, in the units of the boxes (spacing
  // included, positioning numbers between glyphs not): where the next box starts further on than this
  // advance, positioning set a gap. One per character; empty when the element's maker gives none.
  std::vector<double>& GetCharAdvances() noexcept { return FCharAdvances; }
  const std::vector<double>& GetCharAdvances() const noexcept { return FCharAdvances; }
  TkwTextAlignment GetTextAlignment() const noexcept { return FTextAlignment; }
  void SetTextAlignment(TkwTextAlignment value) noexcept { FTextAlignment = value; }
  // The break after the run.
  TkwBreakType GetTextBreak() const noexcept { return FTextBreak; }
  void SetTextBreak(TkwBreakType value) noexcept { FTextBreak = value; }
  TkwRGBColor GetColor() const noexcept { return FColor; }
  void SetColor(TkwRGBColor value) noexcept { FColor = value; }

 private:
  UnicodeString FText;
  std::unique_ptr<TkwFont> FFont;
  std::unique_ptr<TkWRectF> FBoundingRect;
  TkWRectFList FCharBoundingRect;
  std::vector<double> FCharAdvances;
  TkwTextAlignment FTextAlignment = TkwTextAlignment::taBaseline;
  TkwBreakType FTextBreak = TkwBreakType::btNone;
  TkwRGBColor FColor{};
};

// One page of positioned text. Owns its margins.
class TkwPageData : public TkwFloatBoundsItem {
 public:
  TkwPageData() : FPageMargin(std::make_unique<TkwPageMargins>()) {}
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetPageHeight() const noexcept { return FPageHeight; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  void SetPageHeight(double value) noexcept { FPageHeight = value; }
  void SetPageWidth(double value) noexcept { FPageWidth = value; }
  TkwPageMargins* GetPageMargin() const noexcept { return FPageMargin.get(); }

 private:
  TkwDocItemList FDocItems;
  double FPageHeight = 0;
  double FPageWidth = 0;
  std::unique_ptr<TkwPageMargins> FPageMargin;
};

// A filled or stroked rectangle offered to table detection.
class TkwFormatterPathElements : public TkwFloatBoundsItem {
 public:
  TkwRGBColor GetFillColor() const noexcept { return FFillColor; }
  void SetFillColor(TkwRGBColor value) noexcept { FFillColor = value; }

 private:
  TkwRGBColor FFillColor{255, 255, 255};
};

// A horizontal or vertical rule.
class TkwGraphicLine : public TObject {
 public:
  TkwGraphicLine(double startX, double startY, double endX, double endY) noexcept
      : FStartX(startX), FStartY(startY), FEndX(endX), FEndY(endY) {}
  double GetStartX() const noexcept { return FStartX; }
  double GetStartY() const noexcept { return FStartY; }
  double GetEndX() const noexcept { return FEndX; }
  double GetEndY() const noexcept { return FEndY; }
  void SetStartX(double value) noexcept { FStartX = value; }
  void SetStartY(double value) noexcept { FStartY = value; }
  void SetEndX(double value) noexcept { FEndX = value; }
  void SetEndY(double value) noexcept { FEndY = value; }

 private:
  double FStartX;
  double FStartY;
  double FEndX;
  double FEndY;
};

// A picture placed in a paragraph; the stream of encoded picture data is not the element's.
class TkwFormatterImageElement : public TkwFloatBoundsItem {
 public:
  Stream* GetImage() const noexcept { return FImage; }
  void SetImage(Stream* value) noexcept { FImage = value; }

 private:
  Stream* FImage = nullptr;
};

// A line of items built by the plain-text document's own line builder. Owns its box, made as (0,0,0,0).
class TkwLineElement : public TObject {
 public:
  TkwLineElement() : FBoundingRect(std::make_unique<TkWRectF>(0, 0, 0, 0)) {}
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  TkWRectF* GetBoundingRect() const noexcept { return FBoundingRect.get(); }
  double GetLeft() const noexcept { return FLeft; }
  double GetCenter() const noexcept { return FCenter; }
  double GetRight() const noexcept { return FRight; }
  void SetLeft(double value) noexcept { FLeft = value; }
  void SetCenter(double value) noexcept { FCenter = value; }
  void SetRight(double value) noexcept { FRight = value; }

 private:
  TkwDocItemList FDocItems;
  std::unique_ptr<TkWRectF> FBoundingRect;
  double FLeft = 0;
  double FCenter = 0;
  double FRight = 0;
};

// A line found by the reflow: text elements from left to right.
class TkwFormatterLine : public TkwFloatBoundsItem {
 public:
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetLeft() const noexcept { return FLeft; }
  double GetRight() const noexcept { return FRight; }
  double GetCenter() const noexcept { return FCenter; }
  void SetLeft(double value) noexcept { FLeft = value; }
  void SetRight(double value) noexcept { FRight = value; }
  void SetCenter(double value) noexcept { FCenter = value; }
  TkwBreakType GetBreakType() const noexcept { return FBreakType; }
  void SetBreakType(TkwBreakType value) noexcept { FBreakType = value; }

 private:
  TkwDocItemList FDocItems;
  double FLeft = 0;
  double FRight = 0;
  double FCenter = 0;
  TkwBreakType FBreakType = TkwBreakType::btNone;
};

// A text block of lines.
class TkwFormatterGroup : public TkwFloatBoundsItem {
 public:
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetLeft() const noexcept { return FLeft; }
  double GetRight() const noexcept { return FRight; }
  double GetCenter() const noexcept { return FCenter; }
  void SetLeft(double value) noexcept { FLeft = value; }
  void SetRight(double value) noexcept { FRight = value; }
  void SetCenter(double value) noexcept { FCenter = value; }
  // The edge the block's lines share: 1 left, 2 centre, 3 right, 0 none found yet.
  int GetSelectedPoint() const noexcept { return FSelectedPoint; }
  void SetSelectedPoint(int value) noexcept { FSelectedPoint = value; }
  // Whether the block can still take lines.
  bool GetIsOpen() const noexcept { return FIsOpen; }
  void SetIsOpen(bool value) noexcept { FIsOpen = value; }
  bool GetGroupInTable() const noexcept { return FGroupInTable; }
  void SetGroupInTable(bool value) noexcept { FGroupInTable = value; }
  bool GetMayBeCell() const noexcept { return FMayBeCell; }
  void SetMayBeCell(bool value) noexcept { FMayBeCell = value; }
  TkwRGBColor GetFillColor() const noexcept { return FFillColor; }
  void SetFillColor(TkwRGBColor value) noexcept { FFillColor = value; }

 private:
  TkwDocItemList FDocItems;
  double FLeft = 0;
  double FRight = 0;
  double FCenter = 0;
  int FSelectedPoint = 0;
  bool FIsOpen = true;
  bool FGroupInTable = false;
  bool FMayBeCell = false;
  TkwRGBColor FFillColor{255, 255, 255};
};

// One column of a band.
class TkwFormatterColumns : public TkwFloatBoundsItem {
 public:
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetMinX() const noexcept { return FMinX; }
  double GetMaxX() const noexcept { return FMaxX; }
  void SetMinX(double value) noexcept { FMinX = value; }
  void SetMaxX(double value) noexcept { FMaxX = value; }

 private:
  TkwDocItemList FDocItems;
  double FMinX = 0;
  double FMaxX = 0;
};

// A column of a multi-column section: its width and the space after it.
class TkwFormatterWordColumns : public TObject {
 public:
  double GetSpace() const noexcept { return FSpace; }
  double GetWidth() const noexcept { return FWidth; }
  void SetSpace(double value) noexcept { FSpace = value; }
  void SetWidth(double value) noexcept { FWidth = value; }

 private:
  double FSpace = 0;
  double FWidth = 0;
};

using TkwFormatterColumnsList = RefList<TkwFormatterColumns>;

// A horizontal band of a page found by the column analysis. Rows holds lists the band does not own either.
class TkwUnFormattedSection : public TkwFloatBoundsItem {
 public:
  int GetNumberOfColumns() const noexcept { return FColumns.GetCount(); }
  TkwFormatterColumnsList& GetColumns() noexcept { return FColumns; }
  const TkwFormatterColumnsList& GetColumns() const noexcept { return FColumns; }
  RefList<TkwFormatterWordColumns>& GetWordColumns() noexcept { return FWordColumns; }
  const RefList<TkwFormatterWordColumns>& GetWordColumns() const noexcept { return FWordColumns; }
  RefList<TkwFormatterColumnsList>& GetRows() noexcept { return FRows; }
  const RefList<TkwFormatterColumnsList>& GetRows() const noexcept { return FRows; }
  bool GetMayBeTable() const noexcept { return FMayBeTable; }
  void SetMayBeTable(bool value) noexcept { FMayBeTable = value; }

 private:
  TkwFormatterColumnsList FColumns;
  RefList<TkwFormatterWordColumns> FWordColumns;
  RefList<TkwFormatterColumnsList> FRows;
  bool FMayBeTable = false;
};

// A cell: the paragraphs in it and its width.
class TkwFormatterTableCell : public TObject {
 public:
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetWidth() const noexcept { return FWidth; }
  void SetWidth(double value) noexcept { FWidth = value; }

 private:
  TkwDocItemList FDocItems;
  double FWidth = 0;
};

class TkwFormatterTableRow : public TObject {
 public:
  RefList<TkwFormatterTableCell>& GetCells() noexcept { return FCells; }
  const RefList<TkwFormatterTableCell>& GetCells() const noexcept { return FCells; }

 private:
  RefList<TkwFormatterTableCell> FCells;
};

// A table found by the reflow. Owns its margins and its grid column widths.
class TkwFormatterTable : public TkwDocItem {
 public:
  TkwFormatterTable() : FMargin(std::make_unique<TkwPageMargins>()) {}
  RefList<TkwFormatterTableRow>& GetRows() noexcept { return FRows; }
  const RefList<TkwFormatterTableRow>& GetRows() const noexcept { return FRows; }
  TkwPageMargins* GetMargin() const noexcept { return FMargin.get(); }
  double GetIndent() const noexcept { return FIndent; }
  void SetIndent(double value) noexcept { FIndent = value; }
  std::vector<int>& GetGridColumnWidths() noexcept { return FGridColumnWidths; }
  const std::vector<int>& GetGridColumnWidths() const noexcept { return FGridColumnWidths; }

 private:
  RefList<TkwFormatterTableRow> FRows;
  std::unique_ptr<TkwPageMargins> FMargin;
  double FIndent = 0;
  std::vector<int> FGridColumnWidths;
};

// A tab stop, positioned from the paragraph's left edge.
class TkwFormatterTab : public TObject {
 public:
  TkwTabStopChar GetLeadingChar() const noexcept { return FLeadingChar; }
  void SetLeadingChar(TkwTabStopChar value) noexcept { FLeadingChar = value; }
  double GetPosition() const noexcept { return FPosition; }
  void SetPosition(double value) noexcept { FPosition = value; }
  TkwTabStopValue GetTabStopValue() const noexcept { return FTabStopValue; }
  void SetTabStopValue(TkwTabStopValue value) noexcept { FTabStopValue = value; }

 private:
  TkwTabStopChar FLeadingChar = TkwTabStopChar::tscNone;
  double FPosition = 0;
  TkwTabStopValue FTabStopValue = TkwTabStopValue::tsvStart;
};

// A paragraph of text and image elements. LineSpacing counts 240 per line under lsMultiple; NumberID and
// NumberLevel are -1 when the paragraph is not numbered.
class TkwFormatterParagraph : public TkwDocItem {
 public:
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  TkwHAlignment GetHAlignment() const noexcept { return FHAlignment; }
  void SetHAlignment(TkwHAlignment value) noexcept { FHAlignment = value; }
  int GetNumberID() const noexcept { return FNumberID; }
  void SetNumberID(int value) noexcept { FNumberID = value; }
  int GetNumberLevel() const noexcept { return FNumberLevel; }
  void SetNumberLevel(int value) noexcept { FNumberLevel = value; }
  double GetLineSpacing() const noexcept { return FLineSpacing; }
  void SetLineSpacing(double value) noexcept { FLineSpacing = value; }
  double GetSpaceBefore() const noexcept { return FSpaceBefore; }
  void SetSpaceBefore(double value) noexcept { FSpaceBefore = value; }
  double GetSpaceAfter() const noexcept { return FSpaceAfter; }
  void SetSpaceAfter(double value) noexcept { FSpaceAfter = value; }
  double GetRightIndent() const noexcept { return FRightIndent; }
  void SetRightIndent(double value) noexcept { FRightIndent = value; }
  double GetLeftIndent() const noexcept { return FLeftIndent; }
  void SetLeftIndent(double value) noexcept { FLeftIndent = value; }
  double GetFirstLineIndent() const noexcept { return FFirstLineIndent; }
  void SetFirstLineIndent(double value) noexcept { FFirstLineIndent = value; }
  double GetHangingLinesIndent() const noexcept { return FHangingLinesIndent; }
  void SetHangingLinesIndent(double value) noexcept { FHangingLinesIndent = value; }
  TkwLineSpacing GetLineSpacingRule() const noexcept { return FLineSpacingRule; }
  void SetLineSpacingRule(TkwLineSpacing value) noexcept { FLineSpacingRule = value; }
  RefList<TkwFormatterTab>& GetTabs() noexcept { return FTabs; }
  const RefList<TkwFormatterTab>& GetTabs() const noexcept { return FTabs; }

 private:
  TkwDocItemList FDocItems;
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  int FNumberID = -1;
  int FNumberLevel = -1;
  double FLineSpacing = 240;
  double FSpaceBefore = 0;
  double FSpaceAfter = 8;
  double FRightIndent = 0;
  double FLeftIndent = 0;
  double FFirstLineIndent = 0;
  double FHangingLinesIndent = 0;
  TkwLineSpacing FLineSpacingRule = TkwLineSpacing::lsMultiple;
  RefList<TkwFormatterTab> FTabs;
};

// A section of paragraphs and tables. Owns its margins. The orientation reads oLandscape until the
// producer sets the real one.
class TkwFormatterSection : public TkwDocItem {
 public:
  TkwFormatterSection() : FPageMargin(std::make_unique<TkwPageMargins>()) {}
  TkwDocItemList& GetDocItems() noexcept { return FDocItems; }
  const TkwDocItemList& GetDocItems() const noexcept { return FDocItems; }
  double GetPageHeight() const noexcept { return FPageHeight; }
  void SetPageHeight(double value) noexcept { FPageHeight = value; }
  double GetPageWidth() const noexcept { return FPageWidth; }
  void SetPageWidth(double value) noexcept { FPageWidth = value; }
  double GetSpaceBetweenColumns() const noexcept { return FSpaceBetweenColumns; }
  void SetSpaceBetweenColumns(double value) noexcept { FSpaceBetweenColumns = value; }
  bool GetEqualWidthColumns() const noexcept { return FEqualWidthColumns; }
  void SetEqualWidthColumns(bool value) noexcept { FEqualWidthColumns = value; }
  bool GetIsTitlePage() const noexcept { return FIsTitlePage; }
  void SetIsTitlePage(bool value) noexcept { FIsTitlePage = value; }
  TkwPageMargins* GetPageMargin() const noexcept { return FPageMargin.get(); }
  TkwOrientation GetOrientation() const noexcept { return FOrientation; }
  void SetOrientation(TkwOrientation value) noexcept { FOrientation = value; }
  RefList<TkwFormatterWordColumns>& GetColumns() noexcept { return FColumns; }
  const RefList<TkwFormatterWordColumns>& GetColumns() const noexcept { return FColumns; }
  TkwSectionType GetSectionType() const noexcept { return FSectionType; }
  void SetSectionType(TkwSectionType value) noexcept { FSectionType = value; }

 private:
  TkwDocItemList FDocItems;
  double FPageHeight = 0;
  double FPageWidth = 0;
  double FSpaceBetweenColumns = 0;
  bool FEqualWidthColumns = true;
  bool FIsTitlePage = false;
  std::unique_ptr<TkwPageMargins> FPageMargin;
  TkwOrientation FOrientation = TkwOrientation::oLandscape;
  RefList<TkwFormatterWordColumns> FColumns;
  TkwSectionType FSectionType = TkwSectionType::stNextPage;
};

enum class TkwListNotification : std::uint8_t { lnAdded, lnExtracted, lnDeleted };

// A list of items it does not own that raises OnNotify after every change made through it, the count
// already updated: once per item added, taken out (Extract) or dropped (Delete, Remove, Clear). Changes
// made through a plain TkwDocItemList reference to it are not reported.
class TkwNotifyingDocItemList : public TkwDocItemList {
 public:
  using TNotifyEvent = std::function<void(TObject* sender, TkwDocItem* item, TkwListNotification action)>;

  explicit TkwNotifyingDocItemList(TObject* sender = nullptr) noexcept : FSender(sender) {}
  TkwNotifyingDocItemList(const TkwNotifyingDocItemList&) = delete;
  TkwNotifyingDocItemList& operator=(const TkwNotifyingDocItemList&) = delete;

  const TNotifyEvent& GetOnNotify() const noexcept { return FOnNotify; }
  void SetOnNotify(TNotifyEvent value) { FOnNotify = std::move(value); }

  int Add(TkwDocItem* item) {
    const int index = TkwDocItemList::Add(item);
    Notify(item, TkwListNotification::lnAdded);
    return index;
  }
  void Insert(int index, TkwDocItem* item) {
    TkwDocItemList::Insert(index, item);
    Notify(item, TkwListNotification::lnAdded);
  }
  void Delete(int index) {
    TkwDocItem* item = TkwDocItemList::Extract(index);
    Notify(item, TkwListNotification::lnDeleted);
  }
  TkwDocItem* Extract(int index) {
    TkwDocItem* item = TkwDocItemList::Extract(index);
    Notify(item, TkwListNotification::lnExtracted);
    return item;
  }
  int Remove(const TkwDocItem* item) {
    const int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  void Clear() {
    while (!IsEmpty()) Delete(GetCount() - 1);
  }

 private:
  void Notify(TkwDocItem* item, TkwListNotification action) {
    if (FOnNotify) FOnNotify(FSender, item, action);
  }

  TObject* FSender;
  TNotifyEvent FOnNotify;
};

// The items passed from one reflow stage to the next. The list is the collection's; the items are not.
class TkwDataCollection : public TObject {
 public:
  TkwDataCollection() : FCollection(this) {}
  TkwNotifyingDocItemList& GetCollection() noexcept { return FCollection; }
  const TkwNotifyingDocItemList& GetCollection() const noexcept { return FCollection; }

 private:
  TkwNotifyingDocItemList FCollection;
};

}  // namespace kw
