#pragma once

// Sections of the flow model: page geometry, text columns, page border and the six header and footer
// variants of a run of body elements.
//
// Ownership: a section owns its body children (as every composite does), page border, margins, columns and
// headers and footers. A header or footer owns its content items and the drawables of its latest layout
// (or the copies its Assign made); its laid-out list also refers to model items it does not own. Not
// thread-safe.

#include <memory>
#include <optional>

#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMProperties.h"

namespace kw {

class TkwParagraph;

// One explicitly described text column: its width and the gap after it, in pixels.
class TkwWordColumn : public TObject {
 public:
  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int value) noexcept { FWidth = value; }
  int Getspace() const noexcept { return Fspace; }
  void Setspace(int value) noexcept { Fspace = value; }
  std::unique_ptr<TkwWordColumn> Clone() const { return std::make_unique<TkwWordColumn>(*this); }

 private:
  int FWidth = 0;
  int Fspace = 0;
};

// A header or footer of a section: the content as read, and the drawable items the layout made of it once
// per section between startY and endY. Only the laid-out items draw.
class TkwHeaderFooterElement : public TkwDocItem {
 public:
  int GetstartY() const noexcept { return FstartY; }
  void SetstartY(int value) noexcept { FstartY = value; }
  int GetendY() const noexcept { return FendY; }
  void SetendY(int value) noexcept { FendY = value; }
  // Empty until the layout hands over its items.
  const TkwDocItemList& GetlayoutedElements() const noexcept { return FlayoutedElements; }
  // A new layout: the list to draw, and the drawables made for it, which the element keeps until its next
  // layout (those of the former one are freed, copies Assign made included). Model items in the list
  // stay the model's.
  void SetlayoutedElements(TkwDocItemList value, ObjectList<TkwDocItem> madeForIt = {}) {
    FlayoutedElements = std::move(value);
    FOwnedLayoutItems = std::move(madeForIt);
  }
  // The drawables the next layout frees.
  const ObjectList<TkwDocItem>& GetOwnedLayoutItems() const noexcept { return FOwnedLayoutItems; }
  // The paragraphs and tables as read, appended by the reader; owned.
  ObjectList<TkwDocItem>& Getelements() noexcept { return Felements; }
  const ObjectList<TkwDocItem>& Getelements() const noexcept { return Felements; }
  void Setelements(ObjectList<TkwDocItem> value) noexcept { Felements = std::move(value); }
  // The search text of the laid-out items; owned.
  TkwRawPageTextItems* GetRawPageTextItems() const noexcept { return FrawPageSearchItems.get(); }
  void SetRawPageTextItems(std::unique_ptr<TkwRawPageTextItems> value) noexcept {
    FrawPageSearchItems = std::move(value);
  }

  void Draw(TkwBaseCanvas& canvas) override;
  // Source and dest must be of one class (EInvalidCast otherwise). dest's laid-out list becomes copies of
  // source's laid-out items, and copies of source's content are appended to dest's content.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;

 private:
  int FstartY = 0;
  TkwDocItemList FlayoutedElements;
  ObjectList<TkwDocItem> Felements;
  int FendY = 0;
  std::unique_ptr<TkwRawPageTextItems> FrawPageSearchItems;
  ObjectList<TkwDocItem> FOwnedLayoutItems;  // drawables of the latest layout, or copies Assign made
};

class TkwHeader : public TkwHeaderFooterElement {
 public:
  std::unique_ptr<TkwDocItem> Clone() const override;
};

class TkwFooter : public TkwHeaderFooterElement {
 public:
  std::unique_ptr<TkwDocItem> Clone() const override;
};

// A section: its body elements (paragraphs and tables) as children and the page settings they are laid out
// with. A new section is a US Letter page (816 x 1056 pixels) with margins of 96 pixels.
class TkwSection : public TkwCompositeDocItem {
 public:
  TkwSection();
  ~TkwSection() override;

  bool GetBiDi() const noexcept { return FBiDi; }
  void SetBiDi(bool value) noexcept { FBiDi = value; }
  TkwPageBorder* GetPageBorder() const noexcept { return FPageBorder.get(); }
  void SetPageBorder(std::unique_ptr<TkwPageBorder> value) noexcept { FPageBorder = std::move(value); }
  ObjectList<TkwWordColumn>& GetColumns() noexcept { return FColumns; }
  const ObjectList<TkwWordColumn>& GetColumns() const noexcept { return FColumns; }
  TkwPageMargins& GetPageMargin() const noexcept { return *FPageMargin; }
  int GetPageHeight() const noexcept { return FPageHeight; }
  void SetPageHeight(int value) noexcept { FPageHeight = value; }
  int GetPageWidth() const noexcept { return FPageWidth; }
  void SetPageWidth(int value) noexcept { FPageWidth = value; }
  TkwOrientation GetOrientation() const noexcept { return FOrientation; }
  void SetOrientation(TkwOrientation value) noexcept { FOrientation = value; }
  TkwHeader& GetFirstPageHeader() const noexcept { return *FFirstPageHeader; }
  TkwHeader& GetEvenPageHeader() const noexcept { return *FEvenPageHeader; }
  // The odd-page header.
  TkwHeader& GetDefaultPageHeader() const noexcept { return *FOddPageHeader; }
  TkwFooter& GetFirstPageFooter() const noexcept { return *FFirstPageFooter; }
  TkwFooter& GetEvenPageFooter() const noexcept { return *FEvenPageFooter; }
  TkwFooter& GetDefaultPageFooter() const noexcept { return *FOddPageFooter; }
  // How the section begins.
  TkwSectionType GetSectionType() const noexcept { return FSectionType; }
  void SetSectionType(TkwSectionType value) noexcept { FSectionType = value; }
  int GetColumnsCount() const noexcept { return FColumnsCount; }
  void SetColumnsCount(int value) noexcept { FColumnsCount = value; }
  // -1 when not given.
  int GetSpaceBetweenColumns() const noexcept { return FSpaceBetweenColumns; }
  void SetSpaceBetweenColumns(int value) noexcept { FSpaceBetweenColumns = value; }
  bool GetEqualWidthColumns() const noexcept { return FEqualWidthColumns; }
  void SetEqualWidthColumns(bool value) noexcept { FEqualWidthColumns = value; }
  // The first page has its own header and footer.
  bool GetIsTitlePage() const noexcept { return FIsTitlePage; }
  void SetIsTitlePage(bool value) noexcept { FIsTitlePage = value; }
  bool GetIsEvenOddHeaders() const noexcept { return FIsEvenOddHeaders; }
  // The colour of the document's pages where its settings show one; none for white pages.
  std::optional<TkwRGBColor> GetPageColor() const noexcept { return FPageColor; }
  void SetPageColor(std::optional<TkwRGBColor> value) noexcept { FPageColor = value; }
  void SetIsEvenOddHeaders(bool value) noexcept { FIsEvenOddHeaders = value; }
  // The number of the section's first page, or kContinuePageNumbers when its pages go on counting from the
  // page before. A negative value continues; larger values than kMaxPageNumberStart are cut to it.
  int GetPageNumberStart() const noexcept { return FPageNumberStart; }
  void SetPageNumberStart(int value) noexcept;
  // How the section's PAGE fields show the number, unless a field's own switch says otherwise.
  TkwNumFmt GetPageNumberFormat() const noexcept { return FPageNumberFormat; }
  void SetPageNumberFormat(TkwNumFmt value) noexcept { FPageNumberFormat = value; }

  // dest (a section, EInvalidCast otherwise) gets copies of source's children and settings; the paragraphs
  // among the copied children refer to dest as their section without becoming section ends.
  // EqualWidthColumns stays dest's.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;
  // A new section with this one's settings, headers and footers but none of its children: the copy for
  // writers that fill a section page by page.
  std::unique_ptr<TkwSection> CloneSettings() const;
  // Brings page geometry read from a file within bounds: the page extents within [kMinPageExtent,
  // kMaxPageExtent], opposite margins shrunk in proportion so that they leave kMinTextExtent of text area
  // (negative top and bottom margins count by their size and keep their sign), header and footer distances
  // and the gutter within the page, and column widths and gaps within the text width (a column at least a
  // pixel wide).
  void FitPageGeometry();

  static constexpr int kMinPageExtent = 96;
  static constexpr int kMaxPageExtent = 19200;
  static constexpr int kMinTextExtent = 96;
  static constexpr int kContinuePageNumbers = -1;
  static constexpr int kMaxPageNumberStart = 1 << 30;

 private:
  static void AssignSettings(const TkwSection& source, TkwSection& dest);

  bool FBiDi = false;
  std::unique_ptr<TkwPageBorder> FPageBorder;
  ObjectList<TkwWordColumn> FColumns;
  std::unique_ptr<TkwPageMargins> FPageMargin;
  int FPageHeight = 1056;
  int FPageWidth = 816;
  TkwOrientation FOrientation = TkwOrientation::oPortrait;
  std::unique_ptr<TkwHeader> FFirstPageHeader;
  std::unique_ptr<TkwHeader> FEvenPageHeader;
  std::unique_ptr<TkwHeader> FOddPageHeader;
  std::unique_ptr<TkwFooter> FFirstPageFooter;
  std::unique_ptr<TkwFooter> FEvenPageFooter;
  std::unique_ptr<TkwFooter> FOddPageFooter;
  TkwSectionType FSectionType = TkwSectionType::stNextPage;
  int FColumnsCount = 0;
  int FSpaceBetweenColumns = -1;
  bool FEqualWidthColumns = true;
  bool FIsTitlePage = false;
  bool FIsEvenOddHeaders = false;
  int FPageNumberStart = kContinuePageNumbers;
  TkwNumFmt FPageNumberFormat = TkwNumFmt::nfDecimal;
  std::optional<TkwRGBColor> FPageColor;
};

}  // namespace kw
