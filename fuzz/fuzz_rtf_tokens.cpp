// The RTF tokenizer and the control-word dispatch over arbitrary bytes: every group is tokenized down to its
// innermost level, then the whole input is dispatched by a tag handler whose group words parse the rest of
// their group, as the reader's handlers do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kwRTFTagHandlers.h"
#include "kwRTFTokenizer.h"

namespace {

using kw::readers::TkwRTFElementType;
using kw::readers::TkwRTFTokenizer;

class TFuzzTagHandler : public kw::readers::TkwRTFTagHandler {
 public:
  explicit TFuzzTagHandler(kw::TkwDocumentMediator& mediator) : TkwRTFTagHandler(mediator) {
    AddGroupTagHandler("\\rtlch", [this](TkwRTFTokenizer& tokenizer) { ParseTokens(tokenizer); });
    AddGroupTagHandler("\\pict", [this](TkwRTFTokenizer& tokenizer) {
      SetPictureData(true);
      ParseTokens(tokenizer);
      SetPictureData(false);
    });
    AddTagHandler("\\ansicpg", [this](std::string_view argument) {
      if (const auto value = ArgumentToInt(argument)) SetCodePage(*value);
    });
  }
};

void Walk(TkwRTFTokenizer& tokenizer, int depth) {
  for (auto element = tokenizer.Get(); !element.RTFString.empty(); element = tokenizer.Get()) {
    if (element.ReturnElementType == TkwRTFElementType::rtfetGroup && depth < 64) {
      TkwRTFTokenizer inner(element.RTFString, true);
      Walk(inner, depth + 1);
    } else if (element.ReturnElementType == TkwRTFElementType::rtfetText && tokenizer.IsGroup()) {
      (void)tokenizer.GetPicData(element.RTFString);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  TkwRTFTokenizer walker(input, false);
  Walk(walker, 0);

  kw::TkwDocumentMediator mediator(nullptr);
  TFuzzTagHandler handler(mediator);
  TkwRTFTokenizer tokenizer(input, false);
  handler.StartParsing(tokenizer);
  return 0;
}
