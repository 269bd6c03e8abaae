#include "kwvDOCDocument.h"

#include <array>
#include <cstdint>
#include <span>

#include "Streams.h"
#include "kwDOCDocumentHandler.h"
#include "kwDOCHelper.h"
#include "kwExceptions.h"
#include "kwvDocumentFramework.h"

namespace kw {

namespace {

// Answers whether the stream holds a compound file; raises EDOCXExceptions for a file of a Word version
// before Word 6, which is no compound file but is a Word document all the same.
bool IsCompoundFile(Stream& stream) {
  const std::int64_t start = stream.GetPosition();
  const bool compound = TkwBrevoFramework::PredictFormat(&stream) == u".doc";
  std::array<std::uint8_t, 6> head{};
  stream.SetPosition(0);  // where the prediction reads too
  const std::size_t read = compound ? 0 : stream.Read(head.data(), head.size());
  stream.SetPosition(start);
  if (readers::IsEarlyWordFile(std::span(head.data(), read))) throw EDOCXExceptions(kMsgUnsupportedWordVersion);
  return compound;
}

}  // namespace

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
    if (!IsCompoundFile(*file)) return;
  }
  FFileName = fileName;
  Load(std::make_unique<TkwDOCDocumentHandler>(this), nullptr, fileName);
}

void TkwvDOCDocument::LoadFromStream(Stream* stream, const UnicodeString& /*password*/, bool freeStream) {
  if (stream == nullptr) throw ExInvalidStream();
  SetSourceStream(stream, freeStream);
  if (IsCompoundFile(*stream)) Load(std::make_unique<TkwDOCDocumentHandler>(this), stream, UnicodeString());
}

}  // namespace kw
