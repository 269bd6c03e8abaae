#pragma once

// The Word 97-2003 reader's property modifiers: grpprls cut into TkwPRL records and applied, in file order,
// to paragraphs, the tables of their per-run records and runs of the flow model.

#include <cstdint>

#include "Strings.h"
#include "kwClasses.h"
#include "kwDOCHelper.h"

namespace kw {
class TkwParagraph;
class TkwParagraphProperties;
class TkwRun;
class TkwRunProperties;
class TkwTableRow;
namespace flow {
class TkwTable;
}
}  // namespace kw

namespace kw::readers {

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
// malformed operands. Modifiers of a group other than the interpreter's do nothing. Keeps no state.
class TkwDOCHelperFunctions {
 public:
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
};

}  // namespace kw::readers
