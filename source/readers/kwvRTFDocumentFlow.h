#pragma once

// What the saving half of the RTF document type shares between its reflow route and its flow route.

#include "Fonts.h"
#include "kwClasses.h"
#include "kwRTFElement.h"
#include "kwRTFWriterSettings.h"
#include "kwWordDOMClasses.h"

namespace kw {

class TkwDocItem;

// A paragraph or table of the flow model: what the pages of the word-processing document types hand out.
bool IsFlowBodyElement(const TkwDocItem* item) noexcept;

// The RTF writer's values for the model's (kwvRTFDocumentSave.cpp).
namespace rtfsave {
rtf::TkwHAlignment AlignmentOf(TkwHAlignment alignment) noexcept;
rtf::TkwTextRise RiseOf(TkwTextAlignment alignment) noexcept;
FontStyles StylesOf(const TkwFontStyles& styles);
// Odd and even pages keep the type before.
rtf::TkwSectionType SectionTypeOf(TkwSectionType type, rtf::TkwSectionType before) noexcept;
}  // namespace rtfsave

}  // namespace kw
