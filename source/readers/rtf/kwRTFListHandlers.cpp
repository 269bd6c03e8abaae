// The list handlers of the RTF tag handler: the fonts of the list levels, from the list and list override
// tables, given to the label characters "\listtext" writes in a font that has no signs for them.

#include <algorithm>
#include <tuple>
#include <utility>

#include "kwRTFTagHandlers.h"

namespace kw::readers {

namespace {

// Levels past these are not kept.
constexpr std::size_t kMaxListLevels = 9;

// The codes of a symbol font as Unicode writes them: U+F020..U+F0FF.
bool HasSymbolCodes(const UnicodeString& text) noexcept {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xF020 && c <= 0xF0FF; });
}

// The tokens of a group token's own level, nested groups as group tokens.
template <typename Visit>
void ForEachToken(std::string_view group, Visit&& visit) {
  TkwRTFTokenizer tokenizer(group, true);
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) return;
    visit(element);
  }
}

}  // namespace

void TkwRTFTagHandler::AddListHandlers() {
  AddGroupTagHandler("\\listtable", [this](TkwRTFTokenizer& tokenizer) { ReadListTable(tokenizer); });
  AddGroupTagHandler("\\listoverridetable", [this](TkwRTFTokenizer& tokenizer) { ReadListOverrideTable(tokenizer); });
  AddTagHandler("\\ls", [this](std::string_view argument) { FParagraphList = ArgumentToInt(argument).value_or(0); });
  AddTagHandler("\\ilvl",
                [this](std::string_view argument) { FParagraphListLevel = ArgumentToInt(argument).value_or(0); });
}

void TkwRTFTagHandler::ReadListTable(TkwRTFTokenizer& tokenizer) {
  // {\list ... {\listlevel ... \fN ...} ... \listidN}: the font of each level, empty when it names none.
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) return;
    if (element.ReturnElementType != TkwRTFElementType::rtfetGroup) continue;
    std::vector<std::string> fonts;
    std::optional<int> id;
    ForEachToken(element.RTFString, [&](const TkwRTFElement& part) {
      if (part.ReturnElementType == TkwRTFElementType::rtfetControlString && part.RTFString == "\\listid")
        id = ArgumentToInt(part.Arguement);
      if (part.ReturnElementType != TkwRTFElementType::rtfetGroup) return;
      bool level = false;
      std::string font;
      ForEachToken(part.RTFString, [&](const TkwRTFElement& word) {
        if (word.ReturnElementType != TkwRTFElementType::rtfetControlString) return;
        if (word.RTFString == "\\listlevel") level = true;
        if (word.RTFString == "\\f") font = word.Arguement;
      });
      if (level && fonts.size() < kMaxListLevels) fonts.push_back(std::move(font));
    });
    if (id) FListLevelFonts.insert_or_assign(*id, std::move(fonts));
  }
}

void TkwRTFTagHandler::ReadListOverrideTable(TkwRTFTokenizer& tokenizer) {
  // {\listoverride \listidN ... \lsM}: paragraphs of list M use list N.
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) return;
    if (element.ReturnElementType != TkwRTFElementType::rtfetGroup) continue;
    std::optional<int> id;
    std::optional<int> number;
    ForEachToken(element.RTFString, [&](const TkwRTFElement& word) {
      if (word.ReturnElementType != TkwRTFElementType::rtfetControlString) return;
      if (word.RTFString == "\\listid") id = ArgumentToInt(word.Arguement);
      if (word.RTFString == "\\ls") number = ArgumentToInt(word.Arguement);
    });
    if (id && number) FListOverrides.insert_or_assign(*number, *id);
  }
}

void TkwRTFTagHandler::ReadListText(TkwRTFTokenizer& tokenizer) {
  std::unique_ptr<TkwParagraphProperties> kept = std::move(FParaProperties);
  const TkwBorderFor borderFor = FBorderFor;
  const std::pair<int, int> list{FParagraphList, FParagraphListLevel};
  FParaProperties = kept ? kept->Clone() : nullptr;
  FlushText();
  const int first = FParagraph ? FParagraph->GetCount() : 0;
  ParseTokens(tokenizer);
  FlushText();
  FLabelParagraph = FParagraph.get();
  FLabelItems = {first, FParagraph ? FParagraph->GetCount() : 0};
  FParaProperties = std::move(kept);
  FBorderFor = borderFor;
  std::tie(FParagraphList, FParagraphListLevel) = list;
}

void TkwRTFTagHandler::ApplyListLabelFont(TkwParagraph& paragraph) {
  if (FLabelParagraph != &paragraph) return;
  FLabelParagraph = nullptr;
  const auto list = FListOverrides.find(FParagraphList);
  if (list == FListOverrides.end()) return;
  const auto levels = FListLevelFonts.find(list->second);
  if (levels == FListLevelFonts.end() || FParagraphListLevel < 0 ||
      static_cast<std::size_t>(FParagraphListLevel) >= levels->second.size())
    return;
  const auto font = FFontTable.find(levels->second[static_cast<std::size_t>(FParagraphListLevel)]);
  if (font == FFontTable.end() || font->second.Name.empty()) return;
  // Signs of a symbol font in a font without them would show as boxes: the label takes the level's font.
  const int end = std::min(FLabelItems.second, paragraph.GetCount());
  for (int i = std::max(FLabelItems.first, 0); i < end; ++i) {
    auto* run = dynamic_cast<TkwRun*>(paragraph.GetItem(i));
    if (run == nullptr || run->GetRunProperties() == nullptr) continue;
    const bool symbols = std::any_of(run->GetItems().begin(), run->GetItems().end(), [](const TkwDocItem* item) {
      const auto* text = dynamic_cast<const TkwTextitem*>(item);
      return text != nullptr && HasSymbolCodes(text->GetText());
    });
    if (!symbols) continue;
    TkwRunProperties& properties = *run->GetRunProperties();
    properties.SetFontName(font->second.Name);
    if (properties.GetFont() != nullptr) properties.GetFont()->Name = font->second.Name;
  }
}

}  // namespace kw::readers
