#pragma once

// A text box of the flow model: a drawable whose children are its content (paragraphs and tables). A run
// that receives one is marked as holding a text box, and a paragraph lifts it out of the run.

#include "kwClasses.h"

namespace kw {

class TkwTextBox : public TkwCompositeDocItem {};

}  // namespace kw
