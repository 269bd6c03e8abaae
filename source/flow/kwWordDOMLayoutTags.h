#pragma once

// Layout tags: the layout's working state kept in the Tag of paragraphs, runs, text items, tables and laid-out
// headers and footers, and the measuring of text: breaking a paragraph's text into pieces, measuring them,
// cutting pieces wider than the region and preparing decimal-tab widths. Not thread-safe.

#include <memory>
#include <vector>

#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMParagraphs.h"

namespace kw {

class TkwNumPages;

class TkwField;
class TkwTable;
class TkwPageField;

// Sets the canvas font used to measure and draw text in `properties` (sizes kept within 1 to 1638 points;
// superscript and subscript at the size / 1.5, rounded); `font` receives it and must outlive its use on the
// canvas.
void SetMeasureFont(TkwBaseCanvas& canvas, const TkwRunProperties& properties, TkwFont& font);
// The text as measured and drawn: upper case for runs in capitals.
UnicodeString DisplayText(const UnicodeString& text, const TkwRunProperties& properties);

class TkwparagraphTag : public TkwDocItem {
 public:
  explicit TkwparagraphTag(TkwParagraph* parentPara = nullptr);

  // The paragraph the tag belongs to: follows the associated item, so a copied tag refers to its copy.
  TkwParagraph* GetParentPara() const noexcept;

  bool GetNeedRecalculation() const noexcept { return FNeedRecalculation; }
  void SetNeedRecalculation(bool value) noexcept { FNeedRecalculation = value; }
  bool GetItemsBroken() const noexcept { return FItemsBroken; }
  void SetItemsBroken(bool value) noexcept {
    FItemsBroken = value;
    FPlainText = -1;
  }
  bool GetOverflowedParagraph() const noexcept { return FOverflowedParagraph; }
  void SetOverflowedParagraph(bool value) noexcept { FOverflowedParagraph = value; }
  bool GetIsNumParagraph() const noexcept { return FIsNumPara; }
  void SetIsNumParagraph(bool value) noexcept { FIsNumPara = value; }
  bool GetIsNumRunAdded() const noexcept { return FIsNumAdded; }
  void SetIsNumRunAdded(bool value) noexcept { FIsNumAdded = value; }
  bool GetContainsField() const noexcept { return FContainsField; }
  void SetContainsField(bool value) noexcept { FContainsField = value; }
  TkwHAlignment GetNumberAlignment() const noexcept { return FHAlignment; }
  void SetNumberAlignment(TkwHAlignment value) noexcept { FHAlignment = value; }
  TkwField* GetField() const noexcept { return FFeild; }
  void SetField(TkwField* value) noexcept { FFeild = value; }

  // Appends the field (owned by the paragraph from then on) and sets ContainsField.
  void Add(TkwField* field);
  // With the label run added and items present: takes the paragraph's first item out and hands it back.
  std::unique_ptr<TkwDocItem> RemoveNumberRun();
  // rect shares a point with the paragraph's rectangle, edges included; an empty rectangle touches nothing.
  bool Intersects(const TRect& rect) const;

  void BreakTextRuns();
  // Whether the paragraph holds only runs of text and breaks without character borders; worked out once
  // after its runs are broken, since a long paragraph is asked on every page it spans.
  bool IsPlainText();
  // Returns the tab-pending flag carried to the next run.
  bool BreakTextRun(bool hasDecimalTab, TkwRun& run, bool tabEncountered, bool keepSpaces);
  static std::vector<UnicodeString> SplitAsListAndKeep(const UnicodeString& text, bool hasDecimalTab,
                                                       bool keepSpaces);
  void Measure(const TRect& displayRgn, TkwBaseCanvas& canvas);

  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  bool FNeedRecalculation = true;
  bool FItemsBroken = false;
  bool FContainsSection = false;
  bool FOverflowedParagraph = false;
  bool FIsNumPara = false;
  bool FIsNumAdded = false;
  bool FContainsField = false;
  int FPlainText = -1;  // IsPlainText's answer; -1 until asked after the runs are broken
  TkwHAlignment FHAlignment = TkwHAlignment::haLeft;
  TkwField* FFeild = nullptr;
};

class TkwTextItemTag : public TkwDocItem {
 public:
  explicit TkwTextItemTag(TkwTextitem* textItem = nullptr);

  TkwTextitem* GetTextItem() const noexcept;
  bool GetNeedRecalculation() const noexcept { return FNeedRecalculation; }
  void SetNeedRecalculation(bool value) noexcept { FNeedRecalculation = value; }
  bool GetIsTabbed() const noexcept { return FIsTabbed; }
  void SetIsTabbed(bool value) noexcept { FIsTabbed = value; }
  // The page-count field whose number the layout shows in this item; null for other text. Not copied.
  TkwNumPages* GetPageCount() const noexcept { return FPageCount; }
  void SetPageCount(TkwNumPages* value) noexcept { FPageCount = value; }
  int GetTabAccumulatedWidth() const noexcept { return FTabAccumulatedWidth; }
  void SetTabAccumulatedWidth(int value) noexcept { FTabAccumulatedWidth = value; }
  int GetTab_SpaceBeforeDecimal() const noexcept { return FTab_SpaceBeforeDecimal; }
  void SetTab_SpaceBeforeDecimal(int value) noexcept { FTab_SpaceBeforeDecimal = value; }
  const std::vector<TRect>& GetCharBBoxes() const noexcept { return FCharBBoxes; }
  int GetPixelGapForSuperscriptAndSubscript() const noexcept { return FPixelGapForSuperscriptAndSubscript; }
  // The item's width as measured before rounding; the item's own width while that is not what this
  // rounds to (pieces cut from a long item, widths set after measuring).
  double GetExactWidth() const noexcept;
  // The item's height before it was rounded to pixels, where it rounds to the item's height; else that.
  double GetExactHeight() const noexcept;

  // Measures the item's text (in upper case for capitals; the item's text stays as written) into its
  // width and height.
  void Measure(const TRect& displayRgn, const TkwRunProperties& runProperties, TkwBaseCanvas& canvas,
               const UnicodeString& accumulatedString = {}, bool tabDecimalChar = false, int prevCount = 0);
  void MeasureCharBBoxes(TkwBaseCanvas& canvas);
  // Consecutive pieces of the item's text, each fitting the region's width unless one character alone does
  // not; every piece a new measured text item with a new tag.
  std::vector<std::unique_ptr<TkwTextitem>> BreakTextItemsAsPerWindowSize(const TRect& displayRgn,
                                                                          TkwRunProperties* runProperties,
                                                                          TkwBaseCanvas& canvas);

  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  // One tag per word of the text: kept small.
  bool FNeedRecalculation = true;
  bool FIsTabbed = false;
  int FPixelGapForSuperscriptAndSubscript = 1;
  int FTabAccumulatedWidth = 0;
  int FTab_SpaceBeforeDecimal = 0;
  std::vector<TRect> FCharBBoxes;
  TkwNumPages* FPageCount = nullptr;
  double FExactWidth = -1;  // below 0 when not measured
  double FExactHeight = -1;
};

class TkwTextRunTag : public TkwDocItem {
 public:
  explicit TkwTextRunTag(TkwRun* textRun = nullptr);
  TkwRun* GetTextRun() const noexcept;
  void Measure(const TRect& displayRgn, TkwBaseCanvas& canvas, const UnicodeString& accumulatedString = {},
               bool tabDecimalChar = false, int prevCount = 0);
  std::unique_ptr<TkwDocItem> Clone() const override { return nullptr; }
};

class TkwTableTag : public TkwDocItem {
 public:
  explicit TkwTableTag(TkwDocItem* table = nullptr);
  bool GetProcessed() const noexcept { return FProcessed; }
  void SetProcessed(bool value) noexcept { FProcessed = value; }
  bool GetRenderHeaderRows() const noexcept { return FRenderHeaderRows; }
  void SetRenderHeaderRows(bool value) noexcept { FRenderHeaderRows = value; }
  std::vector<int>& GetHeaderRowIndices() noexcept { return FHeaderRowIndices; }
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  bool FProcessed = false;
  bool FRenderHeaderRows = true;
  std::vector<int> FHeaderRowIndices;
};

class TkwHeaderFooterElementTag : public TkwDocItem {
 public:
  // Null until the first PAGE field is recorded; the fields are not owned.
  std::vector<TkwPageField*>* GetPageFieldList() const noexcept { return FPageFieldList.get(); }
  void AddPageField(TkwPageField* field);
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  std::unique_ptr<std::vector<TkwPageField*>> FPageFieldList;
};

// The item's tag of class T, created (for the item) when it has none or one of another class.
TkwparagraphTag& ParagraphTagOf(TkwParagraph& paragraph);
TkwTextItemTag& TextItemTagOf(TkwTextitem& item);
TkwTextRunTag& TextRunTagOf(TkwRun& run);

}  // namespace kw
