#pragma once

// The RTF reader's dispatch: pulls tokens from a tokenizer and hands every control word to the handler its
// word names in one of two tables (words taking an argument, words that take the rest of their group),
// skips the groups that a word of the neglect list or an unknown "\*" destination opens, and parses nested
// groups with the character formatting and code page saved at the group start and restored at its end.
// One handler serves one parse: construct, then StartParsing once; the sections and body elements it builds
// are then taken by the main-document parser. Handlers raise nothing for malformed arguments; errors of the
// input stream pass through. Not thread-safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwRTFTokenizer.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"

namespace kw::readers {

// Reader data attached to every RTF paragraph's properties.
class TkwRTFSpecificProperties : public TObject {
 public:
  int GetNestedLevel() const noexcept { return FNestedLevel; }
  void SetNestedLevel(int value) noexcept { FNestedLevel = value; }
  bool GetInTable() const noexcept { return FInTable; }
  void SetInTable(bool value) noexcept { FInTable = value; }

 private:
  int FNestedLevel = 0;
  bool FInTable = false;
};

class TkwRTFTagHandler {
 public:
  using TkwRTFControlStringHandler = std::function<void(std::string_view arguement)>;
  // Takes the tokenizer whose remaining tokens belong to the group in which the word stood.
  using TkwRTFGroupHandler = std::function<void(TkwRTFTokenizer& tokenizer)>;

  // Nesting deeper than this (groups, or group handlers parsing within their group) is skipped whole.
  static constexpr int kMaxGroupDepth = 1000;
  // The code page of text before any "\ansicpg".
  static constexpr int kDefaultCodePage = 1252;

  explicit TkwRTFTagHandler(TkwDocumentMediator& mediator);
  TkwRTFTagHandler(const TkwRTFTagHandler&) = delete;
  TkwRTFTagHandler& operator=(const TkwRTFTagHandler&) = delete;
  virtual ~TkwRTFTagHandler();

  // Parses every token of the tokenizer, then adds the current section, if any, to the sections.
  void StartParsing(TkwRTFTokenizer& tokenizer);
  void ParseTokens(TkwRTFTokenizer& tokenizer);
  // Parses one group's text ("{...}") with the formatting state restored afterwards.
  void ParseGroupString(std::string_view groupString);

  ObjectList<TkwSection>& GetSections() noexcept { return FSections; }
  void SetSections(ObjectList<TkwSection> value) noexcept { FSections = std::move(value); }
  ObjectList<TkwDocItem>& GetElements() noexcept { return FElements; }
  void SetElements(ObjectList<TkwDocItem> value) noexcept { FElements = std::move(value); }
  RefList<TkwStyle>& GetStyles() noexcept { return FStyles; }
  void SetStyles(RefList<TkwStyle> value) noexcept { FStyles = std::move(value); }
  void SetDefaultCharProperty(std::unique_ptr<TkwRunProperties> value) noexcept;
  void SetDefaultParaProperty(std::unique_ptr<TkwParagraphProperties> value) noexcept;

  // A control word's argument as a number: "-" and decimal digits only, within int; nullopt otherwise, so
  // that a handler ignores the word or takes the word's default.
  [[nodiscard]] static std::optional<int> ArgumentToInt(std::string_view arguement) noexcept;
  // Twips to pixels at 96 per inch, halves to even.
  [[nodiscard]] static int TwipsToPixels(int twips) noexcept;

 protected:
  void AddTagHandler(std::string word, TkwRTFControlStringHandler handler);
  void AddGroupTagHandler(std::string word, TkwRTFGroupHandler handler);

  // A text token of the document, bytes as written.
  virtual void AddTextRun(std::string_view text);
  // A text token while picture data is expected.
  virtual void ReadPictureData(std::string_view data);

  TkwDocumentMediator& GetMediator() const noexcept { return FMediator; }
  TkwRTFTokenizer* GetTokenizer() const noexcept { return FTokenizer; }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  int GetCodePage() const noexcept { return FCodePage; }
  void SetCodePage(int value) noexcept { FCodePage = value; }
  bool GetPictureData() const noexcept { return FPictureData; }
  void SetPictureData(bool value) noexcept { FPictureData = value; }

 private:
  struct THashString {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
  };
  template <typename THandler>
  using TTable = std::unordered_map<std::string, THandler, THashString, std::equal_to<>>;

  void BuildTables();
  bool IsNeglected(std::string_view word) const noexcept;
  // Answers false when the rest of the tokenizer's group is to be skipped.
  bool DispatchControlWord(TkwRTFTokenizer& tokenizer, const TkwRTFElement& element, bool starred);

  // The fields of the handler families join with their handlers.
  TkwRTFTokenizer* FTokenizer = nullptr;  // the top-level tokenizer of StartParsing
  TkwDocumentMediator& FMediator;
  ObjectList<TkwSection> FSections;
  ObjectList<TkwDocItem> FElements;
  RefList<TkwStyle> FStyles;
  std::unique_ptr<TkwParagraphProperties> FDefaultParaProperties;
  std::unique_ptr<TkwRunProperties> FDefaultCharProperties;
  std::unique_ptr<TkwRunProperties> FRunProperties;
  TTable<TkwRTFControlStringHandler> FTagHandlers;
  TTable<TkwRTFGroupHandler> FGroupTagHandlers;
  std::vector<std::string_view> FGroupsToNegelect;
  std::unique_ptr<TkwSection> FSection;  // the current section until it is added to FSections
  bool FPictureData = false;
  int FCodePage = kDefaultCodePage;
  int FDepth = 0;  // nesting of ParseTokens
};

}  // namespace kw::readers
