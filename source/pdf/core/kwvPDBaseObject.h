#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"
#include "kwvObject.h"

namespace kw {

class TkwStream;
class TkwPDBaseObject;

enum class TkwPDObjTypes : std::uint8_t {
  otBoolean, otInteger, otReal, otString, otName, otCommand, otNull, otEOF, otError, otArray, otDict,
  otIndirectRef, otStream, otNone
};

// Object number and generation of a direct object; an object is indirect exactly when its number differs.
inline constexpr std::uint32_t kPDDirectNumber = 0xFFFFFFFF;

// What containers need of the object store that owns a file's indirect objects: the object for a number.
// The store answers its own object (the caller must not free it) or nullptr when it cannot resolve the
// number. The store outlives every container that points to it.
class TkwPDParentDoc : public TkwObject {
 public:
  virtual TkwPDBaseObject* GetObject(std::uint32_t objectNumber) = 0;
};

// Root of every PDF value and lexer token. Each object knows its object and generation number
// (kPDDirectNumber for a direct object) and the written/changed flags that saving reads.
// Clone answers a new object the caller owns; Assign copies from an object of the same class and raises
// EInvalidCast for any other. Not thread-safe.
class TkwPDBaseObject : public TkwObject {
 public:
  TkwPDBaseObject() = default;
  TkwPDBaseObject(std::uint32_t objNumber, std::uint32_t genNumber) : FObjNumber(objNumber), FGenNumber(genNumber) {}

  virtual bool IsBoolean() const { return false; }
  virtual bool IsInteger() const { return false; }
  virtual bool IsReal() const { return false; }
  virtual bool IsString() const { return false; }
  virtual bool IsName() const { return false; }
  virtual bool IsNull() const { return false; }
  virtual bool IsArray() const { return false; }
  virtual bool IsDict() const { return false; }
  virtual bool IsStream() const { return false; }
  virtual bool IsIndirectRef() const { return false; }
  virtual bool IsCommand() const { return false; }
  virtual bool IsError() const { return false; }
  virtual bool IsEOF() const { return false; }
  // A name equal to name after its #xx escapes are decoded.
  virtual bool IsName(std::string_view name) const { return false; }
  virtual bool IsCommand(std::string_view command) const { return false; }
  // A dictionary whose /Type entry, as stored, is the name dictType. Non-const: a key look-up sorts.
  virtual bool IsDict(std::string_view dictType) { return false; }
  [[nodiscard]] virtual std::unique_ptr<TkwPDBaseObject> Clone() const;
  virtual void Assign(const TkwPDBaseObject& sourceObj);
  // Serialisation; xRef is the cross-reference table of the file being written. Writes nothing here.
  virtual std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef);

  bool IsNumber() const { return IsInteger() || IsReal(); }
  TkwPDObjTypes GetType() const;
  AnsiString GetTypeName() const;
  bool IsIndirect() const noexcept { return FObjNumber != kPDDirectNumber; }

  std::uint32_t GetSavedObjNumber() const noexcept { return FSavedObjectNumber; }
  void SetSavedObjNumber(std::uint32_t value) noexcept { FSavedObjectNumber = value; }
  std::uint32_t GetObjNumber() const noexcept { return FObjNumber; }
  void SetObjNumber(std::uint32_t value) noexcept { FObjNumber = value; }
  std::uint32_t GetGenNumber() const noexcept { return FGenNumber; }
  void SetGenNumber(std::uint32_t value) noexcept { FGenNumber = value; }
  bool GetIsWritten() const noexcept { return FIsWritten; }
  void SetIsWritten(bool value) noexcept { FIsWritten = value; }
  bool GetIsChanged() const noexcept { return FIsChanged; }
  void SetIsChanged(bool value) noexcept { FIsChanged = value; }

 protected:
  void CopyNumbers(const TkwPDBaseObject& source) noexcept {
    FObjNumber = source.FObjNumber;
    FGenNumber = source.FGenNumber;
  }
  // source as T, or EInvalidCast.
  template <typename T>
  static const T& SameClass(const TkwPDBaseObject& source);

 private:
  std::uint32_t FSavedObjectNumber = 0;
  std::uint32_t FObjNumber = kPDDirectNumber;
  std::uint32_t FGenNumber = kPDDirectNumber;
  bool FIsWritten = false;
  bool FIsChanged = false;
};

// Objects of one object stream.
using TkwPDBaseObjects = std::vector<std::unique_ptr<TkwPDBaseObject>>;

template <typename T>
const T& TkwPDBaseObject::SameClass(const TkwPDBaseObject& source) {
  const T* typed = dynamic_cast<const T*>(&source);
  if (typed == nullptr || typeid(*typed) != typeid(source)) throw EInvalidCast();
  return *typed;
}

}  // namespace kw
