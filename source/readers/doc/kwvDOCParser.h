#pragma once

// The Word 97-2003 reader: the opened file (TkwDOCPackage), the parser set over the document context
// (TkwDOCParser with its style-sheet reader), the font table and the property modifiers: grpprls cut into
// TkwPRL records and applied, in file order, to paragraphs, the tables of their per-run records and runs of
// the flow model.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwDOCDrawings.h"
#include "kwDOCHelper.h"
#include "kwvWordParser.h"

namespace kw {
class TkwParagraph;
class TkwSection;
class TkwParagraphProperties;
class TkwRun;
class TkwRunProperties;
class TkwTableRow;
class TkwTableCell;
class TkwWordDocumentInfo;
namespace flow {
class TkwTable;
}
}  // namespace kw

namespace kw::readers {

class TkwDOCParser;
class TkwDOCListLabels;

// What the modifier interpreters read from the document beyond the grpprl itself: the Data stream (for
// paragraph modifiers kept there) and the font table. The parser of the document implements it.
class TkwDOCModifierSource {
 public:
  virtual ~TkwDOCModifierSource() = default;
  // A reader over the Data stream, kept by the source; null or empty when the file has none. Its position is
  // the interpreters' to move.
  virtual TkwBinaryReader* GetDataStreamReader() = 0;
  // The name of font `index` of the font table, or the default font name when there is no such font.
  virtual UnicodeString GetFontName(int index) = 0;
};

// Cuts grpprls into modifiers and applies them. On/off operands follow the file format: 0 off, 1 on, 0x80
// the value the target has so far, 0x81 its opposite. A modifier whose operand is cut short, or whose
// bytes are not in the reader's data, is dropped and the next one applied; nothing here raises for
// malformed operands. Modifiers of a group other than the interpreter's do nothing. The only state is the
// font table and the default font name of one document.
class TkwDOCHelperFunctions {
 public:
  // The name of font `index` of the document's font table, or the default font name when the table has no
  // such font or the entry has no name. The first call reads the table from the parser's package; a table
  // that does not lie inside the table stream reads as empty.
  UnicodeString GetFontName(int index, TkwDOCParser& parser);
  // Empty until the style sheet names the document's default font.
  const UnicodeString& GetDefaultFontName() const noexcept { return FDefaultFontName; }
  void SetDefaultFontName(UnicodeString value) { FDefaultFontName = std::move(value); }

  // Reads modifiers from the reader's position until `length` bytes are consumed. A modifier that would run
  // past `length` or past the data is dropped and ends the list; the reader is then left `length` bytes
  // after where it started, otherwise past the last operand.
  [[nodiscard]] TkwPRLList GetPRLs(TkwBinaryReader& binaryReader, std::int64_t length) const;

  // Applies each modifier in order: table ones (group 5) to the table of the paragraph's per-run record,
  // the others to the paragraph's properties. A null list does nothing. The source may be null: font and
  // Data-stream modifiers then do nothing. Returns null.
  TkwParagraphProperties* ParseParagraphProperties(TkwParagraph& currentParagraph, const TkwPRLList* list,
                                                   TkwDOCModifierSource* parser, TkwBinaryReader& binaryReader) const;
  // Applies each character modifier in order to the run's properties, creating them (with a per-run record)
  // when the run has none. Returns null.
  TkwRunProperties* ParseTextRunProperties(TkwRun& currentTextRun, const TkwPRLList* list, TkwDOCModifierSource* parser,
                                           TkwBinaryReader& binaryReader) const;

  // The colour of a colour index; indexes past the table give light grey, negative ones black.
  static TkwRGBColor GetColorFromIco(int ico) noexcept;

 private:
  void ApplyPRLs(TkwParagraph& paragraph, const TkwPRLList& list, TkwDOCModifierSource* parser,
                 TkwBinaryReader& binaryReader, bool nested) const;
  void ApplyParagraphSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader, TkwDOCModifierSource* parser,
                          const TkwPRL& prl, bool nested) const;
  void ApplyNestedSprms(TkwParagraph& paragraph, std::int64_t dataOffset, TkwDOCModifierSource* parser) const;
  void ApplyTableSprm(TkwParagraph& paragraph, TkwBinaryReader& binaryReader, const TkwPRL& prl) const;
  void ApplyRowSprm(TkwTableRow& row, TkwBinaryReader& binaryReader, const TkwPRL& prl) const;
  void ApplyCharacterSprm(TkwRun& run, TkwBinaryReader& binaryReader, TkwDOCModifierSource* parser,
                          const TkwPRL& prl) const;
  void ApplyComplexScriptFont(TkwRun& run, const TkwPRLList& list, TkwDOCModifierSource* parser,
                              TkwBinaryReader& binaryReader) const;

  std::optional<std::vector<UnicodeString>> FFontTable;  // read on the first look-up
  UnicodeString FDefaultFontName;
};

// An opened Word 97-2003 file: the input copied, the streams taken out of the compound file, the FIB read,
// and the font table and modifier decoder that the parsers share. The password is ignored: nothing is
// decrypted. Opening raises what the compound-file reader and the FIB raise (EDOCXExceptions for files that
// cannot be shown, ExInvalidBuffer for damaged ones); opening a file by name also raises EFOpenError. After
// Close the getters raise EDOCXExceptions. Not thread-safe.
class TkwDOCPackage {
 public:
  // The stream stays the caller's and is read from its start whatever its position.
  TkwDOCPackage(Stream& stream, const UnicodeString& password);
  // Opens the file read-only; it is closed again when opening fails.
  TkwDOCPackage(const std::string& fileName, const UnicodeString& password);
  TkwDOCPackage(const TkwDOCPackage&) = delete;
  TkwDOCPackage& operator=(const TkwDOCPackage&) = delete;
  ~TkwDOCPackage();

  // Frees the copies, the streams and the shared decoder, and the file the package opened itself.
  void Close() noexcept;

  TkwBinaryReader& GetBinaryReader() const;
  TkwFIBBase& GetFIBBase() const;
  TkwOLESSRoot& GetOLESSRoot() const;
  TkwDOCHelperFunctions& GetFunctions() const;

 private:
  void Open();

  std::unique_ptr<Stream> FOwnStream;  // set when the package opened the file itself
  Stream* FStream = nullptr;
  std::unique_ptr<TkwBinaryReader> FBinaryReader;
  std::unique_ptr<TkwFIBBase> FFIBBase;
  std::unique_ptr<TkwOLESSRoot> FOLESSRoot;
  std::unique_ptr<TkwDOCHelperFunctions> FFunctions;
};

class TkwDOCStyleParser;

// A piece of the document's text: the character positions [CPStart, CPEnd) and the byte position of the
// first of them in the WordDocument stream; compressed pieces store one code page 1252 byte per character,
// the others two bytes.
struct TkwDocPiece {
  std::int64_t CPStart = 0;
  std::int64_t CPEnd = 0;
  std::int64_t FC = 0;
  bool Compressed = false;
};

// A paragraph or character property run of the WordDocument stream: the bytes [FCStart, FCEnd), the
// paragraph style (0 for character runs) and the modifiers, whose operand offsets point into the
// WordDocument stream. Runs of the same property record share one list.
struct TkwDocPropertyRun {
  std::int64_t FCStart = 0;
  std::int64_t FCEnd = 0;
  std::int64_t ISTD = 0;
  std::shared_ptr<const TkwPRLList> PRL;
};

// The piece table of the Clx at `fc` (`lcb` bytes) of the table stream. Property records before the piece
// table are skipped. Pieces that do not lie inside the Clx or whose positions go backwards end the table.
std::vector<TkwDocPiece> ReadDocPieceTable(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb);

// The paragraph (or character) runs of the bin table at `fc` (`lcb` bytes) of the table stream, in byte
// order and without overlaps (where two runs claim bytes, the earlier one in that order keeps them). Counts
// come from the lengths and the property pages' own run counts; pages outside the WordDocument stream and
// records outside their page are skipped.
std::vector<TkwDocPropertyRun> ReadDocPropertyRuns(TkwBinaryReader& tableStream, TkwBinaryReader& wordDocument,
                                                   std::int64_t fc, std::int64_t lcb, bool paragraphs,
                                                   const TkwDOCHelperFunctions& functions);

// The text of the `count` characters from `cpStart`, through the piece table; characters outside the
// pieces or the stream read as spaces.
UnicodeString ReadDocText(const TkwBinaryReader& wordDocument, const std::vector<TkwDocPiece>& pieces,
                          std::int64_t cpStart, std::int64_t count);

// The paragraph and character runs of the story [cpStart, cpStart + count), with story positions; the runs
// are in byte order without overlaps, as ReadDocPropertyRuns gives them. A paragraph ends where a paragraph
// run ends and takes that run's style and modifiers; text after the last paragraph end makes one more
// paragraph. Neighbouring character runs with one property record are joined.
void MapDocStoryRuns(const std::vector<TkwDocPiece>& pieces, const std::vector<TkwDocPropertyRun>& paragraphRuns,
                     const std::vector<TkwDocPropertyRun>& characterRuns, std::int64_t cpStart, std::int64_t count,
                     std::vector<TkwDocParagraph>& paragraphs, std::vector<TkwDocCharacter>& characters);

// The main-document parser of a Word 97-2003 file. Initialize reads the document settings, the piece table,
// the property runs and the seven story texts with their runs.
class TkwDOCMainDocumentParser : public TkwMainDocumentParser {
 public:
  TkwDOCMainDocumentParser(TkwDOCParser& docParser, TkwDocumentMediator& mediator) noexcept;
  ~TkwDOCMainDocumentParser() override;

  // Reads everything the later steps use, and gives the document information to the context's document.
  // Structures that do not lie in their streams read as empty; story lengths beyond the WordDocument
  // stream's length are cut to it.
  void Initialize();

  // One section per section descriptor with its page setup, columns, page borders and header and footer
  // variants; the section boundaries (main document positions) are kept. Needs Initialize.
  std::optional<ObjectList<TkwSection>> Sections() override;
  const std::vector<std::int64_t>& GetSectionOffsets() const noexcept { return FSectionOffsets; }

  // Sets the file format's page defaults on the section, then applies the section modifiers at the reader's
  // position (a 2-byte length, then the modifiers): page setup, columns and page borders. Modifiers cut short
  // by the data end the list; a border operand shorter than its border is dropped.
  static void ReadSectionProperties(TkwSection& section, TkwBinaryReader& reader);

  // The document information of the two summary-information streams; what they lack stays empty.
  std::unique_ptr<TkwWordDocumentInfo> GetDocumentProperties() const;

  // The body: the paragraphs and tables of the main document. Needs Initialize; Sections, when called
  // first, lets paragraphs that end a section say so.
  ObjectList<TkwDocItem> GetEnumerator() override;

  // The paragraphs and tables of the story positions [start, end): each paragraph that begins in the range,
  // its runs, fields and breaks, with table paragraphs grouped into tables (nested ones in their cells).
  // Tables and fields still open at the end of the range are closed into the result. A build inside a
  // build (a text box in a cell) leaves the outer build's state as it was.
  ObjectList<TkwDocItem> BuildStoryItems(const UnicodeString& story, std::int64_t end, std::int64_t start);
  // Appends the runs and fields of the story positions [start, end] to the paragraph.
  void BuildParagraphRuns(TkwParagraph& paragraph, const UnicodeString& story, std::int64_t end, std::int64_t start);

  // Story names in file order.
  static const std::array<const char16_t*, 7>& StoryNames() noexcept;

  // The text of a story; empty for an unknown name.
  UnicodeString GetStoryText(const UnicodeString& story) const;
  const std::vector<TkwDocParagraph>& GetStoryParagraphs(const UnicodeString& story) const;
  const std::vector<TkwDocCharacter>& GetStoryCharacters(const UnicodeString& story) const;
  const std::vector<TkwDocPiece>& GetPieces() const noexcept { return FPieces; }
  // The header story's boundaries: six stories before the first section's, then six per section.
  const std::vector<std::int64_t>& GetHeaderPositions() const noexcept { return FHeaders; }
  // The WordDocument stream, the reader the runs' modifiers are applied with.
  TkwBinaryReader* GetWordDocumentReader() const noexcept { return FWordDocument.get(); }
  // The list definitions and overrides with the running label counters; set by Initialize.
  TkwDOCListLabels* GetListLabels() const noexcept { return FListLabels.get(); }

 private:
  struct TStory {
    UnicodeString Text;
    std::vector<TkwDocParagraph> Paragraphs;
    std::vector<TkwDocCharacter> Characters;
    // The story positions of the field beginnings with their field types, by position.
    std::vector<std::pair<std::int64_t, int>> FieldTypes;
  };

  void ReadDop();
  void ReadPieceTable();
  void ReadParagraphRuns();
  void ReadCharacterRuns();
  void ReadStories();
  // The field types of every story's field beginnings.
  void ReadFieldTypes();
  // The field type the field table gives the field beginning at position of story; 0 when none.
  int FieldTypeAt(const UnicodeString& story, std::int64_t position) const;
  void ReadLists();
  // Shape anchors, text-box story ranges and the Office Art data.
  void ReadDrawings();
  void ReadHeaderPositions();
  // Fills the six header and footer variants of section k: its own stories, or items built anew from the
  // story of the last section with that variant of its own.
  void ReadHeadersFooters(TkwSection& section, std::size_t k);
  const TStory* FindStory(const UnicodeString& story) const;

  // One open table: its current row and column (1-based, 0 before the first) and what the next paragraph
  // starts.
  struct TTableInfo {
    std::unique_ptr<flow::TkwTable> Table;
    int Column = 0;
    int Row = 0;
    bool ColumnClose = true;
    bool RowClose = true;
    bool CellDue = false;
  };
  // One open field: its code so far and, after the separator, its result runs. A result that crosses a
  // paragraph end is shown as ordinary text (Spilled).
  struct TFieldFrame {
    UnicodeString Code;
    int Type = 0;  // from the field table; 0 when it gives none
    ObjectList<TkwRun> Result;
    bool InResult = false;
    bool Spilled = false;
  };
  // The state of one story build.
  struct TStoryState {
    std::size_t CharacterPointer = 0;
    std::vector<TTableInfo> Tables;                          // outermost first
    std::vector<std::unique_ptr<flow::TkwTable>> Waiting;  // closed inner tables, not yet in a cell
    std::vector<TFieldFrame> Fields;                         // outermost first
    bool MarkHidden = false;  // the last paragraph built ends in a hidden or deleted paragraph mark
  };

  void PrepareParagraph(TkwParagraph& paragraph, const TkwDocParagraph& source);
  void PlaceTableParagraph(std::unique_ptr<TkwParagraph> paragraph, const UnicodeString& rawText,
                           ObjectList<TkwDocItem>& result);
  void CloseTables(ObjectList<TkwDocItem>& result);
  TkwTableCell& CurrentCell(TTableInfo& info);
  void EndField(TkwParagraph& paragraph);
  void SpillFieldResults(TkwParagraph& paragraph);
  std::unique_ptr<TkwRunProperties> RunPropertiesFor(const TkwParagraph& paragraph, const TkwDocCharacter& source);
  void RefreshFont(TkwRunProperties& properties) const;
  // The picture (character 1) or the drawn object anchored at `position` of `story` (character 8) of a run,
  // added to the run; damaged drawings add nothing. Only the main document and the header story anchor
  // drawn objects.
  void AddDrawing(TkwRun& run, const TkwDocSpecificProperties& record, char16_t character, const UnicodeString& story,
                  std::int64_t position);
  void AddInlinePicture(TkwRun& run, const TkwDocSpecificProperties& record);
  void AddAnchoredShape(TkwRun& run, const UnicodeString& story, std::int64_t position);
  // The anchors of one story with the text-box story (and its ranges) their text boxes read from.
  struct TAnchorStory {
    const TkwPlcfSpa& Anchors;
    const std::vector<TkwFTXBXS>& TextBoxes;
    const char16_t* TextBoxStory;
  };
  // A picture, a text box or a group's shapes at the anchor's place. Groups nest at most kMaxGroupDepth deep
  // and one anchor shows at most kMaxGroupShapes shapes (`budget` counts them down), whatever the file says.
  void AddShape(TkwRun& run, const TkwSPA& anchor, const TAnchorStory& story, int depth, int& budget);
  static constexpr int kMaxGroupDepth = 16;
  static constexpr int kMaxGroupShapes = 4096;

  TkwDOCParser& FParser;
  TkwDocumentMediator& FMediator;
  TStoryState FState;
  std::size_t FSectionPointer = 1;
  std::unique_ptr<TkwBinaryReader> FWordDocument;
  std::unique_ptr<TkwBinaryReader> FTableStream;
  std::vector<TkwDocPiece> FPieces;
  std::vector<TkwDocPropertyRun> FParagraphs;
  std::vector<TkwDocPropertyRun> FCharacters;
  std::array<TStory, 7> FStories;
  std::vector<std::int64_t> FSectionOffsets;
  std::unique_ptr<TkwDOCListLabels> FListLabels;
  std::vector<std::int64_t> FHeaders;
  TkwPlcfSpa FPlcfSpa;
  std::vector<TkwFTXBXS> FaFTXBXS;  // in table order
  // The anchors of the header story (positions in that story) and the ranges of the header text-box story.
  TkwPlcfSpa FPlcfSpaHdr;
  std::vector<TkwFTXBXS> FaFTXBXSHdr;
  TkwDocDrawings FDrawings;  // the picture store and the shape properties
  // Per variant, the header story range [first, second) of the last section with that variant of its own;
  // empty before one.
  std::array<std::pair<std::int64_t, std::int64_t>, 6> FPreviousSection{};
};

// The document information of a summary-information stream and a document summary-information stream
// (either may be empty). Counts, offsets and strings are bounded by their stream; strings are decoded by
// the property set's code page; a file time past the year 9999 leaves its date empty.
std::unique_ptr<TkwWordDocumentInfo> ReadDocDocumentInfo(std::span<const std::uint8_t> summaryInformation,
                                                        std::span<const std::uint8_t> documentSummaryInformation);

// A Word 97-2003 file has no separate numbering, theme or settings parts to parse: these are never created.
class TkwDOCNumberParser : public TkwNumberParser {};
class TkwDOCThemeParser : public TkwThemeParser {};
class TkwDOCSettingsParser : public TkwSettingsParser {};

// The parser set of a Word 97-2003 file over the document context: the style-sheet reader and the
// main-document parser, created by the constructor (whose failures propagate); no numbering, theme or
// settings parser. Serves the modifier interpreters with the Data stream and the font table. The package
// and the context must outlive the parser.
class TkwDOCParser : public TkwWordParser, public TkwDOCModifierSource {
 public:
  TkwDOCParser(TkwDOCPackage& docPackage, TkwDocumentMediator& documentMediator);
  ~TkwDOCParser() override;

  TkwStyleParser* GetStylesParser() override;
  TkwMainDocumentParser* GetDocumentParser() override;
  TkwNumberParser* GetNumberParser() override { return nullptr; }
  TkwThemeParser* GetThemeParser() override { return nullptr; }
  TkwSettingsParser* GetSettingsParser() override { return nullptr; }

  TkwBinaryReader* GetDataStreamReader() override { return FDataStreamReader.get(); }
  UnicodeString GetFontName(int index) override;

  TkwDOCPackage& GetPackage() const noexcept { return FPackage; }

 private:
  TkwDOCPackage& FPackage;
  std::unique_ptr<TkwBinaryReader> FDataStreamReader;
  std::unique_ptr<TkwDOCStyleParser> FStyleParser;
  std::unique_ptr<TkwDOCMainDocumentParser> FDocumentParser;
};

// Reads the style sheet: one TkwStyle per non-empty slot, its id the slot index, with the paragraph and
// run properties of its property lists. Sets the package's default font name. A style sheet that does not
// lie inside the table stream reads as empty; a slot that does not fit in the style sheet ends the
// reading, and nothing of a slot is read from outside it.
class TkwDOCStyleParser : public TkwStyleParser {
 public:
  TkwDOCStyleParser(TkwDOCParser& docParser, TkwDocumentMediator& mediator);

  // The styles of the file, the caller's; each call reads the style sheet again.
  ObjectList<TkwStyle> GetEnumerator() override;
  // A Word 97-2003 file keeps its defaults in its base styles: none here.
  std::unique_ptr<TkwParagraphProperties> GetDocDefaultParagraphStyle() override { return nullptr; }
  std::unique_ptr<TkwRunProperties> GetDocDefaultRunStyle() override { return nullptr; }

 private:
  // base: the run properties of the style's base style, whose on/off values its own are taken against.
  std::unique_ptr<TkwStyle> ReadSlot(TkwBinaryReader& slot, int istd, std::int64_t cbSTDBaseInFile,
                                     const TkwRunProperties* base);
  // The properties of the `length` bytes of modifiers at the reader's position. A style without base gets
  // 0 for the spacing and indents it does not set.
  std::unique_ptr<TkwParagraphProperties> GetStyleParagraphProperties(TkwBinaryReader& reader, bool noBase,
                                                                      std::int64_t length);
  std::unique_ptr<TkwRunProperties> GetStyleRunProperties(TkwBinaryReader& reader, std::int64_t length,
                                                          const TkwRunProperties* base);

  TkwDOCParser& FParser;
  TkwDOCPackage& FPackage;
  TkwBinaryReader FBinaryReader;  // the table stream
  TkwDOCHelperFunctions& FHelperFunctions;
};

}  // namespace kw::readers
