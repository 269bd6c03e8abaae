#include "kwWordDOMDocument.h"

namespace kw {

// TkwWordDocumentInfo

void TkwWordDocumentInfo::Assign(const TkwWordDocumentInfo& source, TkwWordDocumentInfo& dest) {
  if (&source == &dest) return;
  TkwDocumentInfo::Assign(source, dest);
  dest.SetLanguage(source.FLanguage);
  dest.SetVersion(source.FVersion);
  dest.SetModified(source.FModified);
  dest.SetRevision(source.FRevision);
  dest.SetCreated(source.FCreated);
  dest.SetContentStatus(source.FContentStatus);
  dest.SetLastPrinted(source.FLastPrinted);
  dest.SetIdentifier(source.FIdentifier);
  dest.SetCategory(source.FCategory);
  dest.SetLastModifiedBy(source.FLastModifiedBy);
}

std::unique_ptr<TkwWordDocumentInfo> TkwWordDocumentInfo::Clone() const {
  auto copy = std::make_unique<TkwWordDocumentInfo>();
  Assign(*this, *copy);
  return copy;
}

// TkwRTFDOMObject

TkwRTFDOMObject::TkwRTFDOMObject()
    : FRTFColorTable(std::make_unique<TkwColorTable>()), FRTFFontTable(std::make_unique<TkwFontTable>()) {}

TkwRTFDOMObject::~TkwRTFDOMObject() = default;

}  // namespace kw
