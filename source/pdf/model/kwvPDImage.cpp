/*
 * Reads an image's entries from its stream dictionary through Entry and keeps found numbers and
 * objects in fields, so that later calls skip the dictionary. GetColorMap builds on
 * GetBitsPerComponent, which may fall back on GetImageMask, and on GetColorSpace. Masks are
 * further images made on demand: GetSoftMask gives its child a data stream, and the caller then
 * pulls alpha samples from that child with GetAlphaComp.
 */
#include "kwvPDImage.h"

#include <exception>

#include "kwvMemoryStream.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDFunction.h"
#include "kwvPDImageColorMap.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

TkwStream* DataOf(TkwPDBaseObject* object) noexcept {
  return object != nullptr && object->IsStream() ? static_cast<TkwPDStream*>(object)->GetStream() : nullptr;
}

}  // namespace

TkwPDImage::TkwPDImage(TkwObject* parentDoc, TkwPDBaseObject* baseObject, TkwPDElement* resource)
    : TkwPDXObject(parentDoc, resource, baseObject) {
  SetSubType(TkwXObjectType::xtImage);
}

// Defined here because the header only declares the colour space and colour map classes, and
// unique_ptr needs the complete types to delete them.
TkwPDImage::~TkwPDImage() = default;

TkwPDBaseObject* TkwPDImage::Entry(std::string_view key, std::string_view abbreviation) const {
  TkwPDBaseObject* base = GetBaseObject();
  if (base == nullptr || !base->IsStream()) return nullptr;
  TkwPDDictionary* dict = XObjectDictionary(base);
  if (dict == nullptr) return nullptr;
  if (TkwPDBaseObject* value = dict->LookUp(key)) return value;
  return dict->LookUp(abbreviation);
}

// Any stored value but -1 counts as read, so a width given to SetWidth wins over the dictionary.
// The fallback results are not stored: a missing entry is looked up again each time.
int TkwPDImage::GetWidth() {
  if (FWidth != -1) return FWidth;
  if (GetBaseObject() == nullptr || !GetBaseObject()->IsStream()) return -1;
  TkwPDBaseObject* value = Entry("Width", "W");
  if (value == nullptr || !value->IsInteger()) return 0;
  FWidth = static_cast<TkwPDInteger*>(value)->GetValue();
  return FWidth;
}

int TkwPDImage::GetHeight() {
  if (FHeight != -1) return FHeight;
  TkwPDBaseObject* value = Entry("Height", "H");
  if (value == nullptr || !value->IsInteger()) return -1;
  FHeight = static_cast<TkwPDInteger*>(value)->GetValue();
  return FHeight;
}

int TkwPDImage::GetBitsPerComponent() {
  if (FBitsPerComponent != -1) return FBitsPerComponent;
  TkwPDBaseObject* value = Entry("BitsPerComponent", "BPC");
  // An explicit entry wins even for an image mask; the mask flag is asked only when no integer is
  // found, and the 1 or -1 is not cached.
  if (value == nullptr || !value->IsInteger()) return GetImageMask() ? 1 : -1;
  FBitsPerComponent = static_cast<TkwPDInteger*>(value)->GetValue();
  return FBitsPerComponent;
}

bool TkwPDImage::GetImageMask() {
  // FImageMask has three states: -1 for unread, then 0 or 1. A missing or false entry is therefore
  // remembered as well and looked up once.
  if (FImageMask == -1) {
    TkwPDBaseObject* value = Entry("ImageMask", "IM");
    FHasImageMask = value != nullptr && value->IsBoolean() && static_cast<TkwPDBoolean*>(value)->GetValue();
    FImageMask = FHasImageMask ? 1 : 0;
  }
  return FHasImageMask;
}

const TkwPDColorSpace* TkwPDImage::GetColorSpace() {
  if (FColorSpace != nullptr) return FColorSpace.get();
  TkwPDBaseObject* value = Entry("ColorSpace", "CS");
  if (value == nullptr) return nullptr;
  FColorSpace = TkwPDColorSpace::MakeColorSpace(value, "");
  if (FColorSpace != nullptr || !value->IsName()) return FColorSpace.get();
  TkwPDResource* resources = dynamic_cast<TkwPDResource*>(GetParentElement());
  if (resources == nullptr)
    if (auto* page = dynamic_cast<TkwPDPage*>(GetParentElement())) resources = page->GetResource();
  if (resources == nullptr) return nullptr;
  // A space found in the resources is not stored in FColorSpace, which owns its object, so this
  // lookup is repeated at each call.
  return resources->LookUpColorSpace(static_cast<TkwPDName*>(value)->GetValue()).get();
}

// The map is built once from the values of that moment. SetBitsPerComponent has no effect on it
// after the first call, so set the depth before.
TkwPDImageColorMap* TkwPDImage::GetColorMap() {
  if (FColorMap == nullptr)
    FColorMap = std::make_unique<TkwPDImageColorMap>(GetBitsPerComponent(), Entry("Decode", "D"), GetColorSpace());
  return FColorMap.get();
}

TkwStream* TkwPDImage::GetImageStream() const { return DataOf(GetBaseObject()); }

TkwStreamType TkwPDImage::GetImageType() {
  TkwStream* data = GetImageStream();
  return data != nullptr ? data->GetType() : TkwStreamType::stWeird;
}

// FMaskRead also records a mask that is absent or an array, where FMask stays null. The colour-key
// flag and ranges are filled in here, so GetHasColorKeyMask answers false until this has run.
TkwPDImage* TkwPDImage::GetMask() {
  if (FMask != nullptr || FMaskRead) return FMask.get();
  FMaskRead = true;
  TkwPDBaseObject* mask = Entry("Mask", "Mask");
  if (mask == nullptr) return nullptr;
  if (mask->IsStream()) {
    FMask = std::make_unique<TkwPDImage>(GetParentDoc(), mask, GetParentElement());
    // The state pointer is copied once; a later SetState on this image does not reach the mask.
    FMask->SetState(FState);
    FMask->FMaskStream.reset(new TkwMemoryStream(std::make_unique<MemoryStream>(), 0, 0, false));
  } else if (mask->IsArray()) {
    auto* ranges = static_cast<TkwPDArray*>(mask);
    FHasColorKeyMask = true;
    // The numbers come in pairs of minimum and maximum, for at most four components. With [10 20
    // 30 40 50], MinRange starts 10, 30 and MaxRange 20, 40; the unpaired 50 is dropped and the
    // other slots stay 0.
    for (int i = 0; i < 4 && 2 * i + 1 < ranges->GetLength(); ++i) {
      FColorKeyRange.MinRange[static_cast<std::size_t>(i)] = PDNumberValue(ranges->Get(2 * i));
      FColorKeyRange.MaxRange[static_cast<std::size_t>(i)] = PDNumberValue(ranges->Get(2 * i + 1));
    }
  }
  return FMask.get();
}

// Only an image made by GetMask holds this stream, so ask the mask and not its parent. Each call
// rewinds it, which also moves it for anyone still reading.
TkwStream* TkwPDImage::GetMaskImage() {
  if (FMaskStream.get() != nullptr) FMaskStream->SetPosition(0, SeekOrigin::Begin);
  return FMaskStream.get();
}

TkwPDImage* TkwPDImage::GetSoftMask() {
  if (FSoftMask != nullptr) return FSoftMask.get();
  TkwPDBaseObject* softMask = Entry("SMask", "SMask");
  if (softMask == nullptr || !softMask->IsStream()) return nullptr;
  FSoftMask = std::make_unique<TkwPDImage>(GetParentDoc(), softMask, GetParentElement());
  // This is the data stream of the mask's own stream object, so reading samples through the
  // child's GetImageStream also moves the position of GetAlphaComp.
  FSoftMask->FSoftMaskStream = DataOf(softMask);
  try {
    // The rewind happens only when the child is made. Later calls of GetSoftMask return it with
    // the position where the last GetAlphaComp left it.
    if (FSoftMask->FSoftMaskStream != nullptr) FSoftMask->FSoftMaskStream->Reset();
  } catch (const std::exception&) {
    // A decoder that cannot restart serves what is left.
  }
  return FSoftMask.get();
}

int TkwPDImage::GetAlphaComp() { return FSoftMaskStream != nullptr ? FSoftMaskStream->GetChar() : -1; }

}  // namespace kw
