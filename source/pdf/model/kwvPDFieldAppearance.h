#pragma once

#include <memory>
#include <vector>

#include "Strings.h"

namespace kw {

class TkwPDFDocumentHandler;
class TkwPDDictionary;
class TkwPDStream;

// The appearance a viewer makes for a widget of a text or choice field, whatever normal appearance it has
// of its own, in a form that asks viewers to make them (/NeedAppearances true): the field's value in the
// font, size and colour of its /DA (size 0: the largest that fits the box), placed by /Q, one character a
// cell for a comb field, wrapped for a multi-line one, '*' for a password. The answer is a form XObject
// (a direct stream with its own /Resources) whose /BBox is the rectangle's size and whose /Matrix puts it on
// the rectangle in the page's default space. nullptr for any other widget, an empty value or a hidden one.
// Raises nothing for malformed entries.
[[nodiscard]] std::unique_ptr<TkwPDStream> MakeFieldAppearance(TkwPDFDocumentHandler& document,
                                                                TkwPDDictionary& widget);

// The appearances MakeFieldAppearance makes for the widgets of a page's /Annots, in their order; empty
// when the form does not ask viewers to make appearances.
[[nodiscard]] std::vector<std::unique_ptr<TkwPDStream>> MakeFieldAppearances(TkwPDFDocumentHandler& document,
                                                                             TkwPDDictionary& page);

// The text a choice field's widget shows for value (of /V): the display text of the first option of its /Opt
// whose export value value is (the text itself for an option of one text), else value as it stands (a display
// text, or text typed into a combo).
[[nodiscard]] UnicodeString ChoiceDisplayText(TkwPDDictionary& widget, const UnicodeString& value);

// Whether the form asks viewers to make appearances and MakeFieldAppearance makes one for widget: then the
// made one shows in place of the widget's own.
[[nodiscard]] bool IsFieldAppearanceMade(TkwPDFDocumentHandler& document, TkwPDDictionary& widget);

}  // namespace kw
