#pragma once

#include "Exceptions.h"

namespace kw {

// Root of the PDF object layer's exception family.
class EPDFKiln : public Exception {
 public:
  using Exception::Exception;
};

// The PDF object layer's kinds. Several share their names with the document-level family (kwExceptions.h),
// so they live in their own namespace: kiln::ExInvalidStream is the object layer's, ExInvalidStream the
// document level's.
namespace kiln {

inline constexpr const char* kMsgInvalidFileName = "Invalid file name";
inline constexpr const char* kMsgFileCreateError = "File create error: ";
inline constexpr const char* kMsgInvalidStream = "Invalid Stream";
inline constexpr const char* kMsgFileOpenError = "File Open error";
inline constexpr const char* kMsgFileNotFound = "File Not Found";
inline constexpr const char* kMsgInvalidObject = "Invalid Object";
inline constexpr const char* kMsgInvalidPassword = "Invalid password";
inline constexpr const char* kMsgStartXrefNotFound = "startxref not found";
inline constexpr const char* kMsgBadRootObj = "Catalog not found";
inline constexpr const char* kMsgNoPageTreeObj = "No Page Entry in Catalog";
inline constexpr const char* kMsgInvalidPDFFile = "Invalid PDF Document";
inline constexpr const char* kMsgImproperCrossRefTableOrStream = "Improper Cross reference Table or Stream";
inline constexpr const char* kMsgUnsupportedEncryption = "Unsupported encryption: AES-256 (revisions 5 and 6)";
inline constexpr const char* kMsgUnsupportedSecurityHandler = "Unsupported encryption: not the standard security handler";

KW_DECLARE_EXCEPTION(ExInvalidFileName, EPDFKiln, kMsgInvalidFileName);
KW_DECLARE_EXCEPTION(ExInvalidStream, EPDFKiln, kMsgInvalidStream);
KW_DECLARE_EXCEPTION(ExFileOpenError, EPDFKiln, kMsgFileOpenError);
KW_DECLARE_EXCEPTION(ExFileNotFound, EPDFKiln, kMsgFileNotFound);
KW_DECLARE_EXCEPTION(ExInvalidObject, EPDFKiln, kMsgInvalidObject);
KW_DECLARE_EXCEPTION(ExInvalidPassword, EPDFKiln, kMsgInvalidPassword);
KW_DECLARE_EXCEPTION(ExStartXrefNotFound, EPDFKiln, kMsgStartXrefNotFound);
KW_DECLARE_EXCEPTION(ExBadRootObj, EPDFKiln, kMsgBadRootObj);
KW_DECLARE_EXCEPTION(ExNoPageTreeObj, EPDFKiln, kMsgNoPageTreeObj);
KW_DECLARE_EXCEPTION(ExInvalidPDFFile, EPDFKiln, kMsgInvalidPDFFile);
KW_DECLARE_EXCEPTION(ExImproperCrossRefTableOrStream, EPDFKiln, kMsgImproperCrossRefTableOrStream);
// An Encrypt dictionary no password opens here: the standard handler's AES-256 revisions, or another
// security handler.
class ExUnsupportedEncryption : public EPDFKiln {
 public:
  explicit ExUnsupportedEncryption(bool otherHandler = false)
      : EPDFKiln(otherHandler ? kMsgUnsupportedSecurityHandler : kMsgUnsupportedEncryption),
        FOtherHandler(otherHandler) {}
  bool GetIsOtherHandler() const noexcept { return FOtherHandler; }

 private:
  bool FOtherHandler;
};

// "File create error: " followed by the system's reason.
class ExFileCreateError : public EPDFKiln {
 public:
  explicit ExFileCreateError(const std::string& reason) : EPDFKiln(kMsgFileCreateError + reason) {}
};

}  // namespace kiln
}  // namespace kw
