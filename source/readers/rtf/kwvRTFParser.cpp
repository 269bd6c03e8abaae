/*
 * Turns RTF input into sections and body elements. The package supplies the stream, the
 * main-document parser's constructor builds a tokenizer over it, and Sections runs a fresh tag
 * handler through the tokens. The results are moved out of that handler, so GetEnumerator has
 * something to give only after Sections has run.
 */
#include "kwvRTFParser.h"

#include <utility>

#include "Exceptions.h"

namespace kw::readers {

TkwRTFPackage::TkwRTFPackage(Stream& stream, const std::string& password) : FStream(&stream) {}

TkwRTFPackage::TkwRTFPackage(const std::string& fileName, const std::string& password) {
  try {
    FOwnedStream = std::make_unique<FileStream>(fileName, FileMode::OpenRead);
    FStream = FOwnedStream.get();
  } catch (const EStreamError&) {
    // The document type reports the missing stream.
  }
}

void TkwRTFPackage::Close() noexcept {
  // Over a caller's stream FOwnedStream is null, so the test fails and the borrowed pointer stays;
  // a pointer to the owned stream is cleared before that stream is freed.
  if (FStream == FOwnedStream.get()) FStream = nullptr;
  FOwnedStream.reset();
}

TkwRTFMainDocumentParser::TkwRTFMainDocumentParser(TkwRTFParser& docParser, TkwDocumentMediator& mediator)
    : FDocParser(docParser), FMediator(mediator) {
  Stream* const stream = FDocParser.GetPackage().GetStream();
  FTokenizer = stream ? std::make_unique<TkwRTFTokenizer>(*stream) : std::make_unique<TkwRTFTokenizer>("", false);
}

TkwRTFMainDocumentParser::~TkwRTFMainDocumentParser() = default;

std::optional<ObjectList<TkwSection>> TkwRTFMainDocumentParser::Sections() {
  FTagHandler = std::make_unique<TkwRTFTagHandler>(FMediator);
  FTagHandler->StartParsing(*FTokenizer);
  return std::exchange(FTagHandler->GetSections(), {});
}

ObjectList<TkwDocItem> TkwRTFMainDocumentParser::GetEnumerator() {
  if (!FTagHandler) return {};
  return std::exchange(FTagHandler->GetElements(), {});
}

TkwRTFParser::TkwRTFParser(TkwRTFPackage& docPackage, TkwDocumentMediator& documentMediator)
    : TkwWordParser(documentMediator), FPackage(docPackage) {
  try {
    FDocumentParser = std::make_unique<TkwRTFMainDocumentParser>(*this, documentMediator);
  } catch (const EStreamError&) {
    // An unreadable or oversized input leaves the parser without a main-document parser.
  }
}

TkwRTFParser::~TkwRTFParser() = default;

}  // namespace kw::readers
