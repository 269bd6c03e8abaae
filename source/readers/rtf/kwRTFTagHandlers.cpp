#include "kwRTFTagHandlers.h"

#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace kw::readers {

namespace {

// Saves the character formatting (with its shading's words) and the code page at a group start and restores
// them at its end.
class TGroupStateGuard {
 public:
  TGroupStateGuard(std::unique_ptr<TkwRunProperties>& runProperties, TkwRTFShading& runShading, int& codePage)
      : FRunProperties(runProperties),
        FSavedRunProperties(runProperties ? runProperties->Clone() : nullptr),
        FRunShading(runShading),
        FSavedRunShading(runShading),
        FCodePage(codePage),
        FSavedCodePage(codePage) {}
  TGroupStateGuard(const TGroupStateGuard&) = delete;
  TGroupStateGuard& operator=(const TGroupStateGuard&) = delete;
  ~TGroupStateGuard() {
    FRunProperties = std::move(FSavedRunProperties);
    FRunShading = FSavedRunShading;
    FCodePage = FSavedCodePage;
  }

 private:
  std::unique_ptr<TkwRunProperties>& FRunProperties;
  std::unique_ptr<TkwRunProperties> FSavedRunProperties;
  TkwRTFShading& FRunShading;
  TkwRTFShading FSavedRunShading;
  int& FCodePage;
  int FSavedCodePage;
};

class TDepthGuard {
 public:
  explicit TDepthGuard(int& depth) noexcept : FDepth(depth) { ++FDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
  ~TDepthGuard() { --FDepth; }

 private:
  int& FDepth;
};

constexpr std::string_view kStar = "\\*";

}  // namespace

std::optional<TkwRGBColor> TkwRTFShading::Shown() const noexcept {
  if (Share <= 0) return Background;
  return MixShading(Pattern.value_or(TkwRGBColor{}), Background.value_or(TkwRGBColor{255, 255, 255}), Share / 10);
}

TkwRTFTagHandler::TkwRTFTagHandler(TkwDocumentMediator& mediator) : FMediator(mediator) { BuildTables(); }

TkwRTFTagHandler::~TkwRTFTagHandler() = default;

void TkwRTFTagHandler::BuildTables() {
  // The groups these words open hold nothing the reader shows; they are skipped. The duplicates are harmless.
  FGroupsToNegelect = {"\\generator", "\\xmlnstbl",    "\\wgrffmtfilter", "\\ftnsep",     "\\ftnsepc",
                       "\\aftnsep",   "\\aftnsepc",    "\\pnseclvl",      "\\stylesheet", "\\mmathPr",
                       "\\nonshppict", "\\blipuid",    "\\nonesttables",  "\\pgptbl",     "\\rsidtbl",
                       "\\ftnsep",     "\\ftnsepc",    "\\aftnsep",       "\\aftnsepc",   "\\userprops",
                       "\\template",   "\\pn",
                       "\\svb",
                       // Table-of-contents and index entries: hidden field text, shown only in the
                       // tables built from them.
                       "\\tc",      "\\tcn",          "\\xe"};
  AddSectionHandlers();
  AddCharacterHandlers();
  AddParagraphHandlers();
  AddListHandlers();
  AddSpecialCharacterHandlers();
  AddPictureHandlers();
  AddShapeHandlers();
  AddFieldHandlers();
  AddDocumentInfoHandlers();
  AddTableHandlers();
}

void TkwRTFTagHandler::AddTagHandler(std::string word, TkwRTFControlStringHandler handler) {
  FTagHandlers.insert_or_assign(std::move(word), std::move(handler));
}

void TkwRTFTagHandler::AddGroupTagHandler(std::string word, TkwRTFGroupHandler handler) {
  FGroupTagHandlers.insert_or_assign(std::move(word), std::move(handler));
}

void TkwRTFTagHandler::SetDefaultCharProperty(std::unique_ptr<TkwRunProperties> value) noexcept {
  FDefaultCharProperties = std::move(value);
}

void TkwRTFTagHandler::SetDefaultParaProperty(std::unique_ptr<TkwParagraphProperties> value) noexcept {
  FDefaultParaProperties = std::move(value);
}

void TkwRTFTagHandler::StartParsing(TkwRTFTokenizer& tokenizer) {
  FTokenizer = &tokenizer;
  ParseTokens(tokenizer);
  FlushText();
  if (FParagraph && FParagraph->GetCount() > 0) EndParagraph();
  EndOpenTable();
  EndSections();
}

bool TkwRTFTagHandler::IsNeglected(std::string_view word) const noexcept {
  for (const std::string_view neglected : FGroupsToNegelect)
    if (neglected == word) return true;
  return false;
}

bool TkwRTFTagHandler::DispatchControlWord(TkwRTFTokenizer& tokenizer, const TkwRTFElement& element, bool starred) {
  // A word that opens no group (one at the top level) is only ignored.
  if (IsNeglected(element.RTFString)) return !tokenizer.IsGroup();
  const auto text = FTextHandlers.find(element.RTFString);
  if (text != FTextHandlers.end() && !FTagHandlers.contains(element.RTFString)) {
    text->second(element.Arguement);
    return true;
  }
  // Any other word ends the running text: formatting words apply to what follows.
  FlushText();
  if (const auto group = FGroupTagHandlers.find(element.RTFString); group != FGroupTagHandlers.end()) {
    group->second(tokenizer);
    return true;
  }
  if (const auto tag = FTagHandlers.find(element.RTFString); tag != FTagHandlers.end()) {
    tag->second(element.Arguement);
    return true;
  }
  // A "\*" destination that no table knows is one the reader may skip whole.
  return !(starred && tokenizer.IsGroup());
}

void TkwRTFTagHandler::ParseTokens(TkwRTFTokenizer& tokenizer) {
  if (FDepth >= kMaxGroupDepth) return;
  const TDepthGuard depth(FDepth);
  bool starred = false;
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) {
      FlushText();  // before the group's formatting is restored
      return;
    }
    const bool wasStarred = std::exchange(starred, false);
    switch (element.ReturnElementType) {
      case TkwRTFElementType::rtfetControlString:
        if (element.RTFString == kStar) {
          starred = true;
        } else if (!DispatchControlWord(tokenizer, element, wasStarred)) {
          FlushText();
          return;
        }
        break;
      case TkwRTFElementType::rtfetText:
        if (FPictureData) {
          ReadPictureData(element.RTFString);
        } else {
          AddTextRun(element.RTFString);
        }
        break;
      case TkwRTFElementType::rtfetGroup:
        FlushText();
        ParseGroupString(element.RTFString);
        break;
      case TkwRTFElementType::rtfetBinaryData:
        if (FPictureData) FImageStream.AppendBinary(element.RTFString);
        break;
      default:
        break;
    }
  }
}

void TkwRTFTagHandler::ParseGroupString(std::string_view groupString) {
  const TGroupStateGuard state(FRunProperties, FRunShading, FCodePage);
  const int unicodeSkip = FUnicodeSkip;
  TkwRTFTokenizer tokenizer(groupString, true);
  ParseTokens(tokenizer);
  FUnicodeSkip = unicodeSkip;
  FSkipPending = 0;
}

std::optional<int> TkwRTFTagHandler::ArgumentToInt(std::string_view arguement) noexcept {
  int value = 0;
  const char* const end = arguement.data() + arguement.size();
  const auto result = std::from_chars(arguement.data(), end, value);
  if (arguement.empty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

int TkwRTFTagHandler::TwipsToPixels(int twips) noexcept {
  return static_cast<int>(std::nearbyint(static_cast<long double>(twips) / 15.0L));
}

// ---------------------------------------------------------------------------------------------------------
// The body's sections and the groups read into lists of their own, shared by the handlers.

TkwDocItem* TkwRTFTagHandler::LastBodyElement() const {
  return FElements.IsEmpty() ? nullptr : FElements.GetItem(FElements.GetCount() - 1);
}

TkwSection& TkwRTFTagHandler::CurrentSection() {
  if (!FSection) FSection = NewSection();
  return *FSection;
}

void TkwRTFTagHandler::EndSection() {
  FlushText();
  // The paragraph "\sect" closes ends with the section; a section without a paragraph of its own gets an
  // empty one to carry the mark, so that what follows goes to the next section.
  const bool hasParagraph = LastBodyElement() != FSectionEndElement &&
                            dynamic_cast<TkwParagraph*>(LastBodyElement()) != nullptr;
  if ((FParagraph && FParagraph->GetCount() > 0) || !hasParagraph) EndParagraph();
  if (auto* last = dynamic_cast<TkwParagraph*>(LastBodyElement())) last->SetContainsSection(true);
  TkwSection& ended = CurrentSection();
  ended.FitPageGeometry();
  ApplyEqualColumns(ended);
  // The next section goes on with this one's settings until "\sectd" resets them.
  std::unique_ptr<TkwSection> next = ended.CloneSettings();
  next->SetEqualWidthColumns(ended.GetEqualWidthColumns());
  if (next->GetEqualWidthColumns()) next->GetColumns().Clear();  // made again from the count
  FSections.Add(std::exchange(FSection, std::move(next)));
  FSectionEndElement = LastBodyElement();
  FSectionEnded = true;
}

void TkwRTFTagHandler::EndSections() {
  // After a final "\sect" the section that took over its settings holds nothing: it is not a page.
  if (FSectionEnded && LastBodyElement() == FSectionEndElement) {
    FSection.reset();
    return;
  }
  TkwSection& last = CurrentSection();
  last.FitPageGeometry();
  ApplyEqualColumns(last);
  FSections.Add(std::move(FSection));
}

ObjectList<TkwDocItem> TkwRTFTagHandler::ParseIntoList(TkwRTFTokenizer& tokenizer) {
  // The body's open paragraph and formatting wait while the group fills a list of its own.
  ObjectList<TkwDocItem> body = std::exchange(FElements, {});
  std::unique_ptr<TkwParagraph> paragraph = std::move(FParagraph);
  std::unique_ptr<TkwParagraphProperties> paraProperties = std::move(FParaProperties);
  std::unique_ptr<TkwRunProperties> runProperties = FRunProperties ? FRunProperties->Clone() : nullptr;
  const std::pair<int, int> list{FParagraphList, FParagraphListLevel};
  if (paraProperties) {
    FParaProperties = paraProperties->Clone();
    FParaProperties->SetAdditionalInfo(std::make_unique<TkwRTFSpecificProperties>());
  }
  ++FHeaderFooterDepth;
  ParseTokens(tokenizer);
  FlushText();
  if (FParagraph && FParagraph->GetCount() > 0) EndParagraph();
  --FHeaderFooterDepth;
  ObjectList<TkwDocItem> collected = std::exchange(FElements, std::move(body));
  FParagraph = std::move(paragraph);
  FParaProperties = std::move(paraProperties);
  FRunProperties = std::move(runProperties);
  std::tie(FParagraphList, FParagraphListLevel) = list;
  return collected;
}

}  // namespace kw::readers
