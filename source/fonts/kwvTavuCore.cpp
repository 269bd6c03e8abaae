#include "kwvTavuCore.h"

#include <algorithm>
#include <iterator>

namespace kw {
namespace {

Instructions Named(std::string_view name) {
  Instructions record;
  record.Name.assign(name);
  return record;
}

struct TCodeName {
  int Key;
  std::string_view Name;
};

// The 149 names of StandardEncoding, sorted by key. Constant data: nothing builds or frees it at run time,
// so no reader's lifetime can pull it out from under a glyph being composed.
constexpr TCodeName kStandardCodeNames[] = {
    {40, "space"}, {41, "exclam"}, {42, "quotedbl"}, {43, "numbersign"}, {44, "dollar"}, {45, "percent"},
    {46, "ampersand"}, {47, "quoteright"}, {50, "parenleft"}, {51, "parenright"}, {52, "asterisk"},
    {53, "plus"}, {54, "comma"}, {55, "hyphen"}, {56, "period"}, {57, "slash"}, {60, "zero"}, {61, "one"},
    {62, "two"}, {63, "three"}, {64, "four"}, {65, "five"}, {66, "six"}, {67, "seven"}, {70, "eight"},
    {71, "nine"}, {72, "colon"}, {73, "semicolon"}, {74, "less"}, {75, "equal"}, {76, "greater"},
    {77, "question"}, {100, "at"}, {101, "A"}, {102, "B"}, {103, "C"}, {104, "D"}, {105, "E"}, {106, "F"},
    {107, "G"}, {110, "H"}, {111, "I"}, {112, "J"}, {113, "K"}, {114, "L"}, {115, "M"}, {116, "N"},
    {117, "O"}, {120, "P"}, {121, "Q"}, {122, "R"}, {123, "S"}, {124, "T"}, {125, "U"}, {126, "V"},
    {127, "W"}, {130, "X"}, {131, "Y"}, {132, "Z"}, {133, "bracketleft"}, {134, "backslash"},
    {135, "bracketright"}, {136, "asciicircum"}, {137, "underscore"}, {140, "quoteleft"}, {141, "a"},
    {142, "b"}, {143, "c"}, {144, "d"}, {145, "e"}, {146, "f"}, {147, "g"}, {150, "h"}, {151, "i"},
    {152, "j"}, {153, "k"}, {154, "l"}, {155, "m"}, {156, "n"}, {157, "o"}, {160, "p"}, {161, "q"},
    {162, "r"}, {163, "s"}, {164, "t"}, {165, "u"}, {166, "v"}, {167, "w"}, {170, "x"}, {171, "y"},
    {172, "z"}, {173, "braceleft"}, {174, "bar"}, {175, "braceright"}, {176, "asciitilde"},
    {241, "exclamdown"}, {242, "cent"}, {243, "sterling"}, {244, "fraction"}, {245, "yen"}, {246, "florin"},
    {247, "section"}, {250, "currency"}, {251, "quotesingle"}, {252, "quotedblleft"}, {253, "guillemotleft"},
    {254, "guilsinglleft"}, {255, "guilsinglright"}, {256, "fi"}, {257, "fl"}, {261, "endash"},
    {262, "dagger"}, {263, "daggerdbl"}, {264, "periodcentered"}, {266, "paragraph"}, {267, "bullet"},
    {270, "quotesinglbase"}, {271, "quotedblbase"}, {272, "quotedblright"}, {273, "guillemotright"},
    {274, "ellipsis"}, {275, "perthousand"}, {277, "questiondown"}, {301, "grave"}, {302, "acute"},
    {303, "circumflex"}, {304, "tilde"}, {305, "macron"}, {306, "breve"}, {307, "dotaccent"},
    {310, "dieresis"}, {312, "ring"}, {313, "cedilla"}, {315, "hungarumlaut"}, {316, "ogonek"},
    {317, "caron"}, {320, "emdash"}, {341, "AE"}, {343, "ordfeminine"}, {350, "Lslash"}, {351, "Oslash"},
    {352, "OE"}, {353, "ordmasculine"}, {361, "ae"}, {365, "dotlessi"}, {370, "lslash"}, {371, "oslash"},
    {372, "oe"}, {373, "germandbls"},
};
static_assert(std::size(kStandardCodeNames) == 149);

}  // namespace

Instructions MakeMoveTo(TkwPointF point) {
  Instructions record = Named(kInstrMoveTo);
  record.X = point.X;
  record.Y = point.Y;
  record.prev = point;
  record.pt2 = point;
  return record;
}

Instructions MakeLineTo(TkwPointF from, TkwPointF to) {
  Instructions record = Named(kInstrLineTo);
  record.prev = from;
  record.pt2 = to;
  record.X = to.X;
  record.Y = to.Y;
  return record;
}

Instructions MakeCurveTo(TkwPointF from, TkwPointF control1, TkwPointF control2, TkwPointF to) {
  Instructions record = Named(kInstrCurveTo);
  record.pt3[0] = from;
  record.pt3[1] = control1;
  record.pt3[2] = control2;
  record.pt3[3] = to;
  return record;
}

Instructions MakeClosePath(TkwPointF current, TkwPointF start) {
  Instructions record = Named(kInstrClosePath);
  record.prev = current;
  record.prevx = current.X;
  record.prevy = current.Y;
  record.strt = start;
  record.strtx = start.X;
  record.strty = start.Y;
  return record;
}

Instructions MakeClose() { return Named(kInstrClose); }

Instructions MakeAddShape() { return Named(kInstrAddShape); }

Instructions MakeTransformMatrix(TkwPointF ab, TkwPointF cd, TkwPointF offset) {
  Instructions record = Named(kInstrTransformMatrix);
  record.pt3[0] = ab;
  record.pt3[1] = cd;
  record.pt3[2] = offset;
  return record;
}

int TkwRecList::Add(Instructions value) {
  FItems.push_back(std::move(value));
  return GetCount() - 1;
}

void TkwRecList::Add(TkwRecList&& value) {
  if (&value == this) return;
  FItems.insert(FItems.end(), std::make_move_iterator(value.FItems.begin()),
                std::make_move_iterator(value.FItems.end()));
  value.FItems.clear();
}

const Instructions& TkwRecList::GetInstruction(int index) const {
  if (index < 0 || index >= GetCount()) throw EArgumentOutOfRangeException();
  return FItems[static_cast<std::size_t>(index)];
}

UnicodeString BytesToString(std::span<const std::uint8_t> bytes) {
  UnicodeString text;
  text.reserve(bytes.size());
  for (const std::uint8_t b : bytes) text.push_back(AnsiCharToWide(b));
  return text;
}

std::optional<std::string_view> FindStandardCodeName(int key) noexcept {
  const auto it = std::lower_bound(std::begin(kStandardCodeNames), std::end(kStandardCodeNames), key,
                                   [](const TCodeName& entry, int k) { return entry.Key < k; });
  if (it == std::end(kStandardCodeNames) || it->Key != key) return std::nullopt;
  return it->Name;
}

int StandardCodeNameKey(int code) noexcept {
  if (code < 1) return 0;
  // An int has at most 11 octal digits, more than a decimal int can hold; saturate rather than overflow.
  constexpr int kMaxKey = 2147483647;
  int key = 0;
  int scale = 1;
  for (unsigned rest = static_cast<unsigned>(code); rest != 0; rest /= 8) {
    const int digit = static_cast<int>(rest % 8);
    if (digit != 0 && (scale == 0 || digit > (kMaxKey - key) / scale)) return kMaxKey;
    key += digit * scale;
    scale = scale > kMaxKey / 10 ? 0 : scale * 10;
  }
  return key;
}

}  // namespace kw
