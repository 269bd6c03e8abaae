#pragma once

#include <memory>
#include <string_view>

#include "Strings.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDDictionary;
class TkwPDRect;
class TkwPDResource;
class TkwPDXObject;

// The normal appearance of one annotation: the form XObject of /AP /N, chosen by the appearance state
// (the one given, else /AS, else "Off") when /N holds states. Wraps the annotation's dictionary (not
// owned); owns the rectangle and the XObject it made, each made once. Fonts a form's resources lack are
// looked up in the form's default resources (the AcroForm's /DR). Raises nothing. Not thread-safe.
class TkwPDAppearanceStream : public TkwPDElement {
 public:
  // value: the appearance state to use; empty lets /AS decide.
  TkwPDAppearanceStream(TkwObject* parentDoc, TkwPDBaseObject* annotBaseObject, std::string_view value);
  ~TkwPDAppearanceStream() override;

  // The annotation's /Rect, linked to its array; nullptr when /Rect is no array.
  TkwPDRect* GetDestRect();
  // A form (a stream without /Subtype counts as one) or whatever XObject /Subtype names; nullptr when
  // there is no appearance.
  TkwPDXObject* GetFormXObject();
  const AnsiString& GetValue() const noexcept { return FValue; }

 private:
  TkwPDDictionary* GetDictionary() const noexcept;

  std::unique_ptr<TkwPDRect> FDestRect;
  // Before FXObject, which refers to it.
  std::unique_ptr<TkwPDResource> FFormResources;
  std::unique_ptr<TkwPDXObject> FXObject;
  AnsiString FValue;
  bool FXObjectRead = false;
};

}  // namespace kw
