/*
 * Supplies a prepared flow document through the parser interface: the first request moves the
 * stored sections or body out, so the caller owns them and a second request finds nothing.
 */
#include "TestWordParser.h"

#include "FlowDocumentBuilder.h"

namespace kw::flowtest {

TestMainDocumentParser::TestMainDocumentParser(std::optional<ObjectList<TkwSection>> sections,
                                               ObjectList<TkwDocItem> body)
    : FSections(std::move(sections)), FBody(std::move(body)) {}

ObjectList<TkwDocItem> TestMainDocumentParser::GetEnumerator() {
  ObjectList<TkwDocItem> body = std::move(FBody);
  FBody.Clear();
  return body;
}

std::optional<ObjectList<TkwSection>> TestMainDocumentParser::Sections() {
  // Moving from an optional leaves it engaged around a moved-from list, so the reset below is what
  // makes a second call return nullopt.
  std::optional<ObjectList<TkwSection>> sections = std::move(FSections);
  FSections.reset();
  return sections;
}

TestWordParser::TestWordParser(TkwDocumentMediator& mediator, std::optional<ObjectList<TkwSection>> sections,
                               ObjectList<TkwDocItem> body)
    : TkwWordParser(mediator), FDocumentParser(std::move(sections), std::move(body)) {}

TestWordParser::TestWordParser(TkwDocumentMediator& mediator, FlowDocumentBuilder& builder)
    : TestWordParser(mediator, builder.TakeSections(), builder.TakeBody()) {}

}  // namespace kw::flowtest
