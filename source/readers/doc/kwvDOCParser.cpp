/*
 * Opens a Word binary document and turns its font table and style sheet into names and style
 * objects. The package splits the compound file into streams and reads the file information block,
 * whose offsets locate both tables in the table stream. The parser set is built on an open package
 * and creates the style and main document parsers. Reading styles also settles the default font
 * name, kept in the package's helper object and returned by GetFontName for fonts without a usable
 * name. Styles are read base first, because on/off formatting in a style is relative to its base.
 */
#include "kwvDOCParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Numbers.h"
#include "kwDOCLists.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"

#include "kwDOCOperands.h"

namespace kw::readers {
using namespace sprm;

// ---------------------------------------------------------------------------------------------------------
// Font table

namespace {

constexpr std::int64_t kFfnFixedSize = 40;  // cbFfnM1 .. font signature, before the names

// The `length` bytes at `offset` as a reader of their own; null when they do not lie inside it.
std::unique_ptr<TkwBinaryReader> Window(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t length) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  // Comparing length with size - offset avoids adding two values from the file, which could
  // overflow. With 100 bytes, offset 90 and length 20 fail since only 10 remain. A length of 0
  // also gives null, so callers treat an empty table as an absent one.
  if (offset < 0 || length <= 0 || offset > size || length > size - offset) return nullptr;
  return std::make_unique<TkwBinaryReader>(
      bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
}

// UTF-16 characters up to a 0 character or the end of the data; the reader ends past the 0.
UnicodeString ReadZeroTerminated(TkwBinaryReader& reader) {
  UnicodeString text;
  // A single odd byte at the end is not a character and stays unread.
  while (reader.GetLength() - reader.GetOffset() >= 2) {
    const auto c = static_cast<char16_t>(reader.GetDecimalValue(2));
    if (c == 0) break;
    text += c;
  }
  return text;
}

// The names of the font table: one per entry, stepped by the entry's own length, empty for an entry without
// a name. With an alternate name present, the entry gives the alternate name.
std::vector<UnicodeString> ReadFontTable(TkwDOCPackage& package) {
  std::vector<UnicodeString> names;
  const TkwFIBBase& fib = package.GetFIBBase();
  auto table = Window(package.GetOLESSRoot().GetTableStream().GetBytes(), fib.GetfcSttbfFfn(), fib.GetlcbSttbfFfn());
  if (table == nullptr) return names;
  std::int64_t position = 4;  // past the count and the extra-data size
  while (table->GetLength() - position > 0) {
    table->Seek(position, TkwSeekOrigin::soBegin);
    // The first byte holds the entry's length less one, so the size is at least 1 and the loop
    // always moves on. A byte of 47 means 48 bytes in all. An entry that runs past the table ends
    // the reading, and the names found so far are kept.
    const std::int64_t entrySize = table->GetDecimalValue(1) + 1;
    if (entrySize > table->GetLength() - position) break;
    UnicodeString name;
    if (entrySize >= kFfnFixedSize) {
      // A reader limited to this entry stops a name without its closing 0 from running into the
      // next entry.
      TkwBinaryReader entry(
          table->GetBuffer().subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(entrySize)));
      entry.Seek(5, TkwSeekOrigin::soBegin);
      const std::int64_t ixchSzAlt = entry.GetDecimalValue(1);
      entry.Seek(kFfnFixedSize, TkwSeekOrigin::soBegin);
      name = ReadZeroTerminated(entry);
      // The byte at offset 5 is used only as a sign that an alternate name exists. Its text is
      // found by reading on from where the first name's 0 left the reader, so the two reads must
      // stay in this order.
      if (ixchSzAlt != 0 && !name.empty()) {
        UnicodeString alternate = ReadZeroTerminated(entry);
        if (!alternate.empty()) name = std::move(alternate);
      }
    }
    // An entry too short for a name still adds an empty string, because fonts are looked up by
    // position and a gap would shift all later ones.
    names.push_back(std::move(name));
    position += entrySize;
  }
  return names;
}

}  // namespace

// The table is read at the first call and kept, so the parser argument matters only then. An index
// outside the table, or an entry with an empty name, gives the default font name, which may itself
// still be empty while the style sheet is being read.
UnicodeString TkwDOCHelperFunctions::GetFontName(int index, TkwDOCParser& parser) {
  if (!FFontTable) FFontTable = ReadFontTable(parser.GetPackage());
  if (index < 0 || index >= static_cast<int>(FFontTable->size())) return FDefaultFontName;
  const UnicodeString& name = (*FFontTable)[static_cast<std::size_t>(index)];
  return name.empty() ? FDefaultFontName : name;
}

// ---------------------------------------------------------------------------------------------------------
// Package

TkwDOCPackage::TkwDOCPackage(Stream& stream, const UnicodeString& /*password*/) : FStream(&stream) { Open(); }

// FStream only points at the file stream owned by FOwnStream. Members are initialised in the order
// of their declaration, so FOwnStream has to be declared before FStream. The other constructor
// leaves FOwnStream empty and does not own the caller's stream.
TkwDOCPackage::TkwDOCPackage(const std::string& fileName, const UnicodeString& /*password*/)
    : FOwnStream(std::make_unique<FileStream>(fileName, FileMode::OpenRead)), FStream(FOwnStream.get()) {
  Open();
}

TkwDOCPackage::~TkwDOCPackage() = default;

// Each step needs the one before: the root must have split the file into its parts before the
// WordDocument stream has bytes, and the information block is read from those bytes.
void TkwDOCPackage::Open() {
  FFunctions = std::make_unique<TkwDOCHelperFunctions>();
  FBinaryReader = std::make_unique<TkwBinaryReader>(*FStream);
  FOLESSRoot = std::make_unique<TkwOLESSRoot>();
  FOLESSRoot->CreateDocumentpart(*FBinaryReader);
  TkwBinaryReader wordDocument(FOLESSRoot->GetWordDocumentStream().GetBytes());
  FFIBBase = std::make_unique<TkwFIBBase>(wordDocument);
}

// Releases the reader before the stream it was made on, and clears the plain pointer before its
// owner goes. Calling it again does nothing more, and afterwards the getters throw.
void TkwDOCPackage::Close() noexcept {
  FBinaryReader.reset();
  FFIBBase.reset();
  FOLESSRoot.reset();
  FFunctions.reset();
  FStream = nullptr;
  FOwnStream.reset();
}

namespace {
// Turns access to a closed package into an exception instead of a null dereference. Ownership
// stays with the package, so the reference is valid only until Close.
template <class T>
T& Opened(const std::unique_ptr<T>& member) {
  if (member == nullptr) throw EDOCXExceptions("the document package is closed");
  return *member;
}
}  // namespace

TkwBinaryReader& TkwDOCPackage::GetBinaryReader() const { return Opened(FBinaryReader); }
TkwFIBBase& TkwDOCPackage::GetFIBBase() const { return Opened(FFIBBase); }
TkwOLESSRoot& TkwDOCPackage::GetOLESSRoot() const { return Opened(FOLESSRoot); }
TkwDOCHelperFunctions& TkwDOCPackage::GetFunctions() const { return Opened(FFunctions); }

// ---------------------------------------------------------------------------------------------------------
// Parser set

TkwDOCParser::TkwDOCParser(TkwDOCPackage& docPackage, TkwDocumentMediator& documentMediator)
    : TkwWordParser(documentMediator),
      FPackage(docPackage),
      FDataStreamReader(std::make_unique<TkwBinaryReader>(docPackage.GetOLESSRoot().GetDataStream().GetBytes())) {
  // The parsers receive *this while it is still being constructed. The style parser's constructor
  // asks it for the package at once, so FPackage must already be set, which the initialiser list
  // ensures.
  FStyleParser = std::make_unique<TkwDOCStyleParser>(*this, documentMediator);
  FDocumentParser = std::make_unique<TkwDOCMainDocumentParser>(*this, documentMediator);
}

TkwDOCParser::~TkwDOCParser() = default;

TkwStyleParser* TkwDOCParser::GetStylesParser() { return FStyleParser.get(); }
TkwMainDocumentParser* TkwDOCParser::GetDocumentParser() { return FDocumentParser.get(); }

UnicodeString TkwDOCParser::GetFontName(int index) { return FPackage.GetFunctions().GetFontName(index, *this); }

// ---------------------------------------------------------------------------------------------------------
// Style sheet

namespace {

// The largest value of a 12-bit style index, used as the mark for a style without a base.
constexpr std::int64_t kNoBase = 4095;
constexpr int kStkParagraph = 1;
constexpr int kStkCharacter = 2;
constexpr int kStkNumbering = 4;

UnicodeString Decimal(std::int64_t value) { return UTF8ToUnicode(std::to_string(value)); }

std::int64_t Remaining(const TkwBinaryReader& reader) noexcept { return reader.GetLength() - reader.GetOffset(); }

// A UPX's length, cut to what the slot still holds.
std::int64_t ReadUpxLength(TkwBinaryReader& slot) {
  // With no room for a length field the formatting counts as empty: paragraph formatting is then
  // left out, and run formatting holds only what comes from the base.
  if (Remaining(slot) < 2) return 0;
  return std::min(slot.GetDecimalValue(2), Remaining(slot));
}

// The on/off values that base states, which a style's modifiers toggle against.
void TakeToggles(const TkwRunProperties& base, TkwRunProperties& properties) {
  TkwFontStyles styles = properties.GetFontStyle();
  TkwExplicitlySetValues marks = properties.GetExplicitlySetVal();
  for (const auto& [style, mark] : {std::pair{TkwFontStyle::fsBold, kExplicitBold},
                                    std::pair{TkwFontStyle::fsItalic, kExplicitItalic},
                                    std::pair{TkwFontStyle::fsStrikeOut, kExplicitStrikeOut}}) {
    // Only values the base states are passed on. If the base states bold as off, fsBold is removed
    // but its mark is still set, so the style knows the value is off and not merely unset.
    if (!base.GetExplicitlySetVal().Contains(mark)) continue;
    if (base.GetFontStyle().Contains(style))
      styles.Include(style);
    else
      styles.Exclude(style);
    marks.Include(mark);
  }
  properties.SetFontStyle(styles);
  properties.SetExplicitlySetVal(marks);
  if (base.GetHiddenStated()) properties.SetHidden(base.GetHidden());
  if (base.GetCaps()) properties.SetCaps(true);
}

// Moves past a UPX of `length` bytes that began at `start`, with its pad byte when the length is odd.
void SkipUpx(TkwBinaryReader& slot, std::int64_t start, std::int64_t length) {
  // The target is worked out from the start and not from where the modifiers' reader stopped, so
  // it does not matter how much was consumed. A length of 7 from offset 10 leads to 18, pad byte
  // included; the cut to the slot's length covers a missing pad at the end.
  const std::int64_t end = start + length + (length % 2);
  slot.Seek(std::min(end, slot.GetLength()), TkwSeekOrigin::soBegin);
}

}  // namespace

TkwDOCStyleParser::TkwDOCStyleParser(TkwDOCParser& docParser, TkwDocumentMediator& /*mediator*/)
    : FParser(docParser),
      FPackage(docParser.GetPackage()),
      FBinaryReader(FPackage.GetOLESSRoot().GetTableStream().GetBytes()),
      FHelperFunctions(FPackage.GetFunctions()) {}

// Returns the styles in slot order. A missing or too short sheet gives an empty list, and a
// damaged slot costs only its own style or, when its size runs past the sheet, the slots from
// there on.
ObjectList<TkwStyle> TkwDOCStyleParser::GetEnumerator() {
  ObjectList<TkwStyle> styles;
  const TkwFIBBase& fib = FPackage.GetFIBBase();
  auto sheet = Window(FBinaryReader.GetBuffer(), fib.GetfcStshf(), fib.GetlcbStshf());
  if (sheet == nullptr || sheet->GetLength() < 6) return styles;
  const std::int64_t cbStshi = sheet->GetDecimalValue(2);
  const std::int64_t cstd = sheet->GetDecimalValue(2);
  const std::int64_t cbSTDBaseInFile = sheet->GetDecimalValue(2);
  // The Latin default font: the header's ftcAsci, 12 bytes into it (font 0 is a font like any other).
  constexpr std::int64_t kFtcAsciAt = 2 + 12;
  // The header starts after its own 2-byte length, so with cbStshi at 14 it ends at offset 16 and
  // just holds the font index at offsets 14 and 15. The second test covers a sheet cut off before
  // that.
  if (cbStshi >= kFtcAsciAt && sheet->GetLength() >= kFtcAsciAt + 2) {
    sheet->Seek(kFtcAsciAt, TkwSeekOrigin::soBegin);
    const std::int64_t ftc = sheet->GetDecimalValue(2);
    // Done before any slot is read, so the fallback in ReadSlot applies only if this leaves the
    // name empty.
    FHelperFunctions.SetDefaultFontName(FHelperFunctions.GetFontName(static_cast<int>(ftc), FParser));
  }
  // Each slot: its 2-byte size, then that many bytes; the next slot follows at once.
  std::vector<std::span<const std::uint8_t>> slots;
  std::int64_t position = 2 + cbStshi;
  for (std::int64_t istd = 0; istd < cstd; ++istd) {
    if (sheet->GetLength() - position < 2) break;
    sheet->Seek(position, TkwSeekOrigin::soBegin);
    const std::int64_t cbStd = sheet->GetDecimalValue(2);
    if (cbStd > sheet->GetLength() - position - 2) break;
    // A slot of size 0 is kept as an empty span so that position in slots equals style index. For
    // a slot at position 20 with size 30, the data is at 22 to 51 and the next size at 52.
    slots.push_back(sheet->GetBuffer().subspan(static_cast<std::size_t>(position + 2), static_cast<std::size_t>(cbStd)));
    position += 2 + cbStd;
  }
  // A style's on/off operands are taken against its base style, so the bases are read first.
  std::vector<std::unique_ptr<TkwStyle>> read(slots.size());
  std::vector<bool> visited(slots.size(), false);
  auto baseOf = [&](std::size_t istd) -> std::optional<std::size_t> {
    if (slots[istd].size() < 4) return std::nullopt;
    // The base is the upper 12 bits of the little-endian word at offset 2. Bytes 0x21 0x00 give
    // 0x0021, so base 2, with kind 1 in the low four bits. An index beyond the slots counts as no
    // base.
    const std::size_t base = (slots[istd][2] | slots[istd][3] << 8) >> 4;
    return base < slots.size() ? std::optional<std::size_t>(base) : std::nullopt;
  };
  for (std::size_t first = 0; first < slots.size(); ++first) {
    std::vector<std::size_t> chain;  // the style, then its bases not read yet; a loop ends it
    // If style 5 is based on 3 and 3 on 0, the chain is 5, 3, 0 and is read backwards as 0, 3, 5.
    // A base visited earlier ends the chain, so each slot is handled once. If 1 and 2 name each
    // other, 2 is read first with no base values, then 1 against it.
    for (std::optional<std::size_t> at = first; at && !visited[*at]; at = baseOf(*at)) {
      visited[*at] = true;
      chain.push_back(*at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (slots[*it].empty()) continue;
      const std::optional<std::size_t> base = baseOf(*it);
      // Null when the base slot was empty, failed or is not read yet; the style is then read
      // without inherited toggles.
      const TkwStyle* baseStyle = base ? read[*base].get() : nullptr;
      TkwBinaryReader slot(slots[*it]);
      try {
        read[*it] = ReadSlot(slot, static_cast<int>(*it), cbSTDBaseInFile,
                             baseStyle != nullptr ? baseStyle->GetRunProperties() : nullptr);
      } catch (const ExInvalidBuffer&) {
        // The slot is too short for its fixed part: no style.
      }
    }
  }
  // Slots without a style are left out, so a style's place in the list may differ from its index;
  // the id carries the index.
  for (auto& style : read)
    if (style) styles.Add(std::move(style));
  return styles;
}

std::unique_ptr<TkwStyle> TkwDOCStyleParser::ReadSlot(TkwBinaryReader& slot, int istd, std::int64_t cbSTDBaseInFile,
                                                      const TkwRunProperties* base) {
  slot.Seek(2, TkwSeekOrigin::soBegin);  // sti and flags
  const std::int64_t kindAndBase = slot.GetDecimalValue(2);
  const std::int64_t nextField = slot.GetDecimalValue(2);
  const int stk = static_cast<int>(kindAndBase & 0xF);
  const std::int64_t istdBase = kindAndBase >> 4;
  const std::int64_t istdNext = nextField >> 4;
  // The name follows the fixed part and its 2-byte length; it is read to its 0 character.
  slot.Seek(cbSTDBaseInFile + 2, TkwSeekOrigin::soBegin);
  // Reading the name also places the slot at the first formatting block, so it has to happen even
  // if the name were not needed.
  const UnicodeString name = ReadZeroTerminated(slot);

  auto style = std::make_unique<TkwStyle>(Decimal(istd));
  style->SetStyleName(name);
  style->SetNext(Decimal(istdNext));
  const bool noBase = istdBase == kNoBase;
  if (!noBase) style->SetBasedOn(Decimal(istdBase));
  // Every style without a base is marked as default, so more than one may carry the mark.
  style->SetDefaultStyle(noBase);
  if (stk == kStkParagraph) style->SetStyleType(TkwStyleType::stParagraph);
  if (stk == kStkCharacter) style->SetStyleType(TkwStyleType::stCharecter);
  if (stk == kStkNumbering) style->SetStyleType(TkwStyleType::stLinked);

  // The blocks come in a fixed order: a paragraph style has paragraph then run formatting, a
  // character style only run formatting, a numbering style only paragraph formatting. Other kinds
  // keep just their name and links.
  if (stk == kStkParagraph || stk == kStkNumbering) {
    const std::int64_t cbUpx = ReadUpxLength(slot);
    const std::int64_t start = slot.GetOffset();
    // The block opens with a 2-byte style index, which is why GetStyleParagraphProperties takes 2
    // off the length. A shorter block sets no paragraph properties.
    if (cbUpx >= 2) {
      slot.Seek(2, TkwSeekOrigin::soCurrent);  // istd
      style->SetParagraphProperties(GetStyleParagraphProperties(slot, noBase, cbUpx));
    }
    SkipUpx(slot, start, cbUpx);
  }
  if (stk == kStkParagraph || stk == kStkCharacter) {
    const std::int64_t cbUpx = ReadUpxLength(slot);
    const std::int64_t start = slot.GetOffset();
    style->SetRunProperties(GetStyleRunProperties(slot, cbUpx, base));
    SkipUpx(slot, start, cbUpx);
    // The paragraph properties get their own copy, since the style keeps ownership of the run
    // properties.
    if (style->GetParagraphProperties() != nullptr)
      style->GetParagraphProperties()->SetRunProperties(style->GetRunProperties()->Clone());
  }
  // Fallback for a sheet whose header gave no font: the first style without a base that has a font
  // name supplies it, and later ones no longer change it.
  if (noBase && FHelperFunctions.GetDefaultFontName().empty() && style->GetRunProperties() != nullptr)
    FHelperFunctions.SetDefaultFontName(style->GetRunProperties()->GetFontName());
  return style;
}

std::unique_ptr<TkwParagraphProperties> TkwDOCStyleParser::GetStyleParagraphProperties(TkwBinaryReader& reader,
                                                                                       bool noBase,
                                                                                       std::int64_t length) {
  // The modifiers are applied to a temporary paragraph, because the shared helper works on
  // paragraphs. It ends with this call, so the result is returned as a clone.
  TkwParagraph paragraph;
  TkwParagraphProperties& properties = *paragraph.GetParagraphProperties();
  // These starting values must be set before the modifiers are applied, or they would overwrite
  // them. A style with a base skips them, so that only what its own modifiers state is set.
  if (noBase) {
    properties.SetFirstLineIndent(0);
    properties.SetHanging(0);
    properties.SetLeftIndent(0);
    properties.SetLineSpacing(0);
    properties.SetRightIndent(0);
    properties.SetSpaceAfter(0);
    properties.SetSpaceBefore(0);
    // Paragraphs control widows and orphans unless their formatting says otherwise.
    properties.SetWidowControl(true);
  }
  const TkwPRLList list = FHelperFunctions.GetPRLs(reader, length - 2);
  FHelperFunctions.ParseParagraphProperties(paragraph, &list, &FParser, reader);
  return paragraph.GetParagraphProperties()->Clone();
}

std::unique_ptr<TkwRunProperties> TkwDOCStyleParser::GetStyleRunProperties(TkwBinaryReader& reader,
                                                                           std::int64_t length,
                                                                           const TkwRunProperties* base) {
  TkwRun run;
  run.GetRunProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  // Must come before the modifiers, whose on/off operands may refer to the base's value. The base
  // went through the same step, so toggles build up along the whole chain. Other values of the
  // base, such as its font, are not copied.
  if (base != nullptr) TakeToggles(*base, *run.GetRunProperties());
  const TkwPRLList list = FHelperFunctions.GetPRLs(reader, length);
  FHelperFunctions.ParseTextRunProperties(run, &list, &FParser, reader);
  return run.GetRunProperties()->Clone();
}
}  // namespace kw::readers
