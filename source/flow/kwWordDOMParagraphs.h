#pragma once

// Paragraphs, runs and their drawable pieces in the flow model: text items, breaks.
//
// Formatting comes twice: as read (owned by the paragraph or run) and final (what layout and drawing read).
// The final properties are either the as-read object itself or a separate object the paragraph or run owns.
// A text item refers to its run's final run properties; a copied text item owns its copy. Not thread-safe.

#include <memory>

#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMProperties.h"

namespace kw {

class TkwSection;

// A run of text with one formatting. Children: text items, breaks, pictures, text boxes and other
// drawables, in reading order. A new run's properties serve as both as-read and final.
class TkwRun : public TkwCompositeDocItem {
 public:
  TkwRun();
  ~TkwRun() override;

  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  // Final properties that were the as-read ones follow to the new object.
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept;
  TkwRunProperties* GetFinalRunProperties() const noexcept { return FFinalRunProperties; }
  // Separate final properties, owned by the run; null makes the as-read properties final again. Text items
  // referring to the former final properties must be given the new ones.
  void SetFinalRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept;
  int GetbaseLineOffset() const noexcept { return FbaseLineOffset; }
  void SetbaseLineOffset(int value) noexcept { FbaseLineOffset = value; }
  bool GetContainsTextBox() const noexcept { return FContainsTextBox; }

  // Takes ownership; null is ignored; a text box marks the run as holding one.
  void Add(TkwDocItem* item);
  void Draw(TkwBaseCanvas& canvas) override;
  // dest (a run, EInvalidCast otherwise) gets copies of the children, the tag and both property objects,
  // which are two distinct objects in the copy.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  std::unique_ptr<TkwRunProperties> FRunProperties;
  int FbaseLineOffset = 0;
  bool FContainsTextBox = false;
  TkwRunProperties* FFinalRunProperties = nullptr;  // FRunProperties or FOwnFinalRunProperties
  std::unique_ptr<TkwRunProperties> FOwnFinalRunProperties;
};

// A paragraph. Children: runs, fields and text boxes in reading order.
class TkwParagraph : public TkwCompositeDocItem {
 public:
  TkwParagraph();
  ~TkwParagraph() override;

  // Null until resolved or set.
  TkwParagraphProperties* GetFinalParagraphProperties() const noexcept { return FFinalParagraphProperties; }
  // Separate final properties, owned by the paragraph; null leaves the paragraph without final properties.
  void SetFinalParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept;
  // Makes the as-read properties the final ones as well.
  void UseParagraphPropertiesAsFinal() noexcept;
  TkwParagraphProperties* GetParagraphProperties() const noexcept { return FParagraphProperties.get(); }
  // Final properties that were the as-read ones follow to the new object.
  void SetParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept;
  // The paragraph ends its section.
  bool GetContainsSection() const noexcept { return FContainsSection; }
  void SetContainsSection(bool value) noexcept { FContainsSection = value; }
  TkwSection* GetSection() const noexcept { return FSection; }
  // A section also marks the paragraph as the section's end; null leaves the mark alone.
  void SetSection(TkwSection* value) noexcept;

  // Takes ownership of item in every case. A run holding text boxes is split: each text box becomes a child
  // of the paragraph between new runs that take the run's other items with copies of its properties, and
  // the emptied run is freed. A paragraph's children move here and the emptied paragraph is freed. Null is
  // ignored; anything else is appended.
  void Add(TkwDocItem* item);
  void AddTextRun(TkwRun* run) { TkwCompositeDocItem::Add(run); }
  void Draw(TkwBaseCanvas& canvas) override;
  // dest (a paragraph, EInvalidCast otherwise) gets copies of the children, the tag, both property objects,
  // ContainsSection and the page number; not the section link.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  friend class TkwSection;
  void AddSplitRun(TkwRun* run);

  TkwParagraphProperties* FFinalParagraphProperties = nullptr;  // null, as-read or FOwnFinal...
  std::unique_ptr<TkwParagraphProperties> FOwnFinalParagraphProperties;
  std::unique_ptr<TkwParagraphProperties> FParagraphProperties;
  bool FContainsSection = false;
  TkwSection* FSection = nullptr;
};

// The optional hyphen: no width and no glyph, but a hyphen where a line breaks after it.
inline constexpr char16_t kSoftHyphen = u'\u00AD';
// The text without its optional hyphens: what is measured and drawn of it.
UnicodeString WithoutSoftHyphens(const UnicodeString& text);

// A drawable piece of text of one run. Drawn at its bounding rectangle's top-left in its run properties.
class TkwTextitem : public TkwDocItem {
 public:
  TkwTextitem();
  // runProperties: referred to, not owned.
  TkwTextitem(UnicodeString text, TkwRunProperties* runProperties);
  ~TkwTextitem() override;

  const UnicodeString& GetText() const noexcept { return FText; }
  void SetText(UnicodeString value) { FText = std::move(value); }
  // The text as measured for display.
  const UnicodeString& GetActualString() const noexcept { return FActualString; }
  void SetActualString(UnicodeString value) { FActualString = std::move(value); }
  bool GetNeedRecalculation() const noexcept { return FNeedRecalculation; }
  void SetNeedRecalculation(bool value) noexcept { FNeedRecalculation = value; }
  bool GetDrawUnderlineAsALine() const noexcept { return FDrawUnderlineAsALine; }
  void SetDrawUnderlineAsALine(bool value) noexcept { FDrawUnderlineAsALine = value; }
  bool GetPreserveSpaces() const noexcept { return FPreserveSpaces; }
  void SetPreserveSpaces(bool value) noexcept { FPreserveSpaces = value; }
  int GetPixelGapForSuperscriptAndSubscript() const noexcept { return FPixelGapForSuperscriptAndSubscript; }
  void SetPixelGapForSuperscriptAndSubscript(int value) noexcept { FPixelGapForSuperscriptAndSubscript = value; }
  // Set by the layout where the item lies on a dark fill, where text of the automatic colour turns white.
  bool GetOnDarkFill() const noexcept { return FOnDarkFill; }
  void SetOnDarkFill(bool value) noexcept { FOnDarkFill = value; }
  // Set by the layout where its line breaks at the optional hyphen that ends the item, drawn as a hyphen then.
  bool GetHyphenAtBreak() const noexcept { return FHyphenAtBreak; }
  void SetHyphenAtBreak(bool value) noexcept { FHyphenAtBreak = value; }
  int GetbaseLineOffset() const noexcept { return FbaseLineOffset; }
  void SetbaseLineOffset(int value) noexcept { FbaseLineOffset = value; }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties; }
  // Refers to value; a copy the item owned is freed.
  void SetRunProperties(TkwRunProperties* value) noexcept;
  // The underline drawn as a separate line; owned.
  TkwLine* GetUnderline() const noexcept { return Fline.get(); }
  void SetUnderline(std::unique_ptr<TkwLine> value) noexcept { Fline = std::move(value); }

  // In the pen colour of the run's text colour, over a box in the highlight colour when the run is
  // highlighted; text of the automatic colour on a dark fill or highlight in white; optional hyphens not at all,
  // but the one a line breaks at as a hyphen. A run without a font object gets one built from its font name,
  // size and style ("Arial" and 10 points for what is not given), which stays in the run properties.
  void Draw(TkwBaseCanvas& canvas) override;
  // dest (a text item, EInvalidCast otherwise) gets the text state, copies of the tag and underline, and its
  // own copy of the run properties.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;
  // A copy like Clone's that refers to properties (not owned) instead of owning a copy of the run
  // properties: what a copied run gives the items that used its own.
  std::unique_ptr<TkwTextitem> CloneReferring(TkwRunProperties* properties) const;

 private:
  // Everything Assign copies but the item state and the run properties.
  static void CopyText(const TkwTextitem& from, TkwTextitem& to);

  UnicodeString FText;
  UnicodeString FActualString;
  bool FNeedRecalculation = true;
  bool FDrawUnderlineAsALine = false;
  bool FPreserveSpaces = false;
  bool FOnDarkFill = false;
  bool FHyphenAtBreak = false;
  int FPixelGapForSuperscriptAndSubscript = 1;
  int FbaseLineOffset = 0;
  TkwRunProperties* FRunProperties = nullptr;  // the run's, or FOwnRunProperties
  std::unique_ptr<TkwRunProperties> FOwnRunProperties;
  std::unique_ptr<TkwLine> Fline;
};

// A page, line, column or other break in the text.
class TkwBreak : public TkwDocItem {
 public:
  explicit TkwBreak(TkwBreakType breakType = TkwBreakType::btNone) noexcept : FBreakType(breakType) {}

  TkwBreakType GetBreakType() const noexcept { return FBreakType; }
  void SetBreakType(TkwBreakType value) noexcept { FBreakType = value; }
  // Set by the layout once it has acted on the break.
  bool GetBreakApplied() const noexcept { return FBreakApplied; }
  void SetBreakApplied(bool value) noexcept { FBreakApplied = value; }

  // Copies only the break type and the applied flag (dest must be a break: EInvalidCast otherwise).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  TkwBreakType FBreakType;
  bool FBreakApplied = false;
};

}  // namespace kw
