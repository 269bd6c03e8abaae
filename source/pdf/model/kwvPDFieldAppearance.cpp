/*
 * Turns the values of text and choice fields into form XObject streams that draw them. The
 * page-level call checks that the form asks for appearances, walks /Annots and hands each widget
 * to the builder. The builder gathers the field's entries, splits the /DA, makes resources,
 * measures the text with the font named there, writes the content operators and wraps them in a
 * form dictionary. The results go to the caller; nothing is added to the document's own
 * dictionaries.
 */
#include "kwvPDFieldAppearance.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_set>

#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFont.h"
#include "kwvPDFormField.h"
#include "kwvPDInteger.h"
#include "kwvPDLexer.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDParser.h"
#include "kwvPDReal.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"
#include "Strings.h"

namespace kw {
namespace {

// Tested against the annotation's /F; the flags below it are bits of the field's /Ff.
constexpr std::uint32_t kHiddenFlag = 2;
constexpr int kPasswordFlag = 0x2000;
constexpr int kMultiLineFlag = 0x1000;
constexpr int kCombFlag = 0x1000000;
constexpr int kComboFlag = 0x20000;
// The font a /DA names that the resources lack, and the font of a /DA without one.
constexpr std::string_view kDefaultFontName = "KwHelv";
// The encoding has to agree with the codes WinAnsiBytes produces.
constexpr std::string_view kDefaultFont =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
// Multi-line fields of automatic size start at this size and shrink until their lines fit.
constexpr double kMaxMultiLineSize = 12;
// A value longer than this is no field value a form shows; the rest is left out.
constexpr std::size_t kMaxValueBytes = 64 * 1024;

// A null pointer, an object of another type and a non-finite real all give otherwise, so callers
// can pass a lookup result unchecked.
double Number(const TkwPDBaseObject* value, double otherwise) {
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return integer->GetValue();
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value); real != nullptr && std::isfinite(real->GetValue()))
    return static_cast<double>(real->GetValue());
  return otherwise;
}

// PDF numbers have no exponent form and need a point whatever the locale, hence to_chars in fixed
// notation. Three decimals are kept: 12.34567 becomes 12.346.
std::string Format(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[32];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::nearbyint(value * 1000) / 1000,
                                          std::chars_format::fixed);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// The text may parse to an object of another type, so a caller that needs a dictionary has to cast
// and check.
std::unique_ptr<TkwPDBaseObject> Parse(std::string_view text) {
  TkwPDParser parser(nullptr, std::make_unique<TkwPDLexer>(MakeMemoryStreamData(text), true), false);
  return parser.GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
}

// Only white space separates tokens: "/Helv 12 Tf 0 g" gives five. White space at the end adds no
// empty token.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; };
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) tokens.emplace_back(text.substr(start, i - start));
  }
  return tokens;
}

// The value's characters as codes of a simple font in WinAnsiEncoding: Latin-1 as it is, the few others of
// the code page by their place, '?' for the rest; line breaks are kept for the caller.
std::string WinAnsiBytes(const UnicodeString& text) {
  // Unicode values of the codes 0x80 to 0x9F, in order; 0 marks a code without a character. U+2019
  // stands at index 18, so it is written as 0x92.
  static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                         0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string bytes;
  for (const char16_t c : text) {
    // The high half of a surrogate pair already gives a '?', so skipping the low half leaves one
    // mark per character.
    if (c >= 0xDC00 && c <= 0xDFFF) continue;
    if (c == u'\r' || c == u'\n') {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    const char16_t* at = std::find(std::begin(kHigh), std::end(kHigh), c);
    // Without the test for 0, a NUL character would match one of the unassigned places in the
    // table.
    bytes.push_back(c != 0 && at != std::end(kHigh) ? static_cast<char>(0x80 + (at - kHigh)) : '?');
  }
  return bytes;
}

// Hexadecimal strings need no escapes for parentheses or backslashes: "A(" becomes <4128>. The
// casts keep codes above 0x7F from turning into negative indexes.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "<";
  for (const char c : bytes) {
    text.push_back(kDigits[static_cast<std::uint8_t>(c) >> 4]);
    text.push_back(kDigits[static_cast<std::uint8_t>(c) & 15]);
  }
  return text + ">";
}

// The text of /V: a string, the first string of an array (a list with several selections), a name.
bool ValueText(const TkwPDBaseObject* value, UnicodeString& text) {
  // An empty array gives nullptr here and so counts as no value.
  if (const auto* array = dynamic_cast<const TkwPDArray*>(value)) value = array->GetLength() > 0 ? array->Get(0) : nullptr;
  if (value == nullptr) return false;
  AnsiString utf8;
  if (value->IsString())
    utf8 = PDFStringToUTF8(value);
  else if (const auto* name = dynamic_cast<const TkwPDName*>(value))
    utf8 = name->GetValue();
  else
    return false;
  // The limit counts UTF-8 bytes and is applied before conversion, which bounds the work of
  // measuring and wrapping later.
  if (utf8.size() > kMaxValueBytes) utf8.resize(kMaxValueBytes);
  text = UTF8ToUnicode(utf8);
  return !text.empty();
}

// Measures text for one font. A missing font, or a character without a usable width, counts as
// half the font size, so four such characters at size 12 take 24 units.
class TWidths {
 public:
  explicit TWidths(TkwPDFont* font) : FFont(font) {}
  // In units of the font size.
  double Of(std::string_view bytes) const {
    double width = 0;
    for (const char c : bytes) {
      const double w = FFont != nullptr ? FFont->GetCharWidth(static_cast<std::uint8_t>(c)) : 0;
      width += w > 0 && std::isfinite(w) ? w : 0.5;
    }
    return width;
  }

 private:
  // Not owned, and may be null.
  TkwPDFont* FFont;
};

// The lines of a multi-line value at size: its own line breaks, then words moved down where a line would
// pass room.
std::vector<std::string> WrapLines(std::string_view text, const TWidths& widths, double size, double room) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The end position itself is let in, so a line break at the end of the text yields a last empty
  // line: "a\n" gives two lines.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view paragraph = text.substr(start, end - start);
    std::string line;
    double lineWidth = 0;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      std::size_t next = paragraph.find(' ', at);
      // A word keeps the space after it, and that space counts when the fit is tested.
      next = next == std::string_view::npos ? paragraph.size() : next + 1;
      const std::string_view word = paragraph.substr(at, next - at);
      const double wordWidth = widths.Of(word);
      // With widths of 0.5, size 10 and room 20, "ab " takes 15 and "cd" would bring it to 25, so
      // "cd" starts a new line. A word wider than room is not split; the test for an empty line
      // keeps a blank line from being put before it.
      if (!line.empty() && (lineWidth + wordWidth) * size > room) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // The spaces at the end are gone by now, so centred and right-aligned lines are placed by
        // their visible text.
        lines.push_back(std::move(line));
        // A moved-from string has unspecified content, so it is emptied before reuse.
        line.clear();
        lineWidth = 0;
      }
      line += word;
      lineWidth += wordWidth;
      at = next;
    }
    lines.push_back(std::move(line));
    // A carriage return with a line feed after it counts as one break, so no empty line appears
    // between them.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
    if (end >= text.size()) break;
  }
  return lines;
}

// Whether the document's form asks viewers to make field appearances (/NeedAppearances true).
bool AsksForAppearances(TkwPDFDocumentHandler& document) {
  TkwPDBaseDoc* store = document.GetBaseDoc();
  TkwPDDictionary* root = store != nullptr ? store->GetDocRoot() : nullptr;
  auto* acroForm = root != nullptr ? dynamic_cast<TkwPDDictionary*>(root->LookUp("AcroForm")) : nullptr;
  const auto* need = acroForm != nullptr ? dynamic_cast<const TkwPDBoolean*>(acroForm->LookUp("NeedAppearances"))
                                         : nullptr;
  // A missing or mistyped entry anywhere on the way leaves need null and means no.
  return need != nullptr && need->GetValue();
}

}  // namespace

UnicodeString ChoiceDisplayText(TkwPDDictionary& widget, const UnicodeString& value) {
  const auto* options = dynamic_cast<const TkwPDArray*>(InheritedFieldEntry(&widget, "Opt"));
  for (int i = 0; options != nullptr && i < options->GetLength(); ++i) {
    const TkwPDBaseObject* option = options->Get(i);
    const TkwPDBaseObject* shown = option;
    // An option is either one text or a pair of export value and display text. For [(1) (One)] the
    // value "1" shows as "One"; for a plain (Red) both are the same object.
    if (const auto* pair = dynamic_cast<const TkwPDArray*>(option)) {
      option = pair->Get(0);
      shown = pair->GetLength() > 1 ? pair->Get(1) : option;
    }
    if (option == nullptr || !option->IsString() || UTF8ToUnicode(PDFStringToUTF8(option)) != value) continue;
    UnicodeString text;
    // The first match ends the search even when its display text is empty or no string; the value
    // itself is shown then.
    return shown != nullptr && shown->IsString() && ValueText(shown, text) ? text : value;
  }
  return value;
}

// /NeedAppearances is not tested here, so a caller that depends on it has to check it first. The
// stages build on each other: the font name from the /DA selects the resources, these give the
// widths, and the widths decide size and position.
std::unique_ptr<TkwPDStream> MakeFieldAppearance(TkwPDFDocumentHandler& document, TkwPDDictionary& widget) {
  const std::uint32_t annotFlags = static_cast<std::uint32_t>(Number(widget.LookUp("F"), 0));
  if ((annotFlags & kHiddenFlag) != 0) return nullptr;
  const auto* type = dynamic_cast<const TkwPDName*>(InheritedFieldEntry(&widget, "FT"));
  // Buttons and signature fields get nothing.
  if (type == nullptr || !(type->IsName("Tx") || type->IsName("Ch"))) return nullptr;
  UnicodeString value;
  if (!ValueText(InheritedFieldEntry(&widget, "V"), value)) return nullptr;
  auto* rectArray = dynamic_cast<TkwPDArray*>(widget.LookUp("Rect"));
  if (rectArray == nullptr || rectArray->GetLength() < 4) return nullptr;
  const double x1 = Number(rectArray->Get(0), 0), y1 = Number(rectArray->Get(1), 0);
  const double x2 = Number(rectArray->Get(2), 0), y2 = Number(rectArray->Get(3), 0);
  const double width = std::abs(x2 - x1), height = std::abs(y2 - y1);
  // The corners may come in any order: [100 700 300 720] and its reverse both give 200 by 20.
  // Empty boxes are refused, and the upper bound keeps the numbers written later short.
  if (!(width > 0 && height > 0 && width < 1e6 && height < 1e6)) return nullptr;

  TkwPDBaseDoc* store = document.GetBaseDoc();
  TkwPDDictionary* root = store != nullptr ? store->GetDocRoot() : nullptr;
  if (root == nullptr) return nullptr;
  auto* acroForm = dynamic_cast<TkwPDDictionary*>(root->LookUp("AcroForm"));
  auto* dr = acroForm != nullptr ? dynamic_cast<TkwPDDictionary*>(acroForm->LookUp("DR")) : nullptr;
  auto* drFonts = dr != nullptr ? dynamic_cast<TkwPDDictionary*>(dr->LookUp("Font")) : nullptr;
  const TkwPDBaseObject* daObject = InheritedFieldEntry(&widget, "DA");
  // The form's own /DA serves fields that have none.
  if (daObject == nullptr && acroForm != nullptr) daObject = acroForm->LookUp("DA");
  const AnsiString da = daObject != nullptr && daObject->IsString() ? PDFStringToUTF8(daObject) : AnsiString();

  // The /DA's operators without its Tf, which is written again with the size chosen.
  std::vector<std::string> tokens = Tokens(da);
  std::string fontName;
  // 0 means automatic and remains when there is no usable Tf or its number cannot be read.
  double size = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // A Tf counts only with a name and a size before it; otherwise it stays among the operators.
    // From "0 g /Helv 12 Tf" the last three tokens go and "0 g" is kept. When several match, the
    // last one names the font.
    if (tokens[i] != "Tf" || i < 2 || tokens[i - 2].size() < 2 || tokens[i - 2][0] != '/') continue;
    fontName = tokens[i - 2].substr(1);
    double number = 0;
    const std::string& text = tokens[i - 1];
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc() && std::isfinite(number))
      size = std::clamp(std::abs(number), 0.0, 1000.0);
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i - 2), tokens.begin() + static_cast<std::ptrdiff_t>(i + 1));
    // The erase moved the later tokens down, so the index goes back too. It is at least 2 here, so
    // the unsigned value cannot wrap.
    i -= 2;
  }
  std::string operators;
  for (const std::string& token : tokens) {
    operators += token;
    operators += ' ';
  }

  // Resources of their own: the named font of /DR, or a plain sans serif one.
  auto resources = std::make_unique<TkwPDDictionary>(root->GetParentDoc());
  auto fonts = std::make_unique<TkwPDDictionary>(resources->GetParentDoc());
  TkwPDBaseObject* named = drFonts != nullptr && !fontName.empty() ? drFonts->LookupRefObj(fontName) : nullptr;
  // The entry must lead to a dictionary to be used as a font. It is cloned because the new
  // dictionary owns what is added to it, while /DR keeps its own object.
  if (named != nullptr && dynamic_cast<TkwPDDictionary*>(drFonts->LookUp(fontName)) != nullptr) {
    fonts->Add(fontName, named->Clone());
  } else {
    // The name changes along with the font, because the Tf written below must name an entry of
    // these resources.
    fontName = kDefaultFontName;
    fonts->Add(fontName, Parse(kDefaultFont));
  }
  resources->Add("Font", std::move(fonts));

  // Widths from the font model, for sizes that fit and for centred and right-aligned lines.
  TkwPDResource measure(&document, nullptr, resources.get());
  // Looked up in the resources just built, so the text is measured with the same font the content
  // selects.
  const TWidths widths(measure.LookUpFont(fontName));

  const int fieldFlags = static_cast<int>(Number(InheritedFieldEntry(&widget, "Ff"), 0));
  const bool text = type->IsName("Tx");
  UnicodeString shown = text ? value : ChoiceDisplayText(widget, value);
  // One asterisk for each UTF-16 unit, line breaks included, so none of the value's characters
  // reach the content.
  if (text && (fieldFlags & kPasswordFlag) != 0) shown.assign(value.size(), u'*');
  const std::string bytes = WinAnsiBytes(shown);
  if (bytes.empty()) return nullptr;
  // -1 stands for an absent /Q and sends the choice to the form's /Q, then to 0, left-aligned.
  int quadding = static_cast<int>(Number(InheritedFieldEntry(&widget, "Q"), -1));
  if (quadding < 0 && acroForm != nullptr) quadding = static_cast<int>(Number(acroForm->LookUp("Q"), 0));
  auto* border = dynamic_cast<TkwPDDictionary*>(widget.LookUp("BS"));
  // No /BS means no border, a /BS without /W a width of 1. The cap leaves at least half the height
  // inside: at height 20 a /W of 8 becomes 5.
  const double borderWidth = std::clamp(border != nullptr ? Number(border->LookUp("W"), 1) : 0.0, 0.0, height / 4);
  const int maxLength = static_cast<int>(Number(InheritedFieldEntry(&widget, "MaxLen"), 0));
  // The positive length is required because the cell width is divided by it.
  const bool comb = text && (fieldFlags & kCombFlag) != 0 && (fieldFlags & (kMultiLineFlag | kPasswordFlag)) == 0 &&
                    maxLength > 0;
  const bool multiLine = text && !comb && (fieldFlags & kMultiLineFlag) != 0;
  const bool listBox = !text && (fieldFlags & kComboFlag) == 0;
  // Two units of padding on each side within the border; in a very narrow box this can be
  // negative.
  const double room = width - 2 * borderWidth - 4;

  // Everything is clipped to the inside of the border: a 200 by 20 box with border 1 gets "1 1 198
  // 18 re W n". Lines that do not fit are still written, and the clip hides them.
  std::string content = "/Tx BMC\nq\n" + Format(borderWidth) + ' ' + Format(borderWidth) + ' ' +
                        Format(width - 2 * borderWidth) + ' ' + Format(height - 2 * borderWidth) + " re W n\nBT\n";
  // Td moves relative to the start of the previous line, so x and y are differences from there,
  // except for the first line.
  const auto lineAt = [&](double x, double y, std::string_view line) {
    return Format(x) + ' ' + Format(y) + " Td " + Hex(line) + " Tj\n";
  };
  const auto startX = [&](double lineWidth) {
    switch (quadding) {
      case 1: return (width - lineWidth) / 2;
      case 2: return width - borderWidth - 2 - lineWidth;
      default: return borderWidth + 2;
    }
  };
  if (multiLine) {
    std::vector<std::string> lines;
    if (size == 0) {
      // Sizes 12 down to 5 are tried; 4 is taken untested when none fits. At height 40 with border
      // 1 the limit is 35: three lines at 12 need 36, at 11 only 33.
      for (size = kMaxMultiLineSize; size > 4; size -= 1) {
        lines = WrapLines(bytes, widths, size, room);
        if (static_cast<double>(lines.size()) * size <= height - 2 * borderWidth - 3) break;
      }
    }
    // Needed for a fixed size, and after the search ended at 4, when lines still holds the
    // wrapping for 5.
    lines = WrapLines(bytes, widths, size, room);
    content += operators + '/' + fontName + ' ' + Format(size) + " Tf\n";
    // Each line moves down one size from the one before; the first from 3 below the top.
    double previousX = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double x = startX(widths.Of(lines[i]) * size);
      content += lineAt(x - previousX, i == 0 ? height - 3 - size : -size, lines[i]);
      previousX = x;
    }
  } else {
    std::string line = bytes;
    // A single line has no place for breaks, so they turn into spaces before measuring.
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const double textWidth = widths.Of(line);
    if (size == 0) {
      size = height - 2 * borderWidth;
      // With 18 units inside and room 194, a text 20 wide at size 1 gives 9.7, rounded down to 9.
      // Comb characters have cells of their own, so the total width does not limit them.
      if (!comb && textWidth > 0) size = std::min(size, room / textWidth);
      // The minimum of 1 also catches a negative room.
      size = std::max(1.0, std::floor(size));
    }
    content += operators + '/' + fontName + ' ' + Format(size) + " Tf\n";
    // A list box shows its text at the top; other fields centre it, with the baseline 0.4 of the
    // size below the middle. Height 20 and size 10 give 6.
    const double y = listBox ? height - borderWidth - 2 - 0.8 * size : 0.5 * height - 0.4 * size;
    if (comb) {
      const double cell = width / maxLength;
      double previousX = 0, previousY = 0;
      // Characters past /MaxLen are dropped, and /Q plays no part. With width 200 and /MaxLen 10 a
      // cell is 20 wide, so the third character, 6 wide, starts at 40 + 7 = 47.
      for (std::size_t i = 0; i < line.size() && i < static_cast<std::size_t>(maxLength); ++i) {
        const std::string_view one(&line[i], 1);
        const double x = cell * static_cast<double>(i) + (cell - widths.Of(one) * size) / 2;
        content += lineAt(x - previousX, y - previousY, one);
        previousX = x;
        previousY = y;
      }
    } else {
      content += lineAt(startX(textWidth * size), y, line);
    }
  }
  content += "ET\nQ\nEMC\n";

  const double left = std::min(x1, x2), bottom = std::min(y1, y2);
  // The content is drawn from a corner at 0 0 and the matrix moves it to the rectangle: [100 700
  // 300 720] gives /BBox [0 0 200 20] and a shift by 100 700.
  auto dict = Parse("<< /Type /XObject /Subtype /Form /BBox [0 0 " + Format(width) + ' ' + Format(height) +
                    "] /Matrix [1 0 0 1 " + Format(left) + ' ' + Format(bottom) + "] >>");
  auto* formDict = dynamic_cast<TkwPDDictionary*>(dict.get());
  if (formDict == nullptr) return nullptr;
  // Has to come before the next step, which moves resources away.
  formDict->SetParentDoc(resources->GetParentDoc());
  formDict->Add("Resources", std::move(resources));
  return std::make_unique<TkwPDStream>(MakeMemoryStreamData(content), std::move(dict));
}

// Widgets without an appearance are left out, so positions in the result do not match those in
// /Annots.
std::vector<std::unique_ptr<TkwPDStream>> MakeFieldAppearances(TkwPDFDocumentHandler& document,
                                                              TkwPDDictionary& page) {
  std::vector<std::unique_ptr<TkwPDStream>> made;
  auto* annots = dynamic_cast<TkwPDArray*>(page.LookUp("Annots"));
  if (!AsksForAppearances(document) || annots == nullptr) return made;
  std::unordered_set<const TkwPDBaseObject*> seen;
  for (int i = 0; i < annots->GetLength(); ++i) {
    auto* widget = dynamic_cast<TkwPDDictionary*>(annots->Get(i));
    // A widget listed twice is drawn once; objects are compared by address.
    if (widget == nullptr || !seen.insert(widget).second) continue;
    const auto* subtype = dynamic_cast<const TkwPDName*>(widget->LookUp("Subtype"));
    if (subtype == nullptr || !subtype->IsName("Widget")) continue;
    // Caught for each widget, so a failure in one does not lose the others.
    try {
      if (auto appearance = MakeFieldAppearance(document, *widget)) made.push_back(std::move(appearance));
    } catch (const std::exception&) {
      // A widget that cannot be read shows nothing.
    }
  }
  return made;
}

bool IsFieldAppearanceMade(TkwPDFDocumentHandler& document, TkwPDDictionary& widget) {
  const auto* subtype = dynamic_cast<const TkwPDName*>(widget.LookUp("Subtype"));
  if (subtype == nullptr || !subtype->IsName("Widget") || !AsksForAppearances(document)) return false;
  try {
    // The appearance is built in full and thrown away, so the answer follows the builder's own
    // rules, at the cost of a complete build per call.
    return MakeFieldAppearance(document, widget) != nullptr;
  } catch (const std::exception&) {
    // A failure counts as not made, in line with the page-level call, which leaves such a widget
    // out.
    return false;
  }
}

}  // namespace kw
