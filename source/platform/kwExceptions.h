#pragma once

#include <cstdint>

#include "Exceptions.h"

namespace kw {

// Document-level exception family: what document types, the viewer and the utilities raise.
class ExkwException : public Exception {
 public:
  using Exception::Exception;
};

inline constexpr const char* kMsgFileNotFound = "File Not Found";
inline constexpr const char* kMsgFileOpenError = "File Open error";
inline constexpr const char* kMsgFileCreateError = "File Create error";
inline constexpr const char* kMsgPasswordRequired = "Encrypted PDF: Password required for loading";
inline constexpr const char* kMsgUnsupportedEncryption =
    "Encrypted PDF: the file uses an encryption this version does not open (AES-256, revisions 5 and 6)";
inline constexpr const char* kMsgUnsupportedSecurityHandler =
    "Encrypted PDF: the file uses a security handler this version does not open";
inline constexpr const char* kMsgBadPDFPage = "Bad Page object";
inline constexpr const char* kMsgBadPDFAnnotation = "Bad Annotation object";
inline constexpr const char* kMsgBadPDFAction = "Bad Action object";
inline constexpr const char* kMsgInvalidPageRange = "Invalid page range";
inline constexpr const char* kMsgInvalidBuffer = "Invalid Buffer";
inline constexpr const char* kMsgInvalidStream = "Invalid Stream";
inline constexpr const char* kMsgOutofMemory = "Out of Memory";
inline constexpr const char* kMsgCompressionError = "Compression error";
inline constexpr const char* kMsgInvalidFileID = "Invalid File ID in Trailer";
inline constexpr const char* kMsgInvalidKeyLen = "RC4: Invalid key length";
inline constexpr const char* kMsgNoPageToWrite = "The document has no page to write";
inline constexpr const char* kMsgNoTextToConvert = "The document has no text to convert";

KW_DECLARE_EXCEPTION(ExFileNotFound, ExkwException, kMsgFileNotFound);
KW_DECLARE_EXCEPTION(ExFileOpenError, ExkwException, kMsgFileOpenError);
KW_DECLARE_EXCEPTION(ExFileCreateError, ExkwException, kMsgFileCreateError);
KW_DECLARE_EXCEPTION(ExPasswordRequired, ExkwException, kMsgPasswordRequired);
// An encrypted PDF that no password opens here; distinct from ExPasswordRequired, so nobody asks again.
KW_DECLARE_EXCEPTION(ExUnsupportedEncryption, ExkwException, kMsgUnsupportedEncryption);
KW_DECLARE_EXCEPTION(ExBadPDFPage, ExkwException, kMsgBadPDFPage);
KW_DECLARE_EXCEPTION(ExBadPDFAnnotation, ExkwException, kMsgBadPDFAnnotation);
KW_DECLARE_EXCEPTION(ExBadPDFAction, ExkwException, kMsgBadPDFAction);
KW_DECLARE_EXCEPTION(ExInvalidPageError, ExkwException, kMsgInvalidPageRange);
KW_DECLARE_EXCEPTION(ExInvalidStream, ExkwException, kMsgInvalidStream);
KW_DECLARE_EXCEPTION(ExOutofMemory, ExkwException, kMsgOutofMemory);
KW_DECLARE_EXCEPTION(ExCompressionError, ExkwException, kMsgCompressionError);
KW_DECLARE_EXCEPTION(ExInvalidFileID, ExkwException, kMsgInvalidFileID);
KW_DECLARE_EXCEPTION(ExInvalidKeyLen, ExkwException, kMsgInvalidKeyLen);
// Save of a document that holds no page (nothing loaded, or only pages of a source that had none).
KW_DECLARE_EXCEPTION(ExNoPageToWrite, ExkwException, kMsgNoPageToWrite);
// Conversion to text of a document whose pages hold no text items (pictures, metafiles).
KW_DECLARE_EXCEPTION(ExNoTextToConvert, ExkwException, kMsgNoTextToConvert);

// Load errors of the word-processing readers: files they cannot show, refused with one of these messages.
class EDOCXExceptions : public ExkwException {
 public:
  using ExkwException::ExkwException;
};

inline constexpr const char* kMsgUnsupportedWordVersion = "unsupported Word version";
inline constexpr const char* kMsgEncryptedDocument = "encrypted document";
inline constexpr const char* kMsgNotAWordDocument = "not a Word document";

// Reading outside a buffer; carries the position where the read was attempted.
class ExInvalidBuffer : public ExkwException {
 public:
  explicit ExInvalidBuffer(std::uint64_t offset = 0) : ExkwException(kMsgInvalidBuffer), FOffset(offset) {}
  ExInvalidBuffer(const char* message, std::uint64_t offset) : ExkwException(message), FOffset(offset) {}
  std::uint64_t GetOffset() const noexcept { return FOffset; }

 private:
  std::uint64_t FOffset;
};

}  // namespace kw
