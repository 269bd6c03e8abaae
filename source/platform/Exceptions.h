#pragma once

#include <stdexcept>
#include <string>

namespace kw {

// Root of every exception the library raises. Messages are fixed literals; variable facts travel in fields.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const char* message) : std::runtime_error(message) {}
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr const char* kMsgAbstractError = "Abstract Error";
inline constexpr const char* kMsgInvalidCast = "Invalid class typecast";
inline constexpr const char* kMsgArgumentOutOfRange = "Argument out of range";
inline constexpr const char* kMsgConvertError = "Invalid number";
inline constexpr const char* kMsgStreamRead = "Stream read error";
inline constexpr const char* kMsgStreamWrite = "Stream write error";
inline constexpr const char* kMsgStreamSeek = "Invalid stream position";
inline constexpr const char* kMsgFileOpen = "Cannot open file";
inline constexpr const char* kMsgFileCreate = "Cannot create file";

// Declares an exception kind with a default message; the kind can also be raised with another text.
#define KW_DECLARE_EXCEPTION(Name, Base, DefaultMessage)              \
  class Name : public Base {                                          \
   public:                                                            \
    Name() : Base(DefaultMessage) {}                                  \
    explicit Name(const char* message) : Base(message) {}             \
    explicit Name(const std::string& message) : Base(message) {}      \
  }

// Calling an operation that the object's class does not implement.
KW_DECLARE_EXCEPTION(EAbstractError, Exception, kMsgAbstractError);
// An object of the wrong class where a particular class is required.
KW_DECLARE_EXCEPTION(EInvalidCast, Exception, kMsgInvalidCast);
// An index outside a list.
KW_DECLARE_EXCEPTION(EArgumentOutOfRangeException, Exception, kMsgArgumentOutOfRange);
// Text that is not a number where a number is required.
KW_DECLARE_EXCEPTION(EConvertError, Exception, kMsgConvertError);

// Stream failures of the platform streams.
KW_DECLARE_EXCEPTION(EStreamError, Exception, kMsgStreamRead);
KW_DECLARE_EXCEPTION(EReadError, EStreamError, kMsgStreamRead);
KW_DECLARE_EXCEPTION(EWriteError, EStreamError, kMsgStreamWrite);

// A file that cannot be opened or created; the name and the system's reason are kept in fields.
class EFileError : public EStreamError {
 public:
  EFileError(const char* message, std::string fileName, std::string reason)
      : EStreamError(message), FFileName(std::move(fileName)), FReason(std::move(reason)) {}
  const std::string& GetFileName() const noexcept { return FFileName; }
  const std::string& GetReason() const noexcept { return FReason; }

 private:
  std::string FFileName;
  std::string FReason;
};

class EFOpenError : public EFileError {
 public:
  EFOpenError(std::string fileName, std::string reason)
      : EFileError(kMsgFileOpen, std::move(fileName), std::move(reason)) {}
};

class EFCreateError : public EFileError {
 public:
  EFCreateError(std::string fileName, std::string reason)
      : EFileError(kMsgFileCreate, std::move(fileName), std::move(reason)) {}
};

}  // namespace kw
