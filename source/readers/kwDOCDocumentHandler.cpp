#include "kwDOCDocumentHandler.h"

#include "kwExceptions.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMStyles.h"
#include "kwvDOCParser.h"

namespace kw {
namespace {
constexpr const char* kMsgDocTextNotFound = "damaged Word document: the table of its text pieces cannot be read";
}  // namespace

void TkwDOCDocumentHandler::LoadDocument(Stream& stream) {
  TkwDocumentMediator& mediator = RenewModel();
  readers::TkwDOCPackage package(stream, UnicodeString());
  readers::TkwDOCParser parser(package, mediator);
  ObjectList<TkwStyle> styles = parser.GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) mediator.GetWordStyles().Add(styles.Extract(0));
  // The parser set always makes its main-document parser.
  auto& main = static_cast<readers::TkwDOCMainDocumentParser&>(*parser.GetDocumentParser());
  main.Initialize();
  // Text counted by the FIB but no piece table to find it: the file is damaged, not a run of blank pages.
  if (main.GetPieces().empty() && package.GetFIBBase().GetccpText() > 0) throw EDOCXExceptions(kMsgDocTextNotFound);
  LayOut(parser);
}

}  // namespace kw
