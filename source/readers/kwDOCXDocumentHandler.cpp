/*
 * Loads a DOCX stream in one pass. The old model is dropped, an encrypted package is turned away,
 * the zip is opened as a package, and the main document parser is initialized before the layout
 * step turns the result into pages and sections. The document properties are held in a local and
 * published last, so a load that throws leaves none to take.
 */
#include "kwDOCXDocumentHandler.h"

#include "Exceptions.h"
#include "kwCompoundFile.h"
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
  const std::int64_t start = stream.GetPosition();
  const bool compound = TkwBrevoFramework::PredictFormat(&stream) == u".doc";
  stream.SetPosition(start);
  if (!compound) return;
  bool encrypted = false;
  try {
    readers::TkwBinaryReader reader(stream);
    const readers::TkwCompoundFile file(reader);
    // An encrypted OOXML package is a compound file holding the encrypted zip.
    encrypted = file.FindStream(u"EncryptedPackage") != nullptr;
  } catch (const Exception&) {
    // a damaged compound file: the package reader says what is wrong
  }
  // LoadDocument opens the package on this same stream next, so the search above must not leave it
  // moved.
  stream.SetPosition(start);
  // Thrown outside the try block, whose handler swallows Exception, so the refusal reaches the
  // caller.
  if (encrypted) throw EDOCXExceptions(kMsgEncryptedDocument);
}

TkwDOCXDocumentHandler::TkwDOCXDocumentHandler(TkwBaseDocumentHandler* document)
    : TkwWordDocumentHandler(document) {}

TkwDOCXDocumentHandler::~TkwDOCXDocumentHandler() = default;

void TkwDOCXDocumentHandler::LoadDocument(Stream& stream) {
  FDocumentInfo.reset();
  TkwDocumentMediator& mediator = RenewModel();
  RefuseEncryptedPackage(stream);

  TkwDOCXPackage package(stream, TkwFileMode::tfOpened);
  if (package.GetDocumentPart() == nullptr) throw EDOCXExceptions(kMsgNoMainDocument);
  TkwDOCXParser parser(package, mediator);
  TkwDOCXMainDocumentParser* mainDocument = parser.GetDOCXDocumentParser();
  if (mainDocument == nullptr) throw EDOCXExceptions(kMsgMissingParser);
  mainDocument->Initialize();
  std::unique_ptr<TkwWordDocumentInfo> info = mainDocument->GetDocumentProperties();
  LayOut(parser);
  FDocumentInfo = std::move(info);
}

std::unique_ptr<TkwWordDocumentInfo> TkwDOCXDocumentHandler::TakeDocumentInfo() noexcept {
  return std::move(FDocumentInfo);
}

}  // namespace kw
