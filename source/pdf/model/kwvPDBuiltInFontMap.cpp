/*
 * Answers metric queries for built-in fonts from constant tables. MakeBuiltInFont finds the record
 * by name, copies its numbers into a new font and points the font's widths at the record's own
 * table. GetWidth later recognises that table by address and size and reads a hash index shared by
 * all fonts using it, built once per table. Widths that belong to no table are searched directly
 * instead.
 */
#include "kwvPDBuiltInFontMap.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "kwvPDRect.h"

namespace kw {
namespace {

enum class TEncodingKind { Standard, Symbol, ZapfDingbats };

struct TBuiltInFontRecord {
  std::string_view Name;
  int Ascent = 0;
  int Descent = 0;
  std::array<int, 4> Box{};  // left, bottom, right, top
  TEncodingKind Encoding = TEncodingKind::Standard;
  std::string_view EncodingName;
  std::span<const TkwBuiltInFontWidths> Widths;
};

#include "kwvPDBuiltInFontMapTables.inc"

const TkwEncodingArray& EncodingOf(TEncodingKind kind) {
  switch (kind) {
    case TEncodingKind::Symbol:
      return SymbolEncoding();
    case TEncodingKind::ZapfDingbats:
      return ZapfDingbatsEncoding();
    case TEncodingKind::Standard:
      break;
  }
  return StandardEncoding();
}

// Shared empty table, so that a font made by the constructor alone still has an encoding for
// GetDefaultBaseEnc to dereference.
const TkwEncodingArray& NoEncoding() {
  static const TkwEncodingArray table;
  return table;
}

using TWidthIndex = std::unordered_map<std::string_view, int>;

// The widths of one of the tables by glyph name, nullptr for widths that are no table's. A table's index is
// made on its first use and only read after: a simple font made page after page looks up all of its 256
// names each time.
const TWidthIndex* IndexOf(std::span<const TkwBuiltInFontWidths> widths) {
  constexpr std::size_t kTables = std::size(kBuiltInFontTable);
  static std::array<std::once_flag, kTables> made;
  static std::array<TWidthIndex, kTables> indexes;
  for (std::size_t t = 0; t < kTables; ++t) {
    const std::span<const TkwBuiltInFontWidths> table = kBuiltInFontTable[t].Widths;
    // Compares identity, not content: the same start and length mean the same table. Records
    // sharing one width array all get the index of the first.
    if (table.data() != widths.data() || table.size() != widths.size()) continue;
    // Threads arriving during the first build wait until it is complete, which is why the lookups
    // afterwards need no lock. The keys are views of the table's own names, and emplace keeps the
    // first entry if a name occurs twice.
    std::call_once(made[t], [&] {
      indexes[t].reserve(table.size());
      for (const TkwBuiltInFontWidths& entry : table) indexes[t].emplace(entry.Character, entry.Width);
    });
    return &indexes[t];
  }
  return nullptr;
}

}  // namespace

TkwBuiltInFont::TkwBuiltInFont(std::string_view name)
    : FName(name), FBBox(std::make_unique<TkwPDRect>()), FDefaultBaseEnc(&NoEncoding()) {}

TkwBuiltInFont::~TkwBuiltInFont() = default;

std::unique_ptr<TkwBuiltInFont> TkwBuiltInFont::MakeBuiltInFont(std::string_view fontName) {
  const auto* const record = std::find_if(std::begin(kBuiltInFontTable), std::end(kBuiltInFontTable),
                                          [&](const TBuiltInFontRecord& r) { return r.Name == fontName; });
  if (record == std::end(kBuiltInFontTable)) return nullptr;
  auto font = std::make_unique<TkwBuiltInFont>(fontName);
  font->FAscent = record->Ascent;
  font->FDescent = record->Descent;
  const auto& box = record->Box;
  font->FBBox->SetValues(box[0], box[1], box[2], box[3]);
  // Must stay a view of the record's table: IndexOf would not recognise a copy, and GetWidth would
  // fall back to the binary search.
  font->FWidths = record->Widths;
  font->FSize = static_cast<int>(record->Widths.size());
  font->FEncodingName = AnsiString(record->EncodingName);
  font->FDefaultBaseEnc = &EncodingOf(record->Encoding);
  return font;
}

double TkwBuiltInFont::GetWidth(std::string_view charName) const noexcept {
  if (charName.empty()) return -1.0;
  if (const TWidthIndex* index = IndexOf(FWidths)) {
    const auto found = index->find(charName);
    return found != index->end() ? found->second : -1.0;
  }
  const auto it = std::lower_bound(FWidths.begin(), FWidths.end(), charName,
                                   [](const TkwBuiltInFontWidths& entry, std::string_view key) {
                                     return entry.Character < key;
                                   });
  // The search stops at the first name not below the key: looking for "B" among "A" and "C" lands
  // on "C", so the name is compared again and the result is -1.
  if (it == FWidths.end() || it->Character != charName) return -1.0;
  return it->Width;
}

}  // namespace kw
