#include "kwDOCDocumentHandler.h"

#include <filesystem>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"
#include "kwWordLayoutEngine.h"
#include "kwvDOCParser.h"

namespace kw {

TkwDOCDocumentHandler::TkwDOCDocumentHandler(TkwBaseDocumentHandler* document)
    : FDocument(document), FMediator(std::make_unique<TkwDocumentMediator>(document)) {}

TkwDOCDocumentHandler::~TkwDOCDocumentHandler() { ReleaseModel(); }

void TkwDOCDocumentHandler::ReleasePages() noexcept { FPages.clear(); }

void TkwDOCDocumentHandler::ReleaseModel() noexcept {
  ReleasePages();
  FSections.Clear();
  FMediator.reset();
}

void TkwDOCDocumentHandler::LoadDocument(const UnicodeString& fileName) {
  FStream.reset();
  const std::string name = UnicodeToUTF8(fileName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) throw ExFileNotFound();
  FFilename = fileName;
  try {
    FStream = std::make_unique<FileStream>(name, FileMode::OpenRead);
  } catch (const EFOpenError&) {
    throw ExFileOpenError();
  }
  LoadDocument(*FStream);
}

void TkwDOCDocumentHandler::LoadDocument(Stream& stream) {
  ReleaseModel();
  FMediator = std::make_unique<TkwDocumentMediator>(FDocument);

  readers::TkwDOCPackage package(stream, UnicodeString());
  readers::TkwDOCParser parser(package, *FMediator);
  ObjectList<TkwStyle> styles = parser.GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) FMediator->GetWordStyles().Add(styles.Extract(0));
  // The parser set always makes its main-document parser.
  static_cast<readers::TkwDOCMainDocumentParser*>(parser.GetDocumentParser())->Initialize();

  // Declared in the order that frees pages before the engine's sections, also on a failure.
  ObjectList<TkwSection> sections;
  TkwWordLayoutEngine engine(parser);
  std::vector<std::unique_ptr<TkwWordPage>> pages;
  while (auto page = engine.GetNextPage()) pages.push_back(std::move(page));
  sections = engine.GetElementExtractor()->TakeSections();
  FSections = std::move(sections);
  FPages = std::move(pages);
}

TkwWordPage* TkwDOCDocumentHandler::GetPage(int index) const noexcept {
  if (index < 1 || index > GetPageCount()) return nullptr;
  return FPages[static_cast<std::size_t>(index - 1)].get();
}

TkwDocItemList TkwDOCDocumentHandler::GetPageElements(int index) const {
  TkwDocItemList elements;
  if (TkwWordPage* page = GetPage(index))
    for (TkwDocItem* item : page->GetPageElements()) elements.Add(item);
  return elements;
}

ObjectList<TkwSection> TkwDOCDocumentHandler::TakeSections() noexcept { return std::move(FSections); }

}  // namespace kw
