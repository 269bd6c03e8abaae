#include "kwvDOCDocument.h"

#include "Streams.h"
#include "kwDOCDocumentHandler.h"
#include "kwExceptions.h"
#include "kwvDocumentFramework.h"

namespace kw {

TkwDOCDocumentHandler* TkwvDOCDocument::GetDOCHandler() const noexcept {
  return static_cast<TkwDOCDocumentHandler*>(GetHandler());
}

void TkwvDOCDocument::LoadFromFile(const UnicodeString& fileName, const UnicodeString& /*password*/) {
  {
    std::unique_ptr<FileStream> file;
    try {
      file = std::make_unique<FileStream>(UnicodeToUTF8(fileName), FileMode::OpenRead);
    } catch (const Exception&) {
      return;
    }
    if (TkwBrevoFramework::PredictFormat(file.get()) != u".doc") return;
  }
  FFileName = fileName;
  Load(std::make_unique<TkwDOCDocumentHandler>(this), nullptr, fileName);
}

void TkwvDOCDocument::LoadFromStream(Stream* stream, const UnicodeString& /*password*/, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  SetSourceStream(stream, freeStream);
  const std::int64_t start = stream->GetPosition();
  const bool compound = TkwBrevoFramework::PredictFormat(stream) == u".doc";
  stream->SetPosition(start);
  if (compound) Load(std::make_unique<TkwDOCDocumentHandler>(this), stream, UnicodeString());
}

}  // namespace kw
