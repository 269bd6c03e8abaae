#include "kwvWordParser.h"

#include "Exceptions.h"

namespace kw {

ObjectList<TkwStyle> TkwStyleParser::GetEnumerator() { throw EAbstractError(); }
std::unique_ptr<TkwParagraphProperties> TkwStyleParser::GetDocDefaultParagraphStyle() { throw EAbstractError(); }
std::unique_ptr<TkwRunProperties> TkwStyleParser::GetDocDefaultRunStyle() { throw EAbstractError(); }

ObjectList<TkwDocItem> TkwMainDocumentParser::GetEnumerator() { throw EAbstractError(); }
ObjectList<TkwDocItem> TkwMainDocumentParser::Paragraphs() { throw EAbstractError(); }
std::optional<ObjectList<TkwSection>> TkwMainDocumentParser::Sections() { throw EAbstractError(); }

ObjectList<TkwNumber> TkwNumberParser::GetEnumerator() { throw EAbstractError(); }
ObjectList<TkwNumber> TkwNumberParser::AbstractNumbers() { throw EAbstractError(); }
ObjectList<TkwNumber> TkwNumberParser::ConcreteNumbers() { throw EAbstractError(); }

std::vector<TkwThemeFont> TkwThemeParser::GetMajorThemeFonts() { throw EAbstractError(); }
std::vector<TkwThemeFont> TkwThemeParser::GetMinorThemeFonts() { throw EAbstractError(); }

TkwStyleParser* TkwWordParser::GetStylesParser() { throw EAbstractError(); }
TkwMainDocumentParser* TkwWordParser::GetDocumentParser() { throw EAbstractError(); }
TkwNumberParser* TkwWordParser::GetNumberParser() { throw EAbstractError(); }
TkwThemeParser* TkwWordParser::GetThemeParser() { throw EAbstractError(); }
TkwSettingsParser* TkwWordParser::GetSettingsParser() { throw EAbstractError(); }

}  // namespace kw
