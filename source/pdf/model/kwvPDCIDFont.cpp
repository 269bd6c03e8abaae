/*
 * Decodes text shown in composite PDF fonts and builds the dictionaries of new ones. For an
 * existing font the constructor reads the descriptor, then the CMap, then widths, vertical
 * metrics, the CID-to-glyph table and ToUnicode; GetNextChar afterwards turns character codes into
 * CIDs, and CIDs into an output code and an advance. Metric entries sit in vectors, and a range
 * index tells which entry answers for a CID. A new font gets no CMap and so decodes nothing here.
 * It records glyphs instead, and UpdateCIDFontDict changes nothing until both CreateFontDict and
 * AddUsedGlyph have done their part.
 */
#include "kwvPDCIDFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBuiltInFontMap.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFunction.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"

namespace kw {
namespace {

// CIDToGIDMap streams larger than this are cut off (two bytes for each of 65536 CIDs).
constexpr std::size_t kMaxCIDToGIDMap = std::size_t{2} << 16;

// Null and objects that are not names both give an empty view, so callers can compare the result
// without a check of their own. The view does not own its characters.
std::string_view NameValue(const TkwPDBaseObject* object) noexcept {
  const auto* name = dynamic_cast<const TkwPDName*>(object);
  return name != nullptr ? std::string_view(name->GetValue()) : std::string_view();
}

bool IsIntegerAt(const TkwPDArray& array, int index) {
  const TkwPDBaseObject* value = array.Get(index);
  return value != nullptr && value->IsInteger();
}

bool IsNumberAt(const TkwPDArray& array, int index) {
  const TkwPDBaseObject* value = array.Get(index);
  return value != nullptr && value->IsNumber();
}

// Callers test the element with IsNumberAt or IsIntegerAt first.
double NumberAt(const TkwPDArray& array, int index) { return PDNumberValue(array.Get(index)); }

// A CID from an array element, clamped to the 16-bit CID space.
std::uint32_t CIDAt(const TkwPDArray& array, int index) {
  const double value = NumberAt(array, index);
  // Written as a negation so that NaN also ends up as 0. A negative or NaN double must not reach
  // the cast below, where the conversion would be undefined.
  if (!(value > 0)) return 0;
  // Clamping comes before the cast: 70000 becomes 65535 and does not wrap to another CID when it
  // is later stored in 16 bits.
  return value >= 65535 ? 65535 : static_cast<std::uint32_t>(value);
}

// The text of a string object with parentheses removed, empty for anything else.
AnsiString StringText(const TkwPDBaseObject* object) {
  const auto* text = dynamic_cast<const TkwPDString*>(object);
  if (text == nullptr) return {};
  AnsiString result;
  // Parentheses are dropped wherever they stand, so "(Adobe)" and "Adobe" give the same part of a
  // collection name.
  for (const char c : text->GetValue())
    if (c != '(' && c != ')') result += c;
  return result;
}

// Glyphs of a new font are addressed by index, not through a standard character set.
constexpr int kFlagSymbolic = 4;
// The default advance of a new font's glyphs that /W does not list.
constexpr int kNewFontDefaultWidth = 3240;
constexpr double kNewFontStemV = 0.0;

// At least four uppercase hexadecimal digits.
AnsiString Hex4(std::uint32_t value) {
  char digits[16];
  // The width of 4 pads but does not cut: 0x41 gives 0041, while 0x1F600 would give five digits.
  // UTF16Hex therefore splits such values before it calls this.
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}

// The UTF-16 code units of a character as hexadecimal digits: a surrogate pair past the BMP, the replacement
// character for values that are no character.
AnsiString UTF16Hex(char32_t c) {
  if (c > 0x10FFFF) return Hex4(0xFFFD);
  if (c < 0x10000) return Hex4(c);
  // Example: U+1F600 leaves 0xF600. Its upper bits are 0x3D and its lower ten bits 0x200, which
  // gives D83D and DE00, written as D83DDE00.
  const std::uint32_t v = c - 0x10000;
  return Hex4(0xD800 + (v >> 10)) + Hex4(0xDC00 + (v & 0x3FF));
}

// The ToUnicode CMap of glyphs (a non-empty map by glyph index) and the characters they show. The codes are
// Identity-H's two-byte codes, so the codespace is all of them: a range from the lowest to the highest used glyph
// would, read byte by byte, leave out codes in between (<0003><012C> excludes <0050>). Blocks hold at most 100
// mappings, the limit readers may enforce.
template <typename TGlyphs>
AnsiString ToUnicodeText(const TGlyphs& glyphs) {
  constexpr std::size_t kBlockSize = 100;
  AnsiString text =
      "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
      "/CIDSystemInfo <</Registry (Adobe)/Ordering (UCS)/Supplement 0>> def\r\n"
      "/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def";
  text += "\r\n1 begincodespacerange\r\n<0000><FFFF>\r\nendcodespacerange\r\n";
  // Counts the mappings still to be written. A block states its size before its entries, so 250
  // glyphs give headers of 100, 100 and 50.
  std::size_t left = glyphs.size();
  std::size_t inBlock = 0;
  for (const auto& [glyph, used] : glyphs) {
    if (inBlock == 0) text += std::to_string(std::min(left, kBlockSize)) + " beginbfrange\r\n";
    // Each range covers a single code. Glyph 3 showing "A" becomes <0003><0003><0041>.
    text += "<" + Hex4(glyph) + "><" + Hex4(glyph) + "><" + UTF16Hex(used.CharCode) + ">\r\n";
    --left;
    // The second condition closes a last block that is not full. Clearing inBlock makes the next
    // glyph, if there is one, open a new block.
    if (++inBlock == kBlockSize || left == 0) {
      text += "endbfrange\r\n";
      inBlock = 0;
    }
  }
  text += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end\r\n";
  return text;
}

}  // namespace

// Stores only the parts of first..last that are still free, which keeps the ranges disjoint and
// lets the earliest entry win. With 10..20 held, adding 5..30 stores 5..9 and 21..30 for the new
// entry. An inverted range is ignored.
void TkwPDCIDFont::TRangeIndex::Add(std::uint32_t first, std::uint32_t last, std::size_t entry) {
  if (first > last) return;
  std::uint32_t start = first;
  // Since the ranges are disjoint, only the one that begins at or before start can cover it, and
  // that is the one just before upper_bound. If it reaches last, nothing is free; otherwise
  // filling starts right after it.
  auto it = Ranges.upper_bound(start);
  if (it != Ranges.begin()) {
    const auto before = std::prev(it);
    if (before->second.first >= start) {
      if (before->second.first >= last) return;
      start = before->second.first + 1;
    }
  }
  // Fill the gaps of first..last that no earlier entry holds.
  while (start <= last) {
    it = Ranges.lower_bound(start);
    // No held range begins within the rest, so the remainder goes in as one piece.
    if (it == Ranges.end() || it->first > last) {
      Ranges.emplace(start, std::make_pair(last, entry));
      return;
    }
    // There is no gap when the held range begins exactly at start; an unconditional insert would
    // compute an end below its beginning.
    if (it->first > start) Ranges.emplace(start, std::make_pair(it->first - 1, entry));
    // Inserting into a std::map leaves its iterators valid, so the held range can still be read
    // here. CIDs are kept in 32 bits, so stepping past 65535 does not wrap to 0.
    start = it->second.first + 1;
    if (it->second.first >= last) return;
  }
}

long TkwPDCIDFont::TRangeIndex::Find(std::uint32_t cid) const {
  // Steps back from the first range beginning after cid to the one candidate that may hold it. Its
  // end still has to be compared, because cid may lie in a gap.
  auto it = Ranges.upper_bound(cid);
  if (it == Ranges.begin()) return -1;
  --it;
  return cid <= it->second.first ? static_cast<long>(it->second.second) : -1;
}

TkwPDCIDFont::TkwPDCIDFont(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject,
                           AnsiString tag, AnsiString name)
    : TkwPDFont(std::move(tag), std::move(name)) {
  SetBaseObject(baseObject);
  SetParentDoc(parentDoc);
  SetParentElement(parentElement);
  SetAscent(0.95);
  SetDescent(-0.35);

  auto* dict = dynamic_cast<TkwPDDictionary*>(baseObject);
  if (dict == nullptr) return;
  // Casting a null pointer gives null, so a missing entry and one of the wrong type take the same
  // early exit. Each early exit leaves FCMap null, the state in which GetNextChar reports nothing
  // decoded.
  auto* kids = dynamic_cast<TkwPDArray*>(dict->LookUp("DescendantFonts"));
  auto* cidFont = kids != nullptr ? dynamic_cast<TkwPDDictionary*>(kids->Get(0)) : nullptr;
  if (cidFont == nullptr) return;
  const std::string_view subtype = NameValue(cidFont->LookUp("Subtype"));
  if (subtype == "CIDFontType0") SetFontType(TkwPDFontType::CIDType0);
  else if (subtype == "CIDFontType2") SetFontType(TkwPDFontType::CIDType2);
  else return;
  ReadFontDescriptor(cidFont);

  // An unreadable collection leaves the font without a CID-to-Unicode companion, not without its CMap.
  AnsiString collection;
  if (auto* info = dynamic_cast<TkwPDDictionary*>(cidFont->LookUp("CIDSystemInfo"))) {
    const AnsiString registry = StringText(info->LookUp("Registry"));
    const AnsiString ordering = StringText(info->LookUp("Ordering"));
    // Both parts are needed to form a name: Adobe and Japan1 give Adobe-Japan1-UCS2, the CMap that
    // leads from CIDs to Unicode.
    if (!registry.empty() && !ordering.empty()) collection = registry + "-" + ordering + "-UCS2";
  }

  TkwPDBaseObject* encoding = dict->LookUp("Encoding");
  const AnsiString cMapPath = GetCMapPath();
  // A CMap embedded as a stream is parsed directly, and the path serves the CMaps it builds on. No
  // Unicode companion is loaded on this route.
  if (auto* stream = dynamic_cast<TkwPDStream*>(encoding); stream != nullptr && stream->GetStream() != nullptr) {
    SetEncodingName("Custom");
    FCMap = TkwPDCMap::MakeCMapFromStream(*stream->GetStream(), collection, "Custom", cMapPath);
  } else if (encoding != nullptr && encoding->IsName()) {
    SetEncodingName(AnsiString(NameValue(encoding)));
    // The collection chooses the companion for the Identity encodings only. Any other name is read
    // from a file, whose own Registry and Ordering choose it.
    FCMap = TkwPDCMap::MakeCMap(collection, GetEncodingName(), cMapPath);
  }
  // Metrics and maps are keyed by CID or character code, so they are of no use without a CMap to
  // decode the text.
  if (FCMap == nullptr) return;

  ReadWidths(*cidFont);
  ReadVerticalMetrics(*cidFont);
  ReadCIDToGIDMap(*cidFont);
  ReadToUnicode(*dict);
}

TkwPDCIDFont::~TkwPDCIDFont() = default;

// /W mixes two forms: "first last width" and "first [w1 w2 ...]". The array [1 [500 600] 10 20
// 250] gives CID 1 the width 0.5, CID 2 the width 0.6 and CIDs 10..20 the width 0.25. An element
// that starts neither form is skipped singly, so reading can pick up again at the next valid one.
void TkwPDCIDFont::ReadWidths(TkwPDDictionary& cidFont) {
  if (const TkwPDBaseObject* dw = cidFont.LookUp("DW"); dw != nullptr && dw->IsNumber())
    FWidths.DefWidth = PDNumberValue(dw) * 0.001;
  auto* w = dynamic_cast<TkwPDArray*>(cidFont.LookUp("W"));
  if (w == nullptr) return;
  const int length = w->GetLength();
  const auto add = [&](std::uint32_t first, std::uint32_t last, double width) {
    // Entries are appended even when they overlap; the index decides which one counts. It holds
    // positions, not pointers, because the vector may move its elements as it grows.
    FWidths.Exceps.push_back({static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), width * 0.001});
    FWidthIndex.Add(first, last, FWidths.Exceps.size() - 1);
  };
  int at = 0;
  while (length - at >= 2) {
    // The length test keeps two integers at the very end of the array from being read as a range
    // without a width.
    if (IsIntegerAt(*w, at) && IsIntegerAt(*w, at + 1) && at + 2 < length) {
      if (IsNumberAt(*w, at + 2)) add(CIDAt(*w, at), CIDAt(*w, at + 1), NumberAt(*w, at + 2));
      at += 3;
    } else if (IsIntegerAt(*w, at) && dynamic_cast<TkwPDArray*>(w->Get(at + 1)) != nullptr) {
      const auto& list = *static_cast<TkwPDArray*>(w->Get(at + 1));
      std::uint32_t cid = CIDAt(*w, at);
      // The CID bound stops a list that runs past the CID space: one starting at 65534 can fill
      // two CIDs at most.
      for (int k = 0; k < list.GetLength() && cid <= 65535; ++k)
        if (IsNumberAt(list, k)) add(cid, cid, NumberAt(list, k)), ++cid;
      at += 2;
    } else {
      ++at;
    }
  }
}

// Reads /DW2 and /W2 in the manner of ReadWidths, but with three numbers per entry: vertical
// advance, origin x, origin y. A range therefore takes five elements, and a list is read in
// triples.
void TkwPDCIDFont::ReadVerticalMetrics(TkwPDDictionary& cidFont) {
  // Both numbers must be present, or both defaults stay. The array [880 -1000] gives DefVY 0.88
  // and DefHeight 1.0.
  if (auto* dw2 = dynamic_cast<TkwPDArray*>(cidFont.LookUp("DW2"));
      dw2 != nullptr && dw2->GetLength() >= 2 && IsNumberAt(*dw2, 0) && IsNumberAt(*dw2, 1)) {
    FWidths.DefVY = NumberAt(*dw2, 0) * 0.001;
    // PDF states a downward advance as a negative number. The sign is turned here and for /W2, so
    // heights count downwards as positive values.
    FWidths.DefHeight = -NumberAt(*dw2, 1) * 0.001;
  }
  auto* w2 = dynamic_cast<TkwPDArray*>(cidFont.LookUp("W2"));
  if (w2 == nullptr) return;
  const int length = w2->GetLength();
  const auto add = [&](std::uint32_t first, std::uint32_t last, const TkwPDArray& array, int at) {
    FWidths.ExcepsV.push_back({static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last),
                               -NumberAt(array, at) * 0.001, NumberAt(array, at + 1) * 0.001,
                               NumberAt(array, at + 2) * 0.001});
    FHeightIndex.Add(first, last, FWidths.ExcepsV.size() - 1);
  };
  int at = 0;
  while (length - at >= 2) {
    if (IsIntegerAt(*w2, at) && IsIntegerAt(*w2, at + 1) && at + 4 < length) {
      if (IsNumberAt(*w2, at + 2) && IsNumberAt(*w2, at + 3) && IsNumberAt(*w2, at + 4))
        add(CIDAt(*w2, at), CIDAt(*w2, at + 1), *w2, at + 2);
      at += 5;
    } else if (IsIntegerAt(*w2, at) && dynamic_cast<TkwPDArray*>(w2->Get(at + 1)) != nullptr) {
      const auto& list = *static_cast<TkwPDArray*>(w2->Get(at + 1));
      std::uint32_t cid = CIDAt(*w2, at);
      // An incomplete triple at the end is ignored. A triple holding something other than numbers
      // adds no entry but still uses up its CID, so the ones after it keep their places.
      for (int k = 0; k + 2 < list.GetLength() && cid <= 65535; k += 3, ++cid)
        if (IsNumberAt(list, k) && IsNumberAt(list, k + 1) && IsNumberAt(list, k + 2)) add(cid, cid, list, k);
      at += 2;
    } else {
      ++at;
    }
  }
}

void TkwPDCIDFont::ReadCIDToGIDMap(TkwPDDictionary& cidFont) {
  auto* stream = dynamic_cast<TkwPDStream*>(cidFont.LookUp("CIDToGIDMap"));
  // The name Identity is no stream and also ends here. FCIDToGID then stays null, and GetNextChar
  // applies no glyph table.
  if (stream == nullptr) return;
  const std::vector<std::uint8_t> data = ReadDecodedData(*stream, kMaxCIDToGIDMap);
  if (data.size() < 2) return;
  FCIDToGID = std::make_unique<std::vector<int>>();
  FCIDToGID->reserve(data.size() / 2);
  // Glyph indices are stored high byte first: 01 2C is glyph 300. The element at position n
  // belongs to CID n, and an odd byte at the end is dropped.
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) FCIDToGID->push_back((data[i] << 8) | data[i + 1]);
}

TkwWritingMode TkwPDCIDFont::WritingMode() const {
  return FCMap != nullptr ? FCMap->GetWMode() : TkwWritingMode::wmHorizontal;
}

// Does not look at the writing mode; GetCharWidth and GetNextChar check it before they call this.
double TkwPDCIDFont::HorizontalWidth(std::uint16_t cid) const {
  const long entry = FWidthIndex.Find(cid);
  return entry >= 0 ? FWidths.Exceps[static_cast<std::size_t>(entry)].Width : FWidths.DefWidth;
}

double TkwPDCIDFont::GetCharHeight(std::uint16_t cid) const {
  const long entry = FHeightIndex.Find(cid);
  return entry >= 0 ? FWidths.ExcepsV[static_cast<std::size_t>(entry)].Height : FWidths.DefHeight;
}

// The argument is looked up as a CID and does not pass through the CMap. Vertical text advances by
// GetCharHeight instead.
double TkwPDCIDFont::GetCharWidth(std::uint16_t charCode) const {
  if (FCMap == nullptr || FCMap->GetWMode() == TkwWritingMode::wmVertical) return 0.0;
  return HorizontalWidth(charCode);
}

// Reads the character at the 1-based index and sets processed to the number of string units it
// takes. The CMap gives the CID, which selects the advance and is the first choice for code. The
// Unicode companion, then either the glyph table or ToUnicode, may replace code but not the
// advance. Answers 1, or 0 without a CMap.
int TkwPDCIDFont::GetNextChar(std::u16string_view str, int index, int& processed, std::uint16_t& code,
                              AnsiString& charName, double& dx, double& dy, double& ox, double& oy) {
  charName.clear();
  ox = 0.0;
  oy = 0.0;
  if (FCMap == nullptr) {
    code = 0;
    dx = 0.0;
    dy = 0.0;
    // One unit counts as consumed even though nothing was decoded, so a caller stepping by
    // processed still moves forward.
    processed = 1;
    return 0;
  }
  const bool embedded = GetEmbeddedFontStream() != nullptr;
  // Metrics are by CID even where the code passed on is the Unicode value of the CMap's companion.
  const std::uint16_t cid = FCMap->GetCID(str, index, processed, true);
  code = cid;
  // An embedded program is addressed by CID. Without one, another font has to show the text, and
  // Unicode is what such a font can be asked for.
  if (!embedded && FCMap->GetUCSParser() != nullptr) {
    const int unicode = FCMap->GetUCSParser()->MapCode(cid);
    code = unicode < 0 ? 65535 : static_cast<std::uint16_t>(unicode);
  }
  if (FCMap->GetWMode() == TkwWritingMode::wmVertical) {
    dx = 0.0;
    dy = GetCharHeight(cid);
  } else {
    dx = HorizontalWidth(cid);
    dy = 0.0;
  }
  if (GetFontType() == TkwPDFontType::CIDType2 && FCIDToGID != nullptr) {
    // The glyph table takes precedence over the Unicode values, embedded program or not. A CID
    // beyond its end becomes glyph 0, the missing glyph.
    code = cid < FCIDToGID->size() ? static_cast<std::uint16_t>((*FCIDToGID)[cid]) : 0;
  } else if (!embedded && GetToUnicode() != nullptr) {
    // ToUnicode maps the character code itself, not the CID it stands for.
    std::uint32_t raw = 0;
    // The index counts from 1 and the view from 0. For an index outside the string GetCID still
    // reports one unit processed, so the loop has to check both ends. Units 0x12 and 0x34 combine
    // to 0x1234.
    const int first = index - 1;
    for (int i = 0; i < processed && first + i >= 0 && static_cast<std::size_t>(first + i) < str.size(); ++i)
      raw = (raw << 8) | (str[static_cast<std::size_t>(first + i)] & 0xFFu);
    const int unicode = GetToUnicode()->MapCode(static_cast<int>(raw));
    // 65535 marks a code that ToUnicode does not list, as it does for the companion above. A value
    // already taken from the companion is overwritten either way.
    code = unicode < 0 ? 65535 : static_cast<std::uint16_t>(unicode);
  }
  return 1;
}

// ---- New fonts

TkwPDCIDFont::TkwPDCIDFont(TkwObject* parentDoc, TkwPDElement* parentElement, const pdf::TkwFont& description)
    : TkwPDFont(AnsiString(), AnsiString()), FIsNewFont(true) {
  SetParentDoc(parentDoc);
  SetParentElement(parentElement);
  SetFontType(TkwPDFontType::TrueType);
  TakeFontProgram(description);
  const AnsiString& name = description.GetName();
  SetName(name);
  // The flags and the empty box are defaults for names without built-in metrics. When metrics are
  // found, the block below replaces them and sets ascent and descent as well.
  SetFlags(kFlagSymbolic);
  SetFontBox(TkwPDRect(0, 0, 0, 0));
  if (const std::unique_ptr<TkwBuiltInFont> metrics = TkwBuiltInFont::MakeBuiltInFont(name)) {
    SetFlags(0);
    SetFontBox(metrics->GetBBox());
    SetAscent(metrics->GetAscent());
    SetDescent(metrics->GetDescent());
  }
}

// Objects are added from the inside out, because a reference needs the number its target receives
// when added. The ToUnicode stream and the descendant therefore come before the font dictionary.
void TkwPDCIDFont::CreateFontDict() {
  TkwPDFDocumentHandler* doc = Facade();
  // The base object is set at the end of this method, so a second call stops here and adds no
  // duplicate objects.
  if (GetBaseObject() != nullptr || doc == nullptr) return;
  TkwPDBaseDoc* store = doc->GetBaseDoc();

  auto toUnicode = std::make_unique<TkwPDStream>(MakeMemoryStreamData({}), std::make_unique<TkwPDDictionary>(store));
  toUnicode->SetIsChanged(true);
  const std::uint32_t toUnicodeNumber = AddNewObject(*doc, std::move(toUnicode));

  auto font = std::make_unique<TkwPDDictionary>(store);
  font->Add("Type", std::make_unique<TkwPDName>("Font"));
  font->Add("Subtype", std::make_unique<TkwPDName>("Type0"));
  if (!GetTag().empty()) font->Add("Name", std::make_unique<TkwPDName>(GetTag()));
  font->Add("BaseFont", std::make_unique<TkwPDName>(GetName()));
  // With Identity-H and the descendant's Identity glyph map, a two-byte code in the text is the
  // glyph index itself: <012C> shows glyph 300.
  font->Add("Encoding", std::make_unique<TkwPDName>("Identity-H"));
  auto kids = std::make_unique<TkwPDArray>(store);
  kids->Add(WriteDescendentDict());
  font->Add("DescendantFonts", std::move(kids));
  font->Add("ToUnicode", std::make_unique<TkwPDIndirectRef>(toUnicodeNumber, 0));
  // Taken before ownership moves on. Moving the unique_ptr does not move the dictionary, so the
  // address still holds for SetBaseObject.
  TkwPDDictionary* fontDict = font.get();
  AddNewObject(*doc, std::move(font));
  SetBaseObject(fontDict);
}

TkwPDFDocumentHandler* TkwPDCIDFont::Facade() const {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  return doc != nullptr && doc->GetBaseDoc() != nullptr ? doc : nullptr;
}

std::unique_ptr<TkwPDIndirectRef> TkwPDCIDFont::WriteDescendentDict() {
  TkwPDFDocumentHandler* doc = Facade();
  if (doc == nullptr) return nullptr;
  TkwPDBaseDoc* store = doc->GetBaseDoc();
  auto descendant = std::make_unique<TkwPDDictionary>(store);
  descendant->Add("Type", std::make_unique<TkwPDName>("Font"));
  descendant->Add("Subtype", std::make_unique<TkwPDName>("CIDFontType2"));
  descendant->Add("BaseFont", std::make_unique<TkwPDName>(GetName()));
  // Starts empty, and UpdateCIDFontDict replaces it. Until then, and for glyphs that were not
  // recorded, /DW applies.
  descendant->Add("W", std::make_unique<TkwPDArray>(store));
  descendant->Add("DW", std::make_unique<TkwPDInteger>(kNewFontDefaultWidth));
  descendant->Add("CIDToGIDMap", std::make_unique<TkwPDName>("Identity"));
  auto info = std::make_unique<TkwPDDictionary>(store);
  info->Add("Registry", std::make_unique<TkwPDString>("Adobe", false));
  info->Add("Ordering", std::make_unique<TkwPDString>("Identity", false));
  info->Add("Supplement", std::make_unique<TkwPDInteger>(0));
  descendant->Add("CIDSystemInfo", std::move(info));
  descendant->Add("FontDescriptor", WriteFontDescriptor());
  return std::make_unique<TkwPDIndirectRef>(AddNewObject(*doc, std::move(descendant)), 0);
}

// Nothing is remembered between calls: each one that finds a document adds another descriptor
// object.
std::unique_ptr<TkwPDIndirectRef> TkwPDCIDFont::WriteFontDescriptor() {
  TkwPDFDocumentHandler* doc = Facade();
  if (doc == nullptr) return nullptr;
  return std::make_unique<TkwPDIndirectRef>(AddNewObject(*doc, NewFontDescriptor(*doc, kNewFontStemV)), 0);
}

// For a font read from a file the second call returns at once, so only the base class does any
// work.
void TkwPDCIDFont::Update() {
  TkwPDFont::Update();
  UpdateCIDFontDict();
}

void TkwPDCIDFont::AddUsedGlyph(int glyphIndex, double width, char32_t charCode) {
  // The range is checked before the cast to 16 bits, which would otherwise turn 65536 into glyph
  // 0.
  if (!FIsNewFont || glyphIndex < 0 || glyphIndex > 0xFFFF) return;
  if (FUsedGlyphs == nullptr) FUsedGlyphs = std::make_unique<std::map<std::uint16_t, TUsedGlyph>>();
  FUsedGlyphs->try_emplace(static_cast<std::uint16_t>(glyphIndex), TUsedGlyph{width, charCode});
}

void TkwPDCIDFont::FreeUnicribeList() { FUsedGlyphs.reset(); }

// Both parts are rebuilt from the full set of used glyphs, not appended to, so the method can run
// again after more glyphs have been recorded.
void TkwPDCIDFont::UpdateCIDFontDict() {
  auto* font = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
  if (!FIsNewFont || FUsedGlyphs == nullptr || FUsedGlyphs->empty() || font == nullptr) return;
  auto* kids = dynamic_cast<TkwPDArray*>(font->LookUp("DescendantFonts"));
  auto* descendant = kids != nullptr ? dynamic_cast<TkwPDDictionary*>(kids->Get(0)) : nullptr;
  auto* toUnicode = dynamic_cast<TkwPDStream*>(font->LookUp("ToUnicode"));
  // Both targets are checked before either is changed, so /W and ToUnicode are not left describing
  // different sets of glyphs.
  if (descendant == nullptr || toUnicode == nullptr) return;
  TkwPDParentDoc* store = font->GetParentDoc();

  const AnsiString text = ToUnicodeText(*FUsedGlyphs);
  auto streamDict = std::make_unique<TkwPDDictionary>(store);
  streamDict->Add("Length", std::make_unique<TkwPDInteger>(static_cast<int>(text.size())));
  // The replacement takes over the object and generation number of the old stream, so the font's
  // /ToUnicode reference still leads to it.
  const TkwPDStream replacement(MakeMemoryStreamData(text), std::move(streamDict), toUnicode->GetObjNumber(),
                                toUnicode->GetGenNumber());
  toUnicode->Assign(replacement);
  toUnicode->SetIsChanged(true);

  // Runs of consecutive glyph indices share one width list: first [w1 w2 ...].
  auto widths = std::make_unique<TkwPDArray>(store);
  TkwPDArray* run = nullptr;
  // With -2 even glyph 0 differs from previous + 1, so the first glyph opens a run and run is set
  // before it is used.
  long previous = -2;
  // The map iterates in ascending glyph order, which brings neighbours together. Glyphs 3, 4 and 7
  // give 3 [w3 w4] 7 [w7].
  for (const auto& [glyph, used] : *FUsedGlyphs) {
    if (glyph != previous + 1) {
      widths->Add(std::make_unique<TkwPDInteger>(glyph));
      auto next = std::make_unique<TkwPDArray>(store);
      run = next.get();
      widths->Add(std::move(next));
    }
    // Recorded widths are already in thousandths of the em, the unit of /W, so they are written
    // unscaled.
    run->Add(std::make_unique<TkwPDReal>(used.Width));
    previous = glyph;
  }
  ReplaceEntry(*descendant, "W", std::move(widths));
}

}  // namespace kw
