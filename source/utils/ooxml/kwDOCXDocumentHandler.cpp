/*
 * Loads a Word package from a file or stream and keeps its pages, sections and document info for
 * callers to read or take. Loading by name opens the file and passes it to the stream overload,
 * which drops the previous model, turns away encrypted input, parses the package and lays it out.
 * The document info is stored last, so a failure in parsing or layout leaves it null.
 */
#include "kwDOCXDocumentHandler.h"

#include <cstring>
#include <filesystem>

#include "Exceptions.h"
#include "kwDOCHelper.h"
#include "kwDOCXPackage.h"
#include "kwExceptions.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMSections.h"
#include "kwWordLayoutEngine.h"
#include "kwvDOCXParser.h"
#include "kwvDocumentFramework.h"

namespace kw {

void TkwDOCXDocumentHandler::RefuseEncryptedPackage(Stream& stream) {
  // TkwBinaryReader rewinds the stream and reads it to the end, so the position is saved here and
  // put back before the package reads the stream.
  const std::int64_t start = stream.GetPosition();
  const bool compound = TkwBrevoFramework::PredictFormat(&stream) == u".doc";
  stream.SetPosition(start);
  if (!compound) return;
  try {
    readers::TkwBinaryReader reader(stream);
    readers::TkwOLESSRoot root;
    root.CreateDocumentpart(reader);
  } catch (const EDOCXExceptions& e) {
    // The same exception type carries other messages too, so the text is compared, and only the
    // encryption message is passed on.
    if (std::strcmp(e.what(), kMsgEncryptedDocument) == 0) throw;
  } catch (const Exception&) {
    // a damaged compound file: the package reader says what is wrong
  }
  stream.SetPosition(start);
}

TkwDOCXDocumentHandler::TkwDOCXDocumentHandler(TkwBaseDocumentHandler* document)
    : FDocument(document), FMediator(std::make_unique<TkwDocumentMediator>(document)) {}

TkwDOCXDocumentHandler::~TkwDOCXDocumentHandler() { ReleaseModel(); }

void TkwDOCXDocumentHandler::ReleasePages() noexcept { FPages.clear(); }

void TkwDOCXDocumentHandler::ReleaseModel() noexcept {
  ReleasePages();
  FSections.Clear();
  FMediator.reset();
}

void TkwDOCXDocumentHandler::LoadDocument(const UnicodeString& fileName) {
  FStream.reset();
  const std::string name = UnicodeToUTF8(fileName);
  std::error_code error;
  // This overload reports failure through the error code instead of raising, so a path that cannot
  // be examined counts as not found, just as a directory does.
  if (!std::filesystem::is_regular_file(name, error)) throw ExFileNotFound();
  FFilename = fileName;
  try {
    FStream = std::make_unique<FileStream>(name, FileMode::OpenRead);
  } catch (const EFOpenError&) {
    throw ExFileOpenError();
  }
  LoadDocument(*FStream);
}

void TkwDOCXDocumentHandler::LoadDocument(Stream& stream) {
  ReleaseModel();
  FDocumentInfo.reset();
  FMediator = std::make_unique<TkwDocumentMediator>(FDocument);
  RefuseEncryptedPackage(stream);

  TkwDOCXPackage package(stream, TkwFileMode::tfOpened);
  if (package.GetDocumentPart() == nullptr) throw EDOCXExceptions(kMsgNoMainDocument);
  TkwDOCXParser parser(package, *FMediator);
  TkwDOCXMainDocumentParser* mainDocument = parser.GetDOCXDocumentParser();
  if (mainDocument == nullptr) throw EDOCXExceptions(kMsgMissingParser);
  mainDocument->Initialize();
  std::unique_ptr<TkwWordDocumentInfo> info = mainDocument->GetDocumentProperties();

  LayOutDocument(parser, FPages, FSections);
  FDocumentInfo = std::move(info);
}

TkwWordPage* TkwDOCXDocumentHandler::GetPage(int index) const noexcept {
  // Pages are numbered from 1, so page 1 is FPages[0]. Any other number outside the range gives
  // null, which GetPageElements turns into an empty list.
  if (index < 1 || index > GetPageCount()) return nullptr;
  return FPages[static_cast<std::size_t>(index - 1)].get();
}

TkwDocItemList TkwDOCXDocumentHandler::GetPageElements(int index) const {
  TkwDocItemList elements;
  if (TkwWordPage* page = GetPage(index))
    for (TkwDocItem* item : page->GetPageElements()) elements.Add(item);
  return elements;
}

ObjectList<TkwSection> TkwDOCXDocumentHandler::TakeSections() noexcept { return std::move(FSections); }

std::unique_ptr<TkwWordDocumentInfo> TkwDOCXDocumentHandler::TakeDocumentInfo() noexcept {
  return std::move(FDocumentInfo);
}

}  // namespace kw
