#pragma once

// What the saving half of the RTF document type shares between its reflow route and its flow route.

namespace kw {

class TkwDocItem;

// A paragraph or table of the flow model: what the pages of the word-processing document types hand out.
bool IsFlowBodyElement(const TkwDocItem* item) noexcept;

}  // namespace kw
