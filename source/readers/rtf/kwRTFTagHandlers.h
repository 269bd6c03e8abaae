#pragma once

// The RTF reader's dispatch: pulls tokens from a tokenizer and hands every control word to the handler its
// word names in one of two tables (words taking an argument, words that take the rest of their group),
// skips the groups that a word of the neglect list or an unknown "\*" destination opens, and parses nested
// groups with the character formatting and code page saved at the group start and restored at its end.
// One handler serves one parse: construct, then StartParsing once; the sections and body elements it builds
// are then taken by the main-document parser. Handlers raise nothing for malformed arguments; errors of the
// input stream pass through. Not thread-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwRTFTokenizer.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"

namespace kw::readers {

// Reader data attached to every RTF paragraph's properties.
class TkwRTFSpecificProperties : public TObject {
 public:
  int GetNestedLevel() const noexcept { return FNestedLevel; }
  void SetNestedLevel(int value) noexcept { FNestedLevel = value; }
  bool GetInTable() const noexcept { return FInTable; }
  void SetInTable(bool value) noexcept { FInTable = value; }
  // Whether the alignment names a side of the page (\ql, \qr) rather than one of the paragraph's direction.
  bool GetSideStated() const noexcept { return FSideStated; }
  void SetSideStated(bool value) noexcept { FSideStated = value; }

 private:
  int FNestedLevel = 0;
  bool FInTable = false;
  bool FSideStated = false;
};

// What the last border word was for.
enum class TkwBorderFor : std::uint8_t { bfRow, bfCell, bfPara, bfRun, bfPage };

// The row under construction at one table nesting level: the row with its table formatting, the cells that
// the cell words and "\cellx" define (the last one a spare that the next definition describes), and the
// content read for each cell index, which may outnumber the definitions. The row and the cells stay here
// until the row is finished.
class TkwRTFTableInfo {
 public:
  TkwRTFTableInfo();
  TkwRTFTableInfo(const TkwRTFTableInfo&) = delete;
  TkwRTFTableInfo& operator=(const TkwRTFTableInfo&) = delete;
  ~TkwRTFTableInfo();

  int GetCurrentCell() const noexcept { return FCurrentCell; }
  void SetCurrentCell(int value) noexcept { FCurrentCell = value; }
  TkwTableRow& GetRow() const noexcept { return *FRow; }
  // Content lists by cell index; GetCellContent makes the list of the index and those before it.
  std::vector<ObjectList<TkwDocItem>>& GetCells() noexcept { return FCells; }
  ObjectList<TkwDocItem>& GetCellContent(int index);
  int GetPropertyIndex() const noexcept { return FPropertyIndex; }
  void SetPropertyIndex(int value) noexcept { FPropertyIndex = value; }
  int GetCellBottomMargin() const noexcept { return FCellBottomMargin; }
  void SetCellBottomMargin(int value) noexcept { FCellBottomMargin = value; }
  int GetCellTopMargin() const noexcept { return FCellTopMargin; }
  void SetCellTopMargin(int value) noexcept { FCellTopMargin = value; }
  int GetCellLeftMargin() const noexcept { return FCellLeftMargin; }
  void SetCellLeftMargin(int value) noexcept { FCellLeftMargin = value; }
  int GetCellRightMargin() const noexcept { return FCellRightMargin; }
  void SetCellRightMargin(int value) noexcept { FCellRightMargin = value; }

  // The defined cells, spare included; there is always at least one.
  std::vector<std::unique_ptr<TkwTableCell>>& GetDefinedCells() noexcept { return FDefinedCells; }
  // The cell that the next cell words describe: the one at PropertyIndex, added when missing.
  TkwTableCell& GetDefinedCell();
  // Hands the row over; the info is spent afterwards.
  std::unique_ptr<TkwTableRow> TakeRow() noexcept { return std::move(FRow); }
  // A new info holding copies of this one's row and cell definitions, without content.
  [[nodiscard]] std::unique_ptr<TkwRTFTableInfo> CloneDefinition() const;
  // Drops the row and cell definitions, as "\trowd" does; the content stays.
  void ResetDefinition();
  bool HasContent() const noexcept { return !FCells.empty(); }

 private:
  int FCurrentCell = 0;
  std::unique_ptr<TkwTableRow> FRow;
  std::vector<ObjectList<TkwDocItem>> FCells;
  int FPropertyIndex = 0;
  int FCellBottomMargin = 0;
  int FCellTopMargin = 0;
  int FCellLeftMargin = 0;
  int FCellRightMargin = 0;
  std::vector<std::unique_ptr<TkwTableCell>> FDefinedCells;
};

// A shading's words as read: its background ("\cbpat", "\chcbpat"), its pattern colour ("\cfpat",
// "\chcfpat") and the pattern's share in hundredths of a percent ("\shading", "\chshdng").
struct TkwRTFShading {
  std::optional<TkwRGBColor> Background;
  std::optional<TkwRGBColor> Pattern;
  int Share = 0;
  // The colour shown: the pattern colour (black when none) over the background (white when none) at its
  // share; without a share the background; nothing when neither shows.
  std::optional<TkwRGBColor> Shown() const noexcept;
};

class TkwRTFTagHandler {
 public:
  using TkwRTFControlStringHandler = std::function<void(std::string_view arguement)>;
  // Takes the tokenizer whose remaining tokens belong to the group in which the word stood.
  using TkwRTFGroupHandler = std::function<void(TkwRTFTokenizer& tokenizer)>;

  // Nesting deeper than this (groups, or group handlers parsing within their group) is skipped whole.
  static constexpr int kMaxGroupDepth = 1000;
  // The code page of text before any "\ansicpg".
  static constexpr int kDefaultCodePage = 1252;

  explicit TkwRTFTagHandler(TkwDocumentMediator& mediator);
  TkwRTFTagHandler(const TkwRTFTagHandler&) = delete;
  TkwRTFTagHandler& operator=(const TkwRTFTagHandler&) = delete;
  virtual ~TkwRTFTagHandler();

  // Parses every token of the tokenizer, ends a paragraph left open, then adds the current section (a new
  // one when the document made none) to the sections.
  void StartParsing(TkwRTFTokenizer& tokenizer);
  void ParseTokens(TkwRTFTokenizer& tokenizer);
  // Parses one group's text ("{...}") with the formatting state restored afterwards.
  void ParseGroupString(std::string_view groupString);

  ObjectList<TkwSection>& GetSections() noexcept { return FSections; }
  void SetSections(ObjectList<TkwSection> value) noexcept { FSections = std::move(value); }
  ObjectList<TkwDocItem>& GetElements() noexcept { return FElements; }
  void SetElements(ObjectList<TkwDocItem> value) noexcept { FElements = std::move(value); }
  RefList<TkwStyle>& GetStyles() noexcept { return FStyles; }
  void SetStyles(RefList<TkwStyle> value) noexcept { FStyles = std::move(value); }
  void SetDefaultCharProperty(std::unique_ptr<TkwRunProperties> value) noexcept;
  void SetDefaultParaProperty(std::unique_ptr<TkwParagraphProperties> value) noexcept;

  // A control word's argument as a number: "-" and decimal digits only, within int; nullopt otherwise, so
  // that a handler ignores the word or takes the word's default.
  [[nodiscard]] static std::optional<int> ArgumentToInt(std::string_view arguement) noexcept;
  // Twips to pixels at 96 per inch, halves to even.
  [[nodiscard]] static int TwipsToPixels(int twips) noexcept;
  // Deeper table nesting folds into this level.
  static constexpr int kMaxTableLevel = 64;

  // Font number (the "\f" argument) to font name and the code page its character set selects (0: none).
  struct TkwRTFFont {
    UnicodeString Name;
    int CodePage = 0;
  };
  const std::map<std::string, TkwRTFFont, std::less<>>& GetFontTable() const noexcept { return FFontTable; }
  // RTF colour n (from 1) is entry n-1; the automatic colour 0 has no entry.
  const std::vector<TkwRGBColor>& GetColorTable() const noexcept { return FColorTable; }
  // Gives columns of equal width to a section of more than one column that asks for them.
  static void ApplyEqualColumns(TkwSection& section);

  // Picture data larger than this is refused: the picture is not shown.
  static constexpr std::size_t kMaxPictureSize = std::size_t{256} << 20;
  // Hexadecimal picture data to bytes: white space is skipped, the other characters are read in pairs (a pair
  // that is not hexadecimal gives 0) and an unpaired last character is dropped.
  [[nodiscard]] static std::vector<std::uint8_t> HexToBytes(std::string_view text);

 protected:
  void AddTagHandler(std::string word, TkwRTFControlStringHandler handler);
  void AddGroupTagHandler(std::string word, TkwRTFGroupHandler handler);

  // A text token of the document, bytes as written.
  virtual void AddTextRun(std::string_view text);
  // A text token while picture data is expected.
  virtual void ReadPictureData(std::string_view data);

  // Ends the open paragraph: fills its unset spacing and indents and appends it to the elements; the next
  // paragraph starts with a copy of its properties.
  virtual void EndParagraph();
  // A section of the document's page setup.
  std::unique_ptr<TkwSection> NewSection() const;
  // Decodes the text collected so far and adds it to the open paragraph as one run.
  void FlushText();

  TkwDocumentMediator& GetMediator() const noexcept { return FMediator; }
  TkwRTFTokenizer* GetTokenizer() const noexcept { return FTokenizer; }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  int GetCodePage() const noexcept { return FCodePage; }
  void SetCodePage(int value) noexcept { FCodePage = value; }
  bool GetPictureData() const noexcept { return FPictureData; }
  void SetPictureData(bool value) noexcept { FPictureData = value; }

 private:
  struct THashString {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  template <typename THandler>
  using TTable = std::unordered_map<std::string, THandler, THashString, std::equal_to<>>;

  void BuildTables();
  // Page setup, sections, columns, headers and footers.
  static constexpr int kMaxColumns = 64;
  void AddSectionHandlers();
  void AddColumnHandlers();
  // The last element of the list being filled; null when it is empty.
  TkwDocItem* LastBodyElement() const;
  // The current section, made from the document's page setup on first need.
  TkwSection& CurrentSection();
  // "\sect": ends the open paragraph and the section; the next one starts with its settings.
  void EndSection();
  // At the end of the input: adds the current section, unless a final "\sect" left it without body.
  void EndSections();
  // Parses the rest of a header or footer group into a list of its own; the body's open paragraph and
  // formatting are untouched.
  ObjectList<TkwDocItem> ParseIntoList(TkwRTFTokenizer& tokenizer);
  void AddCharacterHandlers();
  void AddParagraphHandlers();
  void AddSpecialCharacterHandlers();
  void AddTabStopHandlers();
  // The open paragraph, opened (with a section when there is none) on first use.
  TkwParagraph& CurrentParagraph();
  void StartParagraph();
  void AddBreakRun(TkwBreakType breakType);
  void AddCharacters(std::u16string_view text);
  void AppendBytes(std::string_view bytes);
  void DecodePendingBytes();
  void ReadFontTable(TkwRTFTokenizer& tokenizer);
  void ReadColorTable(TkwRTFTokenizer& tokenizer);
  TkwRunProperties& RunProperties();
  TkwParagraphProperties& ParaProperties();
  // The name of the "\deff" font; empty when the font table has no such font.
  UnicodeString DefaultFontName() const;
  std::unique_ptr<TkwParagraphProperties> NewParaProperties() const;
  bool IsNeglected(std::string_view word) const noexcept;
  // Answers false when the rest of the tokenizer's group is to be skipped.
  bool DispatchControlWord(TkwRTFTokenizer& tokenizer, const TkwRTFElement& element, bool starred);

  // The fields of the handler families join with their handlers.
  TkwRTFTokenizer* FTokenizer = nullptr;  // the top-level tokenizer of StartParsing
  TkwDocumentMediator& FMediator;
  ObjectList<TkwSection> FSections;
  ObjectList<TkwDocItem> FElements;
  RefList<TkwStyle> FStyles;
  std::unique_ptr<TkwParagraphProperties> FDefaultParaProperties;
  std::unique_ptr<TkwRunProperties> FDefaultCharProperties;
  std::unique_ptr<TkwRunProperties> FRunProperties;
  TkwRTFShading FRunShading;   // of FRunProperties, kept and restored with them
  TkwRTFShading FParaShading;  // of FParaProperties
  TTable<TkwRTFControlStringHandler> FTagHandlers;
  TTable<TkwRTFGroupHandler> FGroupTagHandlers;
  TTable<TkwRTFControlStringHandler> FTextHandlers;  // words that stand for characters of the running text
  TkwRTFTokenizer* FDirectionScope = nullptr;        // the group a direction word scopes
  std::vector<std::string_view> FGroupsToNegelect;
  std::unique_ptr<TkwSection> FSection;  // the current section until it is added to FSections
  std::unique_ptr<TkwParagraphProperties> FParaProperties;
  std::unique_ptr<TkwParagraph> FParagraph;  // the paragraph being filled
  std::map<std::string, TkwRTFFont, std::less<>> FFontTable;
  std::string FDefaultFont;  // "\deff": the font of text that names none
  std::vector<TkwRGBColor> FColorTable;
  // Text read but not yet made into a run: decoded characters, then bytes of FPendingCodePage.
  UnicodeString FPendingText;
  std::string FPendingBytes;
  int FPendingCodePage = kDefaultCodePage;
  int FUnicodeSkip = 1;   // fallback characters after "\u" ("\uc")
  int FSkipPending = 0;   // fallback characters still to skip
  int FAnsiCodePage = kDefaultCodePage;
  // Page setup in pixels for the sections made from now on.
  int FPaperWidth = 793;
  int FPaperHeight = 1122;
  int FMarginLeft = 96;
  int FMarginRight = 96;
  int FMarginTop = 96;
  int FMarginBottom = 96;
  int FGutter = 0;
  // Header and footer distances from the page's edges: 720 twips unless the file says otherwise.
  int FHeaderDistance = 48;
  int FFooterDistance = 48;
  TkwDocItem* FSectionEndElement = nullptr;  // the last body element when "\sect" last ended a section
  bool FSectionEnded = false;                // a "\sect" added a section
  // The fonts ("\fN" arguments) of each list's levels by "\listid", the list of each "\ls" number, the open
  // paragraph's "\ls" and "\ilvl", and the items [first, second) of the paragraph "\listtext" last added to.
  std::map<int, std::vector<std::string>> FListLevelFonts;
  std::map<int, int> FListOverrides;
  int FParagraphList = 0;
  int FParagraphListLevel = 0;
  const TkwParagraph* FLabelParagraph = nullptr;
  std::pair<int, int> FLabelItems{};
  // The section's "\pgnrestart" and "\pgnstarts": its page numbering restarts, from this number.
  bool FPageNumberRestart = false;
  int FPageNumberFirst = 1;
  int FHeaderFooterDepth = 0;                // nesting of header and footer groups being read
  int FDefaultTab = 720;                     // "\deftab": the step of the default tab stops, in twips
  bool FPictureData = false;
  int FCodePage = kDefaultCodePage;
  int FDepth = 0;  // nesting of ParseTokens
  // The kind and leader of the next tab stop placed.
  TkwTabStopValue FTabKind = TkwTabStopValue::tsvStart;
  TkwTabStopChar FTabLeader = TkwTabStopChar::tscNone;

  // Pictures, shapes, text boxes, fields and the document information.
  // The bytes of the picture being read: its hexadecimal text and "\bin" data, in order.
  struct TkwRTFPictureData {
    std::vector<std::uint8_t> Bytes;
    char PendingDigit = 0;  // the first character of a hexadecimal pair not yet complete
    bool HasPendingDigit = false;
    bool Refused = false;  // larger than kMaxPictureSize
    void AppendHex(std::string_view text);
    void AppendBinary(std::string_view bytes);
  };
  // A field being read: its code, and the runs of its result.
  struct TkwRTFField {
    std::unique_ptr<TkwFieldCode> Code = std::make_unique<TkwFieldCode>();
    ObjectList<TkwRun> Result;
  };
  // The content of the rest of a group read apart from the body: the items ended in it, and the paragraph
  // left open (null when none).
  struct TkwRTFContent {
    ObjectList<TkwDocItem> Elements;
    std::unique_ptr<TkwParagraph> Paragraph;
  };
  void AddPictureHandlers();
  void AddShapeHandlers();
  void AddFieldHandlers();
  void AddDocumentInfoHandlers();
  void ReadPicture(TkwRTFTokenizer& tokenizer);
  void ReadInlinePicture(TkwRTFTokenizer& tokenizer);
  // Lists: the level fonts of the list table, the lists of the overrides, and the label "\listtext" reads
  // into the open paragraph.
  void AddListHandlers();
  void ReadListTable(TkwRTFTokenizer& tokenizer);
  void ReadListOverrideTable(TkwRTFTokenizer& tokenizer);
  void ReadListText(TkwRTFTokenizer& tokenizer);
  // The label runs of paragraph that hold symbol-font codes take the font of the paragraph's list level.
  void ApplyListLabelFont(TkwParagraph& paragraph);
  void ReadShape(TkwRTFTokenizer& tokenizer);
  void ReadShapeText(TkwRTFTokenizer& tokenizer);
  void ReadShapeResult(TkwRTFTokenizer& tokenizer);
  void ReadShapeValue(TkwRTFTokenizer& tokenizer);
  void ApplyShapeProperty(std::string_view value);
  // Sets the positions given in tenths of a percent of the frame the relative positions name.
  void ApplyPercentPositions();
  void ReadField(TkwRTFTokenizer& tokenizer);
  void ReadFieldInstruction(TkwRTFTokenizer& tokenizer);
  void ReadFieldResult(TkwRTFTokenizer& tokenizer);
  void ReadDate(TkwRTFTokenizer& tokenizer, bool created);
  TkwRTFContent ParseApart(TkwRTFTokenizer& tokenizer);
  // Puts content read apart into the body where it stands, as if it had been read in place.
  void InsertContent(TkwRTFContent content);
  // The text tokens and character words of the rest of the group, decoded; other words and groups are
  // passed over.
  UnicodeString ReadGroupText(TkwRTFTokenizer& tokenizer);

  std::unique_ptr<TkwWordImage> FWordImage;  // the picture or shape being read
  TkwRTFPictureData FImageStream;
  std::unique_ptr<TkwTextBox> FTextBox;  // the text box of the shape being read
  std::string FShapePropertyName;
  TkwWrapText FWrapText = TkwWrapText::wtBothSides;
  TkwAutoFit FAutoFit = TkwAutoFit::afNoAutoFit;
  std::optional<int> FPercentPositionX;  // tenths of a percent, applied when the shape ends
  std::optional<int> FPercentPositionY;
  bool FPictureFrame = false;  // the shape being read is a picture frame, which holds no text
  int FScaleX = 100;
  int FScaleY = 100;
  // "\picw" and "\pich" of the picture being read (0: not given), and whether it is a metafile, whose
  // sizes are in hundredths of a millimetre.
  int FPictureWidth = 0;
  int FPictureHeight = 0;
  bool FPictureMetafile = false;
  std::unique_ptr<TkwRTFField> FField;
  // Date parts of "\creatim" and "\revtim".
  int FYear = 0;
  int FMonth = 0;
  int FDay = 0;
  int FHour = 0;
  int FMin = 0;

  // Tables (kwRTFTableHandlers.cpp).
  void AddTableHandlers();
  // The info of FTableLevel; a table word before any row opens one at level 1.
  TkwRTFTableInfo& TableInfo();
  TkwRTFTableInfo& TableInfoAt(int level);
  void DropTableInfo(int level);
  // Takes a paragraph that stands in a table into the current cell, and ends the top-level table at a
  // paragraph outside it. False when the paragraph belongs to the body.
  bool TakeTableParagraph(std::unique_ptr<TkwParagraph>& paragraph);
  void EndCell();
  std::unique_ptr<TkwTableRow> FinishRow(TkwRTFTableInfo& info);
  void EndRow();
  void EndNestedRow();
  // A row with content that the input never closed ends with the parse.
  void EndOpenTable();
  void DefineBorder();
  int FTableLevel = -1;  // nesting level of the row being read; -1: no table
  std::map<int, std::unique_ptr<TkwRTFTableInfo>> FTableInfoCollection;
  // The definitions of the last row finished at each level: a row without its own takes them.
  std::map<int, std::unique_ptr<TkwRTFTableInfo>> FRowDefinitions;
  flow::TkwTable* FTable = nullptr;  // the current top-level table, owned by FElements
  TkwBorderType FBorderType = TkwBorderType::Left;
  TkwBorderFor FBorderFor = TkwBorderFor::bfPara;
  TkwBorder* FBorder = nullptr;  // owned by the current row's or cell's properties
};

}  // namespace kw::readers
