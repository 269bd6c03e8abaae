#include "kwDOCDocumentHandler.h"

#include "kwWordDOMMediator.h"
#include "kwWordDOMStyles.h"
#include "kwvDOCParser.h"

namespace kw {

void TkwDOCDocumentHandler::LoadDocument(Stream& stream) {
  TkwDocumentMediator& mediator = RenewModel();
  readers::TkwDOCPackage package(stream, UnicodeString());
  readers::TkwDOCParser parser(package, mediator);
  ObjectList<TkwStyle> styles = parser.GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) mediator.GetWordStyles().Add(styles.Extract(0));
  // The parser set always makes its main-document parser.
  static_cast<readers::TkwDOCMainDocumentParser*>(parser.GetDocumentParser())->Initialize();
  LayOut(parser);
}

}  // namespace kw
