/*
 * Turns WordprocessingML property elements into the flow model's paragraph, run, border, tab and
 * margin objects. GetParagraphProperties and GetRunProperties drive the item readers of the
 * unnamed namespace, which fetch raw text through DOCXAttr or DOCXChildVal. Lengths and sizes then
 * go through LeadingNumber, which splits a number from its unit, and through functions that clamp
 * before they round to an int. An absent attribute gives an empty optional, and the property then
 * stays as its object was created. Conversion errors inside Guarded end one item, while the items
 * read before and after it are kept. The one piece of object state is the highlight colour map,
 * filled by the constructor and read by ReadRunItems.
 */
#include "kwDOCXHelper.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "Exceptions.h"
#include "Numbers.h"
#include "kwUtils.h"

namespace kw {
namespace {

// Word's limits: 22 inches for lengths, 1638 points for font sizes.
constexpr long double kMaxTwips = 31680;
// A point is 20 twips, so this is 31680 / 20 = 1584 points, the same 22 inches in the other unit.
constexpr long double kMaxPoints = kMaxTwips / 20;
constexpr long double kMaxHalfPoints = 3276;
// The widest border line the format holds: 96 eighths, 12 points.
constexpr long double kMaxBorderEighths = 96;
constexpr long double kMaxBorderSpacePoints = 31;
// Spacing in "...Lines" attributes is in hundredths of a 12-point line.
constexpr long double kTwipsPerLine = 240;

// nearbyintl follows the current rounding mode, by default nearest with halves to even: 2.5 gives
// 2 and 3.5 gives 4. Callers clamp first, because casting a value outside the range of int is
// undefined.
int RoundHalfEven(long double value) noexcept { return static_cast<int>(std::nearbyintl(value)); }

// A test on the ending covers "w:pPrChange", "w:rPrChange" and the other change elements without a
// list of them.
bool IsPrChange(std::string_view name) noexcept { return name.ends_with("PrChange"); }

bool Matches(PXMLNode node, std::span<const std::string_view> keyWords) noexcept {
  return node.IsElement() &&
         (keyWords.empty() || std::find(keyWords.begin(), keyWords.end(), node.GetNodeName()) != keyWords.end());
}

// Pre-order walk by sibling and parent links, so depth costs no stack.
void Walk(PXMLNode start, std::span<const std::string_view> keyWords, bool descendIntoMatches,
          std::vector<PXMLNode>& returnList) {
  if (!start) return;
  // The start node is tested like any other, but before the check for change elements, which
  // applies to nodes below it. With descendIntoMatches off, a matching start is the whole result.
  if (Matches(start, keyWords)) {
    returnList.push_back(start);
    if (!descendIntoMatches) return;
  }
  PXMLNode current = start.GetFirstChild();
  while (current) {
    // Stays false for text nodes and for change elements, so the walk steps over the latter with
    // everything inside them.
    bool descend = false;
    if (current.IsElement() && !IsPrChange(current.GetNodeName())) {
      const bool matched = Matches(current, keyWords);
      if (matched) returnList.push_back(current);
      descend = !matched || descendIntoMatches;
    }
    PXMLNode next = descend ? current.GetFirstChild() : PXMLNode();
    // Without a child to enter, the walk takes the next sibling or climbs until an ancestor has
    // one. In start > (a > b, c) it goes from b up to a and on to c. Climbing back to start leaves
    // next nil and ends the outer loop, so the siblings of start are not visited.
    while (!next && current != start) {
      next = current.GetNextSibling();
      if (!next) current = current.GetParent();
    }
    current = next;
  }
}

// Twips to pixels with their fraction, within the range the whole-pixel conversion keeps.
double ExactPixels(long double twips) noexcept {
  // The fraction is kept for paragraph spacing: 100 twips are 6.67 pixels here, where
  // DOCXTwipsToPixels would give 7.
  return static_cast<double>(std::clamp(twips, -kMaxTwips, kMaxTwips) * 96 / 1440);
}

std::optional<TkwHAlignment> ParagraphAlignment(std::string_view value) noexcept {
  if (value == "both" || value == "distribute") return TkwHAlignment::haJustify;
  if (value == "center") return TkwHAlignment::haCenter;
  if (value == "end" || value == "right") return TkwHAlignment::haRight;
  if (value == "numTab" || value == "start" || value == "left") return TkwHAlignment::haLeft;
  return std::nullopt;
}

// Each of these items ends at its first error; what it read stays.
template <typename F>
void Guarded(F&& read) {
  // Other exception types pass through to the caller. Values the item had already set are not
  // rolled back.
  try {
    read();
  } catch (const EConvertError&) {
  }
}

// A length attribute in twips; nothing when absent or no length.
std::optional<long double> TwipsOf(PXMLNode element, std::string_view name) noexcept {
  const auto value = DOCXAttr(element, name);
  return value ? DOCXMeasureTwips(*value) : std::nullopt;
}

// A number attribute; nothing when absent or no number.
std::optional<long double> NumberOf(PXMLNode element, std::string_view name) noexcept {
  const auto value = DOCXAttr(element, name);
  return value ? DOCXNumber(*value) : std::nullopt;
}

// When an element carries both names of a side, the later read wins: "w:left" over "w:start" and
// "w:right" over "w:end". Keep this order. A "w:left" of 720 gives 48 pixels.
void ReadIndents(PXMLNode ind, TkwParagraphProperties& properties) {
  if (const auto v = TwipsOf(ind, "w:start")) properties.SetLeftIndent(DOCXTwipsToPixels(*v));
  if (const auto v = TwipsOf(ind, "w:left")) properties.SetLeftIndent(DOCXTwipsToPixels(*v));
  if (const auto v = TwipsOf(ind, "w:end")) properties.SetRightIndent(DOCXTwipsToPixels(*v));
  if (const auto v = TwipsOf(ind, "w:right")) properties.SetRightIndent(DOCXTwipsToPixels(*v));
  if (const auto v = TwipsOf(ind, "w:hanging")) properties.SetHanging(DOCXTwipsToPixels(*v));
  if (const auto v = TwipsOf(ind, "w:firstLine")) properties.SetFirstLineIndent(DOCXTwipsToPixels(*v));
}

void ReadSpacing(PXMLNode spacing, TkwParagraphProperties& properties) {
  if (const auto v = TwipsOf(spacing, "w:after")) properties.SetSpaceAfterExact(ExactPixels(*v));
  // Read after "w:after", so a spacing in lines replaces one in twips. A value of 50 is half a
  // line: 50 / 100 * 240 = 120 twips, or 8 pixels. The space before follows the same order.
  if (const auto v = NumberOf(spacing, "w:afterLines"))
    properties.SetSpaceAfterExact(ExactPixels(*v / 100.0L * kTwipsPerLine));
  if (const auto v = TwipsOf(spacing, "w:before")) properties.SetSpaceBeforeExact(ExactPixels(*v));
  if (const auto v = NumberOf(spacing, "w:beforeLines"))
    properties.SetSpaceBeforeExact(ExactPixels(*v / 100.0L * kTwipsPerLine));
  // The number is stored unscaled and not turned into pixels, since its unit depends on
  // "w:lineRule": fractions of a line for "auto", twips for the other rules. The clamp keeps the
  // rounding within int.
  if (const auto v = NumberOf(spacing, "w:line")) {
    properties.SetLineSpacing(RoundHalfEven(std::clamp(*v, -kMaxTwips, kMaxTwips)));
  }
  // An unknown rule matches none of the tests and leaves the rule as it was.
  if (const auto v = DOCXAttr(spacing, "w:lineRule")) {
    if (*v == "auto") properties.SetLineSpacingRule(TkwSpacingRule::srAuto);
    if (*v == "exact") properties.SetLineSpacingRule(TkwSpacingRule::srExact);
    if (*v == "atLeast") properties.SetLineSpacingRule(TkwSpacingRule::srAtleast);
  }
}

void ReadNumbering(PXMLNode numPr, TkwParagraphProperties& properties) {
  // This local copy gathers both marks and is written back after each value. If StrToInt throws on
  // "w:numId", the level and its mark are already stored; if it throws on "w:ilvl", "w:numId" is
  // not read at all.
  TkwExplicitlySetParaProperties set = properties.GetExplicitlySetParaProperties();
  if (const auto v = DOCXChildVal(numPr, "w:ilvl")) {
    properties.SetNumberLevel(StrToInt(*v));
    set.Include(kExplicitParaLevel);
    properties.SetExplicitlySetParaProperties(set);
  }
  if (const auto v = DOCXChildVal(numPr, "w:numId")) {
    properties.SetNumberID(StrToInt(*v));
    set.Include(kExplicitParaNumId);
    properties.SetExplicitlySetParaProperties(set);
  }
}

// A side that draws nothing (kind "nil" or "none", no size) is kept as a side of no width: it takes away the
// side a style gives. A drawn side without a size is a hairline.
std::unique_ptr<TkwParaBorder> ReadParaBorder(PXMLNode pBdr) {
  const auto side = [&](std::string_view name) {
    const PXMLNode element = pBdr.FindChild(name);
    std::unique_ptr<TkwBorder> border = DOCXBorderSide(element);
    // An explicit zero size has already come back as null, and any positive "w:sz" gives at least
    // 2 pixels. What arrives here without a width is a drawn side whose size is absent or
    // unreadable.
    if (border && border->GetBorderWidth() <= 0) border->SetBorderWidth(1);
    // Null from DOCXBorderSide means either no element or one that draws nothing, and the element
    // itself tells them apart. An absent side must stay null, or it would hide the one from the
    // style.
    if (!border && element) border = std::make_unique<TkwBorder>(0);
    return border;
  };
  auto border = std::make_unique<TkwParaBorder>();
  border->SetTop(side("w:top"));
  border->SetBottom(side("w:bottom"));
  border->SetLeft(side("w:left"));
  border->SetRight(side("w:right"));
  border->SetBar(side("w:bar"));
  border->SetBetween(side("w:between"));
  return border;
}

// "w:b", "w:u", "w:strike", "w:i": present and not switched off adds the style; either way it is marked.
// An underline is off by its kind "none" as well.
void ReadToggle(PXMLNode rPr, std::string_view name, TkwFontStyle style, std::uint8_t flag,
                TkwRunProperties& properties) {
  const PXMLNode element = rPr.FindChild(name);
  if (!element) return;
  const auto value = DOCXAttr(element, "w:val");
  // "w:b" without a value is on, and "0" is off. For "w:u" a kind such as "single" is no on/off
  // value, so the comparison with "none" decides and turns the underline on.
  if (!value || DOCXOnOffValue(*value).value_or(*value != "none")) {
    TkwFontStyles styles = properties.GetFontStyle();
    styles.Include(style);
    properties.SetFontStyle(styles);
  }
  // Runs for an element that is switched off too. The flag without the style is what tells
  // "switched off" apart from "not mentioned".
  TkwExplicitlySetValues set = properties.GetExplicitlySetVal();
  set.Include(flag);
  properties.SetExplicitlySetVal(set);
}

// Adds one flag to those already present; the set is read back first so that earlier marks
// survive.
void MarkRun(TkwRunProperties& properties, std::uint8_t flag) {
  TkwExplicitlySetValues set = properties.GetExplicitlySetVal();
  set.Include(flag);
  properties.SetExplicitlySetVal(set);
}

// GetRunProperties runs this as a single guarded item, so a conversion error skips all the reads
// after it. A new item that can throw is best placed with that in mind.
void ReadRunItems(PXMLNode rPr, const TkwDOCXHelperFunctions& helper, const TkwDocumentMediator& mediator,
                  TkwRunProperties& properties) {
  // A run border that draws nothing is passed on as null, whereas ReadParaBorder turns such a side
  // into one of zero width.
  if (const PXMLNode bdr = rPr.FindChild("w:bdr")) properties.SetRunBorder(DOCXBorderSide(bdr));
  if (const auto v = DOCXChildVal(rPr, "w:vertAlign"); v && !v->empty()) {
    // Any other non-empty value is read as an explicit baseline.
    properties.SetTextAlignment(*v == "superscript" ? TkwTextAlignment::taSuperscript
                                : *v == "subscript" ? TkwTextAlignment::taSubscript
                                                    : TkwTextAlignment::taBaseline);
  }
  if (rPr.FindChild("w:tab")) properties.SetTab(true);
  if (const auto v = DOCXChildVal(rPr, "w:sz"); v && !v->empty()) {
    // Half-points, or a length with its unit.
    const auto twips = DOCXNumber(*v) ? std::nullopt : DOCXMeasureTwips(*v);
    // The plain number is tried first because DOCXMeasureTwips would take it for twips. A
    // half-point is 10 twips, so "12pt" is 240 twips or 24 half-points, the same as a plain "24",
    // and both give font size 12. Text that is neither leaves size and mark untouched.
    if (const auto halfPoints = twips ? std::optional<long double>(*twips / 10) : DOCXNumber(*v)) {
      properties.SetFontSize(DOCXHalfPointsToFontSize(*halfPoints));
      MarkRun(properties, kExplicitFontSize);
    }
  }
  // These elements have three states: absent leaves the property alone, while present sets it to
  // on or off.
  if (const auto caps = DOCXOnOff(rPr.FindChild("w:caps"))) properties.SetCaps(*caps);
  if (const auto rtl = DOCXOnOff(rPr.FindChild("w:rtl"))) properties.SetRightToLeft(*rtl);
  if (const auto bold = DOCXOnOff(rPr.FindChild("w:bCs"))) properties.SetComplexBold(*bold);
  if (const auto italic = DOCXOnOff(rPr.FindChild("w:iCs"))) properties.SetComplexItalic(*italic);
  // The complex-script size stays in half-points, unlike the size above, and a value outside 1 to
  // 3276 is dropped and not clamped. "25" is stored as 25, not as 12.
  if (const auto v = DOCXChildVal(rPr, "w:szCs"); v && !v->empty()) {
    const auto twips = DOCXNumber(*v) ? std::nullopt : DOCXMeasureTwips(*v);
    if (const auto halfPoints = twips ? std::optional<long double>(*twips / 10) : DOCXNumber(*v);
        halfPoints && *halfPoints >= 1 && *halfPoints <= 3276)
      properties.SetComplexFontSize(static_cast<int>(std::lround(*halfPoints)));
  }
  ReadToggle(rPr, "w:b", TkwFontStyle::fsBold, kExplicitBold, properties);
  ReadToggle(rPr, "w:u", TkwFontStyle::fsUnderline, kExplicitUnderline, properties);
  ReadToggle(rPr, "w:strike", TkwFontStyle::fsStrikeOut, kExplicitStrikeOut, properties);
  ReadToggle(rPr, "w:i", TkwFontStyle::fsItalic, kExplicitItalic, properties);
  if (const PXMLNode fonts = rPr.FindChild("w:rFonts")) TkwDOCXHelperFunctions::ReadFonts(fonts, mediator, properties);
  if (const auto v = DOCXChildVal(rPr, "w:color"); v && !v->empty()) {
    // "auto" and anything that is no colour give the automatic colour: black but on a dark fill.
    const auto color = DOCXColor(UTF8ToUnicode(*v));
    // The brush changes only for a readable colour, but the automatic flag is written either way.
    // "FF0000" sets red and clears the flag; "auto" fails the length test of DOCXColor, leaves the
    // brush and sets the flag. Both count as stated by the run.
    if (color) properties.GetBrush().Color = *color;
    properties.SetAutoColor(!color);
    MarkRun(properties, kExplicitColor);
  }
  if (const auto v = DOCXChildVal(rPr, "w:highlight")) {
    // A name without an entry, such as "none", leaves the highlight colour as it was.
    const auto found = helper.GetHighLightColorMap().find(UTF8ToUnicode(*v));
    if (found != helper.GetHighLightColorMap().end()) properties.SetHighLightColor(found->second);
  }
  // With no colour passed for an automatic fill, "auto" without a pattern gives no shading.
  if (const PXMLNode shd = rPr.FindChild("w:shd")) properties.SetShading(DOCXShading(shd, std::nullopt));
  if (const auto v = DOCXChildVal(rPr, "w:rStyle")) properties.SetStyleID(UTF8ToUnicode(*v));
}

// The typeface a theme value selects; empty for values other than the two latin slots.
UnicodeString ThemeTypeface(std::string_view theme, const TkwDocumentMediator& mediator) {
  // Values such as "majorEastAsia" or "minorBidi" select no group and give an empty name, as does
  // a group without a "latin" entry. ReadFonts relies on the empty result to fall back to the
  // plain font name.
  const TkwThemeFontGroup* group = theme == "majorHAnsi"   ? &mediator.GetMajorFontGroup()
                                   : theme == "minorHAnsi" ? &mediator.GetMinorFontGroup()
                                                           : nullptr;
  if (group == nullptr) return {};
  const auto found = group->find(u"latin");
  return found == group->end() ? UnicodeString() : found->second.Typeface;
}

// A decimal number without exponent, and what follows it; nothing when text does not begin with one.
std::optional<std::pair<long double, std::string_view>> LeadingNumber(std::string_view text) noexcept {
  std::size_t end = 0;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) ++end;
  std::size_t digits = 0;
  // The scan accepts any number of dots and leaves the syntax to from_chars. In "1.2.3" it runs to
  // the end of the text, but from_chars stops before ".3", so the pointer check below rejects the
  // text.
  for (; end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'); ++end)
    if (text[end] != '.') ++digits;
  // Rejects empty text, a lone sign and a lone dot. From here on text has at least one character,
  // which the access to text[0] needs.
  if (digits == 0) return std::nullopt;
  // from_chars takes no plus sign.
  const std::size_t start = text[0] == '+' ? 1 : 0;
  // from_chars does not depend on the locale, so the decimal separator is a dot everywhere. The
  // fixed format takes no exponent, and the scan stops at the letter anyway: "1e3" gives 1 with
  // "e3" left over, which the callers reject as an unknown unit.
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != text.data() + end || !std::isfinite(value)) return std::nullopt;
  return std::pair<long double, std::string_view>{value, text.substr(end)};
}

}  // namespace

std::optional<bool> DOCXOnOffValue(std::string_view value) noexcept {
  // Only the characters of the value are lowered, so the words passed in must be lower case.
  // Passing both ends also compares the lengths, so "tru" does not match "true".
  const auto is = [value](std::string_view word) {
    return std::equal(value.begin(), value.end(), word.begin(), word.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  if (is("1") || is("true") || is("on")) return true;
  if (is("0") || is("false") || is("off")) return false;
  return std::nullopt;
}

std::optional<TkwRGBColor> DOCXShading(PXMLNode shd, std::optional<TkwRGBColor> autoFill) {
  if (!shd) return std::nullopt;
  // An absent, empty or unreadable colour gives nothing, while "auto" gives what the caller
  // passes: autoFill for the fill, black for the pattern.
  const auto colour = [shd](std::string_view attribute,
                            std::optional<TkwRGBColor> automatic) -> std::optional<TkwRGBColor> {
    const auto value = DOCXAttr(shd, attribute);
    if (!value || value->empty()) return std::nullopt;
    if (*value == "auto") return automatic;
    return DOCXColor(UTF8ToUnicode(*value));
  };
  // Without "w:val" the shading counts as "clear", which shows the fill alone.
  const std::string_view pattern = DOCXAttr(shd, "w:val").value_or("clear");
  if (pattern == "nil") return std::nullopt;
  const auto fill = colour("w:fill", autoFill);
  // The share of the pattern colour in thousandths, so that half percents fit: "pct20" gives 200
  // and "pct12" gives 12 * 10 + 5 = 125.
  int share = pattern == "solid" ? 1000 : 0;
  if (pattern.starts_with("pct")) {
    int percent = 0;
    const std::string_view digits = pattern.substr(3);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    // pct12, pct37, pct62 and pct87 are the eighths: 12.5 percent and so on.
    if (error == std::errc() && end == digits.data() + digits.size() && percent >= 0 && percent <= 100)
      share = percent * 10 + (percent % 25 == 12 ? 5 : 0);
  }
  // Also taken by "pct0", by "pct" with unreadable digits and by patterns not handled above, such
  // as stripes: these show their fill, or nothing without one.
  if (share == 0) return fill;
  constexpr TkwRGBColor kAutoPattern{0, 0, 0};
  // A pattern needs something beneath it, so a missing fill counts as white. "pct50" with both
  // colours automatic and no autoFill mixes black over white at 500 thousandths.
  return MixShading(colour("w:color", kAutoPattern).value_or(kAutoPattern),
                    fill.value_or(TkwRGBColor{255, 255, 255}), share);
}

std::unique_ptr<TkwBorder> DOCXBorderSide(PXMLNode borderElement) {
  if (!borderElement) return nullptr;
  if (const auto v = DOCXAttr(borderElement, "w:val"); v && (*v == "nil" || *v == "none")) return nullptr;
  const auto v = DOCXAttr(borderElement, "w:sz");
  // Only a readable size of zero or less means no line. An absent or unreadable size goes on to
  // GetBorder, and the caller decides on the width.
  if (const auto eighths = v ? DOCXNumber(*v) : std::nullopt; eighths && *eighths <= 0) return nullptr;
  return TkwDOCXHelperFunctions::GetBorder(borderElement);
}

std::optional<bool> DOCXOnOff(PXMLNode element) noexcept {
  if (!element) return std::nullopt;
  const auto value = DOCXAttr(element, "w:val");
  return !value || DOCXOnOffValue(*value).value_or(true);
}

std::optional<long double> DOCXNumber(std::string_view text) noexcept {
  const auto number = LeadingNumber(text);
  // Anything left after the number rejects the text, so "12pt" is no plain number. The readers of
  // font sizes use this to tell the two notations apart.
  if (!number || !number->second.empty()) return std::nullopt;
  return number->first;
}

std::optional<long double> DOCXMeasureTwips(std::string_view text) noexcept {
  const auto number = LeadingNumber(text);
  if (!number) return std::nullopt;
  const auto [value, unit] = *number;
  // Twips per unit. The empty name makes a bare number twips. Units must match exactly, in lower
  // case: "1cm" gives about 566.9 twips, which DOCXTwipsToPixels rounds to 38 pixels, while "1CM"
  // gives nothing.
  static constexpr std::pair<std::string_view, long double> kUnits[] = {
      {"", 1}, {"in", 1440}, {"cm", 1440 / 2.54L}, {"mm", 1440 / 25.4L}, {"pt", 20}, {"pc", 240}, {"pi", 240}};
  for (const auto& [name, twips] : kUnits)
    if (unit == name) return value * twips;
  return std::nullopt;
}

std::optional<long double> DOCXPercentFiftieths(std::string_view text) noexcept {
  const auto number = LeadingNumber(text);
  if (!number) return std::nullopt;
  // Both notations meet in one unit: "50%" and a plain "2500" each give 2500.
  if (number->second.empty()) return number->first;
  if (number->second == "%") return number->first * 50;
  return std::nullopt;
}

int DOCXTwipsToPixels(long double twips) noexcept {
  // One pixel is 15 twips, so 720 twips give 48 pixels and the limit of 31680 gives 2112. Halves
  // go to the even neighbour: 22.5 twips are 1.5 pixels and give 2, and 37.5 twips are 2.5 pixels
  // and also give 2.
  return RoundHalfEven(std::clamp(twips, -kMaxTwips, kMaxTwips) * 96 / 1440);
}

int DOCXPointsToPixels(long double points) noexcept {
  // 12 points give 16 pixels. The limit of 1584 points ends at 2112 pixels, as for twips.
  return RoundHalfEven(std::clamp(points, -kMaxPoints, kMaxPoints) * 96 / 72);
}

int DOCXHalfPointsToFontSize(long double halfPoints) noexcept {
  // The lower bound of 2 half-points keeps the size at 1 point or more, for zero and negative
  // input too. Odd values round to even: 25 half-points give 12, 27 give 14.
  return RoundHalfEven(std::clamp<long double>(halfPoints, 2, kMaxHalfPoints) / 2);
}

std::optional<TkwRGBColor> DOCXColor(std::u16string_view text) noexcept {
  // Guarantees that the three two-character pieces below exist; it also turns away "auto" and the
  // empty text.
  if (text.size() != 6) return std::nullopt;
  std::uint8_t rgb[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::u16string_view pair = text.substr(static_cast<std::size_t>(i) * 2, 2);
    // A true answer from HexStrToByte counts as a failure. One bad pair drops the whole colour,
    // while "FF8000" gives 255, 128 and 0.
    if (!IsHexText(pair) || HexStrToByte(pair, rgb[i])) return std::nullopt;
  }
  return MakeRGBColor(rgb[0], rgb[1], rgb[2]);
}

std::optional<std::string_view> DOCXAttr(PXMLNode element, std::string_view name) noexcept {
  std::string_view value;
  // The answer is a view and owns no text, so it must not outlive the storage it points to. An
  // attribute that is present but empty still counts as found.
  if (!element || !element.FindAttributeValue(name, value)) return std::nullopt;
  return value;
}

std::optional<std::string_view> DOCXChildVal(PXMLNode element, std::string_view name) noexcept {
  // A missing child ends in the nil check of DOCXAttr. An empty "w:val" comes back as an empty
  // view, which is why several callers test empty() as well.
  return DOCXAttr(element.FindChild(name), "w:val");
}

int DOCXIntAttr(PXMLNode element, std::string_view name, int fallback) {
  const auto value = DOCXAttr(element, name);
  // A conversion error leaves this function, unlike in the optional-based readers, so callers must
  // expect it or run the call inside a guard.
  return value ? StrToInt(*value) : fallback;
}

TkwDOCXHelperFunctions::TkwDOCXHelperFunctions()
    : FHighLightColorMap{
          {u"black", MakeRGBColor(0, 0, 0)},         {u"blue", MakeRGBColor(0, 0, 255)},
          {u"cyan", MakeRGBColor(0, 255, 255)},      {u"darkBlue", MakeRGBColor(0, 0, 139)},
          {u"darkCyan", MakeRGBColor(0, 139, 139)},  {u"darkGray", MakeRGBColor(169, 169, 169)},
          {u"darkGreen", MakeRGBColor(0, 100, 0)},   {u"darkMagenta", MakeRGBColor(128, 0, 128)},
          {u"darkRed", MakeRGBColor(139, 0, 0)},     {u"darkYellow", MakeRGBColor(128, 128, 0)},
          {u"green", MakeRGBColor(0, 255, 0)},       {u"lightGray", MakeRGBColor(211, 211, 211)},
          {u"magenta", MakeRGBColor(255, 0, 255)},   {u"red", MakeRGBColor(255, 0, 0)},
          {u"white", MakeRGBColor(255, 255, 255)},   {u"yellow", MakeRGBColor(255, 255, 0)}} {}

std::vector<PXMLNode> TkwDOCXHelperFunctions::GetElements(PXMLNode element, std::string_view tag) {
  std::vector<PXMLNode> elements;
  if (!element) return elements;
  // Looks at one level only; text nodes are passed over.
  for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (child.IsElement() && child.GetNodeName() == tag) elements.push_back(child);
  }
  return elements;
}

void TkwDOCXHelperFunctions::GetDescendants(PXMLNode node, std::span<const std::string_view> keyWords,
                                            std::vector<PXMLNode>& returnList) {
  Walk(node, keyWords, true, returnList);
}

void TkwDOCXHelperFunctions::GetNodes(PXMLNode node, std::span<const std::string_view> keyWords,
                                      std::vector<PXMLNode>& returnList) {
  // An element nested in a match is not reported: of a "w:p" that holds another "w:p" in a text
  // box, only the outer one is added.
  Walk(node, keyWords, false, returnList);
}

std::unique_ptr<TkwParagraphProperties> TkwDOCXHelperFunctions::GetParagraphProperties(
    PXMLNode paraElement, const TkwDocumentMediator& mediator) const {
  if (!paraElement) return nullptr;
  auto properties = std::make_unique<TkwParagraphProperties>();
  TkwParagraphProperties& p = *properties;

  // The on/off readers do not throw and need no guard. The items with conversions that can fail
  // have a guard each, so that a bad number in "w:numPr" does not cost the paragraph its borders
  // or tabs.
  if (const auto on = DOCXOnOff(paraElement.FindChild("w:pageBreakBefore"))) p.SetPageBreakBefore(*on);
  Guarded([&] {
    if (const auto v = DOCXChildVal(paraElement, "w:pStyle")) p.SetStyleID(UTF8ToUnicode(*v));
  });
  Guarded([&] {
    if (const PXMLNode ind = paraElement.FindChild("w:ind")) ReadIndents(ind, p);
  });
  if (const auto v = DOCXChildVal(paraElement, "w:jc"); v && !v->empty()) {
    if (const auto alignment = ParagraphAlignment(*v)) p.SetHAlignment(*alignment);
    // The mark is set even when the value is not one ParagraphAlignment knows; the alignment
    // itself then stays as created.
    TkwExplicitlySetParaProperties set = p.GetExplicitlySetParaProperties();
    set.Include(kExplicitParaAlignment);
    p.SetExplicitlySetParaProperties(set);
  }
  if (const auto on = DOCXOnOff(paraElement.FindChild("w:contextualSpacing"))) p.SetContextualSpace(*on);
  Guarded([&] {
    if (const PXMLNode spacing = paraElement.FindChild("w:spacing")) ReadSpacing(spacing, p);
  });
  if (const auto on = DOCXOnOff(paraElement.FindChild("w:keepLines"))) p.SetKeepLinesTogetherInSamePage(*on);
  if (const auto on = DOCXOnOff(paraElement.FindChild("w:widowControl"))) p.SetWidowControl(*on);
  if (const auto on = DOCXOnOff(paraElement.FindChild("w:bidi"))) p.SetRightToLeft(*on);
  Guarded([&] {
    if (const PXMLNode numPr = paraElement.FindChild("w:numPr")) ReadNumbering(numPr, p);
  });
  if (const PXMLNode rPr = paraElement.FindChild("w:rPr")) p.SetRunProperties(GetRunProperties(rPr, mediator));

  std::vector<PXMLNode> tabsElements;
  static constexpr std::string_view kTabs[] = {"w:tabs"};
  // Going through Walk keeps out the tabs stored inside "w:pPrChange", which are the paragraph's
  // former ones.
  GetDescendants(paraElement, kTabs, tabsElements);
  for (const PXMLNode tabs : tabsElements) {
    // The dereference relies on GetTab answering null for a nil node alone, which GetElements does
    // not collect.
    for (const PXMLNode tab : GetElements(tabs, "w:tab")) p.GetTabs().push_back(*GetTab(tab));
  }
  if (const PXMLNode pBdr = paraElement.FindChild("w:pBdr")) p.SetParaBorder(ReadParaBorder(pBdr));
  if (const PXMLNode shd = paraElement.FindChild("w:shd")) p.SetShading(DOCXShading(shd, std::nullopt));
  return properties;
}

std::unique_ptr<TkwRunProperties> TkwDOCXHelperFunctions::GetRunProperties(PXMLNode runElement,
                                                                           const TkwDocumentMediator& mediator) const {
  if (!runElement) return nullptr;
  auto properties = std::make_unique<TkwRunProperties>();
  // On an error the object is still returned, with whatever was read up to that point.
  Guarded([&] { ReadRunItems(runElement, *this, mediator, *properties); });
  return properties;
}

void TkwDOCXHelperFunctions::ReadFonts(PXMLNode fontsElement, const TkwDocumentMediator& mediator,
                                       TkwRunProperties& p) {
  if (!fontsElement) return;
  // A slot's theme font when the theme selects one, otherwise its plain name.
  const auto slot = [&](std::string_view themeName, std::string_view plainName) {
    UnicodeString name;
    // The plain name is a fallback for a theme value that is absent or selects no typeface.
    if (const auto v = DOCXAttr(fontsElement, themeName)) name = ThemeTypeface(*v, mediator);
    if (name.empty()) name = fontsElement.GetAttribute(plainName);
    return name;
  };
  const UnicodeString cs = slot("w:cstheme", "w:cs");
  const UnicodeString ascii = slot("w:asciiTheme", "w:ascii");
  const UnicodeString ansi = slot("w:hAnsiTheme", "w:hAnsi");
  const auto eastAsiaTheme = DOCXAttr(fontsElement, "w:eastAsiaTheme");
  // Looked up apart from the slot below because only a theme font may take over the main font
  // name. A plain "w:eastAsia" fills its own slot and leaves the main name to the other two.
  const UnicodeString eastAsiaThemeFont = eastAsiaTheme ? ThemeTypeface(*eastAsiaTheme, mediator) : UnicodeString();
  const UnicodeString eastAsia = slot("w:eastAsiaTheme", "w:eastAsia");

  // The east-Asian theme font wins over the high-ANSI font, which wins over the ASCII font. SetFontName also
  // names the ASCII and ANSI slots: a slot the element names gets its own name back.
  const UnicodeString& fontName = !eastAsiaThemeFont.empty() ? eastAsiaThemeFont : !ansi.empty() ? ansi : ascii;
  // Must come before SetASCII and SetANSI, or it would overwrite their names. With ASCII font A
  // and high-ANSI font B, this puts B in both slots and SetASCII then restores A. With B alone,
  // the ASCII slot keeps B.
  if (!fontName.empty()) p.SetFontName(fontName);
  if (!ascii.empty()) p.SetASCII(ascii);
  if (!ansi.empty()) p.SetANSI(ansi);
  if (!cs.empty()) p.SetCS(cs);
  if (!eastAsia.empty()) p.SetEastAsia(eastAsia);
}

std::unique_ptr<TkwBorder> TkwDOCXHelperFunctions::GetBorder(PXMLNode borderElement) {
  if (!borderElement) return nullptr;
  auto border = std::make_unique<TkwBorder>();
  Guarded([&] {
    if (const auto v = DOCXAttr(borderElement, "w:color"); v && !v->empty()) {
      if (*v == "auto") {
        border->SetColor(MakeRGBColor(0, 0, 0));
      } else if (const auto color = DOCXColor(UTF8ToUnicode(*v))) {
        border->SetColor(*color);
      }
    }
    if (const auto v = NumberOf(borderElement, "w:sz")) {
      // Eighths of a point, up to whole points and then up to whole pixels.
      const long double eighths = std::clamp<long double>(*v, 0, kMaxBorderEighths);
      // Both steps round up, so a thin line does not vanish: size 4 is half a point, becomes 1
      // point, then 1.33 and finally 2 pixels. Size 12 gives 2 points and 3 pixels, and the limit
      // of 96 gives 16 pixels.
      border->SetBorderWidth(static_cast<int>(std::ceil(std::ceil(eighths / 8) * 96 / 72)));
    }
    // Points, 0 to 31: a wider gap moves the border, and the text after it, off the page.
    if (const auto v = NumberOf(borderElement, "w:space"))
      border->Setspace(DOCXPointsToPixels(std::clamp<long double>(*v, 0, kMaxBorderSpacePoints)));
    if (const auto v = DOCXAttr(borderElement, "w:shadow")) {
      if (const auto on = DOCXOnOffValue(*v)) border->SetShadow(*on);
    }
    if (const auto v = DOCXAttr(borderElement, "w:val")) {
      // Has to follow the "w:sz" read so that it overrides a stated size. DOCXBorderSide filters
      // these kinds out beforehand, so this matters to callers that use GetBorder directly.
      if (*v == "none" || *v == "nil") border->SetBorderWidth(0);
      // The line's kind and dash; other values (the art borders) are drawn single.
      using K = TkwBorderKind;
      using D = TkwDashStyle;
      static constexpr struct {
        std::string_view Name;
        K Kind;
        D Dash;
      } kStyles[] = {
          {"thick", K::bkThick, D::dsSolid},
          {"double", K::bkDouble, D::dsSolid},
          {"triple", K::bkTriple, D::dsSolid},
          {"dotted", K::bkSingle, D::dsDot},
          {"dashed", K::bkSingle, D::dsDash},
          {"dotDash", K::bkSingle, D::dsDashDot},
          {"dotDotDash", K::bkSingle, D::dsDashDotDot},
          {"dashSmallGap", K::bkDashSmallGap, D::dsDash},
          {"dashDotStroked", K::bkDashDotStroked, D::dsDashDot},
          {"thinThickSmallGap", K::bkThinThickSmall, D::dsSolid},
          {"thickThinSmallGap", K::bkThickThinSmall, D::dsSolid},
          {"thinThickThinSmallGap", K::bkThinThickThinSmall, D::dsSolid},
          {"thinThickMediumGap", K::bkThinThickMedium, D::dsSolid},
          {"thickThinMediumGap", K::bkThickThinMedium, D::dsSolid},
          {"thinThickThinMediumGap", K::bkThinThickThinMedium, D::dsSolid},
          {"thinThickLargeGap", K::bkThinThickLarge, D::dsSolid},
          {"thickThinLargeGap", K::bkThickThinLarge, D::dsSolid},
          {"thinThickThinLargeGap", K::bkThinThickThinLarge, D::dsSolid},
          {"wave", K::bkWave, D::dsSolid},
          {"doubleWave", K::bkDoubleWave, D::dsSolid},
          {"threeDEmboss", K::bkEmboss, D::dsSolid},
          {"threeDEngrave", K::bkEngrave, D::dsSolid},
          {"outset", K::bkOutset, D::dsSolid},
          {"inset", K::bkInset, D::dsSolid},
      };
      // "single" has no row and, like an unknown value, leaves kind and pen style as TkwBorder
      // created them.
      for (const auto& style : kStyles) {
        if (*v != style.Name) continue;
        border->SetKind(style.Kind);
        border->SetPenStyle(style.Dash);
      }
    }
  });
  return border;
}

std::unique_ptr<TkwTab> TkwDOCXHelperFunctions::GetTab(PXMLNode tabElement) {
  if (!tabElement) return nullptr;
  auto tab = std::make_unique<TkwTab>();
  Guarded([&] {
    // "right" and "end" share one value, as do "left" and "start". A "clear" stop is returned like
    // the others, so users of the tab list have to handle it. Unknown text keeps the initial
    // value.
    if (const auto v = DOCXAttr(tabElement, "w:val")) {
      static constexpr std::pair<std::string_view, TkwTabStopValue> kValues[] = {
          {"center", TkwTabStopValue::tsvCenter}, {"bar", TkwTabStopValue::tsvBar},
          {"clear", TkwTabStopValue::tsvClear},   {"decimal", TkwTabStopValue::tsvDecimal},
          {"end", TkwTabStopValue::tsvEnd},       {"right", TkwTabStopValue::tsvEnd},
          {"num", TkwTabStopValue::tsvNum},       {"start", TkwTabStopValue::tsvStart},
          {"left", TkwTabStopValue::tsvStart}};
      for (const auto& [name, value] : kValues) {
        if (*v == name) tab->SetTabStopValue(value);
      }
    }
    // Negative positions are kept: -720 twips give -48 pixels.
    if (const auto v = TwipsOf(tabElement, "w:pos")) tab->SetPosition(DOCXTwipsToPixels(*v));
    if (const auto v = DOCXAttr(tabElement, "w:leader")) {
      static constexpr std::pair<std::string_view, TkwTabStopChar> kLeaders[] = {
          {"dot", TkwTabStopChar::tscDot},         {"heavy", TkwTabStopChar::tscHeavy},
          {"hyphen", TkwTabStopChar::tscHyphen},   {"middleDot", TkwTabStopChar::tscMiddleDot},
          {"none", TkwTabStopChar::tscNone},       {"underscore", TkwTabStopChar::tscUnderscore}};
      for (const auto& [name, value] : kLeaders) {
        if (*v == name) tab->SetLeadingChar(value);
      }
    }
  });
  return tab;
}

std::unique_ptr<TkwMargin> TkwDOCXHelperFunctions::GetMargins(PXMLNode marginElement, int absentSide) {
  if (!marginElement) return nullptr;
  auto margin = std::make_unique<TkwMargin>();
  // The sides are preset before the children are read, so that a named side replaces absentSide
  // and the others keep it.
  margin->SetTop(absentSide);
  margin->SetLeft(absentSide);
  margin->SetBottom(absentSide);
  margin->SetRight(absentSide);
  for (PXMLNode child = marginElement.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    // A side that is named but has no readable width becomes 0, not absentSide. A "w:w" of 108
    // twips is 7.2 and gives 7 pixels.
    int width = 0;
    if (const auto v = DOCXAttr(child, "w:w")) {
      if (const auto twips = DOCXMeasureTwips(*v)) width = DOCXTwipsToPixels(*twips);
    }
    const std::string_view name = child.GetNodeName();
    // When a side is repeated, the last one wins.
    if (name == "w:top") margin->SetTop(width);
    if (name == "w:left") margin->SetLeft(width);
    if (name == "w:bottom") margin->SetBottom(width);
    if (name == "w:right") margin->SetRight(width);
  }
  return margin;
}

void TkwDOCXHelperFunctions::ReadConditionalFormat(PXMLNode cnfStyleElement, TkwConditionalFormat& regions) {
  static constexpr std::pair<std::string_view, TkwTableRegions> kRegions[] = {
      {"w:evenHBand", TkwTableRegions::trEvenRowBanding},   {"w:evenVBand", TkwTableRegions::trEvenColumnBanding},
      {"w:firstColumn", TkwTableRegions::trFirstColumn},    {"w:firstRow", TkwTableRegions::trFirstRow},
      {"w:firstRowFirstColumn", TkwTableRegions::trTopLeft}, {"w:firstRowLastColumn", TkwTableRegions::trTopRight},
      {"w:lastColumn", TkwTableRegions::trLastColumn},      {"w:lastRow", TkwTableRegions::trLastRow},
      {"w:lastRowFirstColumn", TkwTableRegions::trBottomLeft},
      {"w:lastRowLastColumn", TkwTableRegions::trBottomRight},
      {"w:oddHBand", TkwTableRegions::trBandedRows},        {"w:oddVBand", TkwTableRegions::trBandedColumns}};
  if (!cnfStyleElement) return;
  for (const auto& [name, region] : kRegions) {
    const auto v = DOCXAttr(cnfStyleElement, name);
    // Unreadable text counts as off here, whereas DOCXOnOff takes it as on. Regions that are off
    // or absent are not written, so flags already in the caller's map survive and repeated calls
    // add up.
    if (v && DOCXOnOffValue(*v).value_or(false)) regions[region] = true;
  }
}

}  // namespace kw
