// List numbering over arbitrary list definitions: abstract and concrete lists with any ids, levels, formats,
// start values and patterns, numbering styles linking lists to one another, paragraph styles naming lists,
// and numbered paragraphs resolved once or twice in a row.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMStyles.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FPos >= FSize; }
  std::uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // Mostly small values, now and then the extremes or any 32-bit value.
  int Int() {
    const std::uint8_t kind = Byte();
    switch (kind % 8) {
      case 0: return INT_MAX;
      case 1: return INT_MIN;
      case 2: {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | Byte();
        return static_cast<int>(value);
      }
      default: return static_cast<int>(kind / 8) - 4;
    }
  }
  kw::UnicodeString Text() {
    static constexpr char16_t kAlphabet[] = u"%%%123459s.()-x";
    kw::UnicodeString text;
    for (int length = Byte() % 12; length > 0; --length) text += kAlphabet[Byte() % (std::size(kAlphabet) - 1)];
    return text;
  }
  kw::UnicodeString StyleName() { return kw::UnicodeString(u"S") + static_cast<char16_t>(u'0' + Byte() % 4); }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

std::shared_ptr<kw::TkwNumberLevel> Level(Input& in) {
  auto level = std::make_shared<kw::TkwNumberLevel>();
  level->SetNumberFormat(static_cast<kw::TkwNumFmt>(in.Byte() % 7));
  level->SetStartValue(in.Int());
  level->SetLevelValue(in.Int());
  level->SetLevelText(in.Text());
  if (in.Byte() % 2) level->SetStyleID(in.StyleName());
  if (in.Byte() % 2) {
    level->SetParagraphProperties(std::make_unique<kw::TkwParagraphProperties>());
    level->GetParagraphProperties()->SetStyleID(in.StyleName());
    level->GetParagraphProperties()->SetLeftIndent(in.Int());
  }
  return level;
}

void AddLists(Input& in, kw::TkwDocumentMediator& mediator, kw::TkwNumberDictionary& into, bool concrete) {
  for (int lists = in.Byte() % 6; lists > 0; --lists) {
    auto number = std::make_unique<kw::TkwNumber>(in.Int());
    number->SetNumberType(concrete ? kw::TkwNumType::ntConcrete : kw::TkwNumType::ntAbstract);
    number->SetDependentID(in.Int());
    if (!concrete && in.Byte() % 2) number->SetLinkedStyle(mediator.GetWordStyles().GetStyle(in.StyleName()));
    for (int levels = in.Byte() % 5; levels > 0; --levels) number->AddNumberingLevel(in.Int(), Level(in));
    const int id = number->GetNumberID();
    into.try_emplace(id, std::move(number));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  kw::TkwDocumentMediator mediator(nullptr);
  kw::TkwWordStyles& styles = mediator.GetWordStyles();
  for (char16_t digit = u'0'; digit < u'4'; ++digit) {
    auto style = std::make_unique<kw::TkwStyle>(kw::UnicodeString(u"S") + digit);
    const std::uint8_t type = in.Byte();
    style->SetStyleType(type % 2 ? kw::TkwStyleType::stNumbering : kw::TkwStyleType::stParagraph);
    style->SetBasedOn(in.StyleName());
    style->SetParagraphProperties(std::make_unique<kw::TkwParagraphProperties>());
    style->GetParagraphProperties()->SetNumberID(in.Int());
    styles.Add(std::move(style));
  }
  AddLists(in, mediator, mediator.GetAbstractNumbers(), false);
  AddLists(in, mediator, mediator.GetConcreteNumbers(), true);

  kw::TkwStylePropertyUpdater& resolver = styles.GetStylePropertyUpdater();
  std::vector<std::unique_ptr<kw::TkwParagraph>> paragraphs;
  for (int count = 0; count < 64 && !in.Empty(); ++count) {
    auto paragraph = std::make_unique<kw::TkwParagraph>();
    kw::TkwParagraphProperties& asRead = *paragraph->GetParagraphProperties();
    asRead.SetNumberID(in.Int());
    asRead.SetNumberLevel(in.Int());
    if (in.Byte() % 2) asRead.SetStyleID(in.StyleName());
    const std::uint8_t runs = in.Byte();
    for (int i = 0; i < runs % 3; ++i) {
      auto* run = new kw::TkwRun();
      run->Add(new kw::TkwTextitem(u"text", run->GetRunProperties()));
      paragraph->Add(run);
    }
    for (int pass = 0; pass <= runs / 128; ++pass)
      resolver.ApplyStyleHierarchy(*paragraph, mediator, nullptr, nullptr, nullptr);
    paragraphs.push_back(std::move(paragraph));
  }
  return 0;
}
