#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Strings.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDDictionary;

enum class TkwXObjectType : std::uint8_t { xtImage, xtForm, xtPostScript };

// Base of the external objects a content stream draws by name: images and forms. The kind is told by
// SubType. Wraps a stream object (or, for a malformed file, any object) that it does not own.
class TkwPDXObject : public TkwPDElement {
 public:
  TkwPDXObject(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDElement(baseObject, parentDoc, parentElement) {}

  // An image or form for xObject by its /Subtype (read from the stream's dictionary, or from xObject
  // itself when it is no stream), tagged tagName; nullptr for any other subtype or none.
  [[nodiscard]] static std::unique_ptr<TkwPDXObject> MakeXObject(TkwObject* parentDoc, TkwPDElement* resourceElement,
                                                                 TkwPDBaseObject* xObject, std::string_view tagName);

  virtual bool IsImage() const { return false; }
  virtual bool IsForm() const { return false; }
  virtual bool IsPostScript() const { return false; }

  TkwXObjectType GetSubType() const noexcept { return FSubType; }
  void SetSubType(TkwXObjectType value) noexcept { FSubType = value; }
  const AnsiString& GetTagName() const noexcept { return FTagName; }
  void SetTagName(std::string_view value) { FTagName = AnsiString(value); }
  bool IsName(std::string_view tagName) const noexcept { return FTagName == tagName; }

 private:
  TkwXObjectType FSubType = TkwXObjectType::xtImage;
  AnsiString FTagName;
};

// The dictionary of a stream object, or the object itself when it is a dictionary; else nullptr.
TkwPDDictionary* XObjectDictionary(TkwPDBaseObject* object) noexcept;

}  // namespace kw
