#pragma once

// The text of a laid-out word-processing page as a reader sees it: one string per text line, in painting
// order, header and footer lines included; the text items of a line joined without separators where they
// touch and with a blank where a gap lies between them (a tab, a list label before its text); any other
// item of a line (a tab, a picture) read as a blank; optional hyphens as drawn (a hyphen where the line breaks).

#include <string>
#include <vector>

#include "Strings.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMTextLine.h"

namespace kw::test {

inline void AppendDrawableLines(const TkwDocItem* item, std::vector<std::string>& lines) {
  if (item == nullptr) return;
  if (const auto* line = dynamic_cast<const TkwTextLine*>(item)) {
    UnicodeString text;
    const TkwTextitem* previous = nullptr;
    for (const TkwDocItem* piece : line->GetItems()) {
      if (const auto* textItem = dynamic_cast<const TkwTextitem*>(piece)) {
        if (previous != nullptr && !text.empty() && text.back() != u' ' &&
            textItem->GetX() > previous->GetX() + previous->GetWidth() + 1) {
          text += u' ';
        }
        text += WithoutSoftHyphens(textItem->GetText());
        if (textItem->GetHyphenAtBreak()) text += u'-';
        previous = textItem;
      } else if (!text.empty() && text.back() != u' ') {
        text += u' ';
      }
    }
    lines.push_back(UnicodeToUTF8(text));
    return;
  }
  if (const auto* element = dynamic_cast<const TkwHeaderFooterElement*>(item)) {
    for (const TkwDocItem* child : element->GetlayoutedElements()) AppendDrawableLines(child, lines);
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item))
    for (const TkwDocItem* child : composite->GetItems()) AppendDrawableLines(child, lines);
}

template <typename TList>
std::vector<std::string> DrawableLines(const TList& drawables) {
  std::vector<std::string> lines;
  for (const TkwDocItem* item : drawables) AppendDrawableLines(item, lines);
  return lines;
}

// The lines' text as one, each hyphen ending a line taken out (with the lines joined there); hyphens
// receives how many were.
inline std::string JoinHyphenatedLines(const std::vector<std::string>& lines, int& hyphens) {
  std::string text;
  hyphens = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && line.back() == '-') {
      text += line.substr(0, line.size() - 1);
      ++hyphens;
    } else {
      text += line;
    }
  }
  return text;
}

}  // namespace kw::test
