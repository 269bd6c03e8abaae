#pragma once

// An RTF fragment parsed as the content of a document, with a document to receive its information, and
// look-ups of what the body holds.

#include <string>
#include <string_view>
#include <vector>

#include "kwRTFTagHandlers.h"
#include "kwWordDOMParagraphs.h"

namespace kw::readers {

struct TRTFParsed {
  TkwBaseDocumentHandler Document;
  TkwDocumentMediator Mediator{&Document};
  TkwRTFTagHandler Handler{Mediator};
  std::string Input;

  explicit TRTFParsed(std::string_view input) : Input("{\\rtf1 " + std::string(input) + "}") {
    TkwRTFTokenizer tokenizer(Input, false);
    Handler.StartParsing(tokenizer);
  }

  int ParagraphCount() { return Handler.GetElements().GetCount(); }
  TkwParagraph& Paragraph(int index) { return dynamic_cast<TkwParagraph&>(*Handler.GetElements().GetItem(index)); }

  // The items of class T among the children of every body paragraph, in reading order.
  template <typename T>
  std::vector<T*> Items() {
    std::vector<T*> found;
    for (int i = 0; i < ParagraphCount(); ++i)
      for (TkwDocItem* item : Paragraph(i).GetItems())
        if (auto* wanted = dynamic_cast<T*>(item)) found.push_back(wanted);
    return found;
  }

  // The text of a paragraph's runs in UTF-8; every other child shows as "[]".
  static std::string TextOf(const TkwCompositeDocItem& paragraph) {
    std::u16string text;
    for (TkwDocItem* item : paragraph.GetItems()) {
      const auto* run = dynamic_cast<TkwRun*>(item);
      if (run == nullptr) {
        text += u"[]";
        continue;
      }
      for (TkwDocItem* child : run->GetItems())
        if (const auto* piece = dynamic_cast<TkwTextitem*>(child)) text += piece->GetText();
    }
    return UnicodeToUTF8(text);
  }

  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int i = 0; i < ParagraphCount(); ++i) texts.push_back(TextOf(Paragraph(i)));
    return texts;
  }
};

}  // namespace kw::readers
