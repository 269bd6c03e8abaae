#include "kwvPDPage.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "kwUtils.h"
#include "kwvPDArray.h"
#include "kwvPDColorSpace.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDDictionary.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFormField.h"
#include "kwvPDFont.h"
#include "kwvPDGState.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInheritedProperty.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"
#include "kwvPDXObject.h"

namespace kw {

TkwPDPage::TkwPDPage(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDPage::~TkwPDPage() { FreeResources(); }

void TkwPDPage::FreeResources() {
  FContents.reset();
  FResource.reset();
  FMediaBox.reset();
  FCropBox.reset();
  FBleedBox.reset();
  FTrimBox.reset();
  FLetterBox.reset();
  FClippedCropBox.reset();
  FInheritedProp.reset();
}

void TkwPDPage::ReleaseParsedContent() noexcept {
  FContents.reset();
  FResource.reset();
}

void TkwPDPage::SetInheritedProp(std::shared_ptr<TkwPDInheritedProperty> value) { FInheritedProp = std::move(value); }

TkwPDDictionary* TkwPDPage::GetDictionary() const noexcept { return dynamic_cast<TkwPDDictionary*>(GetBaseObject()); }

// The page's own box entry as a cached rectangle linked to its array; present tells whether the page has
// a usable entry. An entry that is no array (a damaged /CropBox /None) counts as absent, so the page falls back
// to the inherited box instead of failing the whole document.
TkwPDRect* TkwPDPage::OwnBox(const char* key, std::unique_ptr<TkwPDRect>& cache, bool& present) {
  present = true;
  if (cache != nullptr) return cache.get();
  TkwPDDictionary* dict = GetDictionary();
  auto* array = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp(key)) : nullptr;
  if (array == nullptr) {
    present = false;
    return nullptr;
  }
  cache = std::make_unique<TkwPDRect>(array);
  return cache.get();
}

TkwPDRect* TkwPDPage::StoredMediabox() {
  bool present = false;
  TkwPDRect* own = OwnBox("MediaBox", FMediaBox, present);
  if (present) return own;
  if (FInheritedProp == nullptr) return nullptr;
  FIsInheritedMediaBox = true;
  return FInheritedProp->GetMediaBox();
}

TkwPDRect* TkwPDPage::StoredCropbox() {
  bool present = false;
  TkwPDRect* own = OwnBox("CropBox", FCropBox, present);
  if (present) return own;
  if (FInheritedProp == nullptr) return nullptr;
  FIsInheritedCropBox = true;
  return FInheritedProp->GetCropBox();
}

namespace {

// Sides past the largest integer of the format are no page's: a writer's overflow or damage.
constexpr double kMaxBoxSide = 2147483647.0;

struct TkwBoxSides {
  double Left, Bottom, Right, Top;
  // Also false for sides that are not numbers.
  bool HasArea() const noexcept { return Right - Left > 0 && Top - Bottom > 0; }
  bool IsValid() const noexcept {
    return HasArea() && Left >= -kMaxBoxSide && Bottom >= -kMaxBoxSide && Right <= kMaxBoxSide && Top <= kMaxBoxSide;
  }
};

TkwBoxSides Normalised(const TkwPDRect& box) {
  return {std::min(box.GetLeft(), box.GetRight()), std::min(box.GetTop(), box.GetBottom()),
          std::max(box.GetLeft(), box.GetRight()), std::max(box.GetTop(), box.GetBottom())};
}

}  // namespace

TkwPDRect* TkwPDPage::GetMediabox() {
  TkwPDRect* media = StoredMediabox();
  if (media != nullptr && Normalised(*media).IsValid()) return media;
  if (FLetterBox == nullptr) FLetterBox = std::make_unique<TkwPDRect>(0, 0, 612, 792);
  return FLetterBox.get();
}

TkwPDRect* TkwPDPage::GetCropbox() {
  TkwPDRect* crop = StoredCropbox();
  if (crop == nullptr) return nullptr;
  TkwPDRect* media = GetMediabox();
  if (crop == media) return crop;
  const TkwBoxSides c = Normalised(*crop), m = Normalised(*media);
  const TkwBoxSides within{std::max(c.Left, m.Left), std::max(c.Bottom, m.Bottom), std::min(c.Right, m.Right),
                           std::min(c.Top, m.Top)};
  if (!within.HasArea()) return media;
  if (within.Left == c.Left && within.Bottom == c.Bottom && within.Right == c.Right && within.Top == c.Top)
    return crop;
  if (FClippedCropBox == nullptr) FClippedCropBox = std::make_unique<TkwPDRect>();
  FClippedCropBox->SetValues(within.Left, within.Bottom, within.Right, within.Top);
  return FClippedCropBox.get();
}

TkwPDRect* TkwPDPage::GetBleedbox() {
  bool present = false;
  TkwPDRect* own = OwnBox("BleedBox", FBleedBox, present);
  if (present) return own;
  FBleedBox = std::make_unique<TkwPDRect>();
  return FBleedBox.get();
}

TkwPDRect* TkwPDPage::GetTrimBox() {
  bool present = false;
  TkwPDRect* own = OwnBox("TrimBox", FTrimBox, present);
  if (present) return own;
  FTrimBox = std::make_unique<TkwPDRect>();
  return FTrimBox.get();
}

int TkwPDPage::GetRotate() {
  if (FRotate != nullptr) return FRotate->GetValue();
  TkwPDDictionary* dict = GetDictionary();
  if (TkwPDBaseObject* value = dict != nullptr ? dict->LookUp("Rotate") : nullptr) {
    FRotate = dynamic_cast<TkwPDInteger*>(value);
    return FRotate != nullptr ? FRotate->GetValue() : 0;
  }
  return FInheritedProp != nullptr ? FInheritedProp->GetRotate() : 0;
}

bool TkwPDPage::GetVisibleBox(TkwPDRect& box) {
  const TkwPDRect* crop = GetCropbox();
  const TkwBoxSides sides = Normalised(crop != nullptr ? *crop : *GetMediabox());
  box.SetValues(sides.Left, sides.Bottom, sides.Right, sides.Top);
  return true;
}

TkwPageSize TkwPDPage::GetPageSize() {
  TkwPDRect box;
  if (!GetVisibleBox(box)) return {};
  const auto* doc = static_cast<const TkwPDFDocumentHandler*>(GetParentDoc());
  const TkwMeasurementUnit unit = doc != nullptr ? doc->GetMeasurementUnit() : TkwMeasurementUnit::muPixels;
  TkwPageSize size;
  size.Width = PointsToUnit(unit, std::fabs(box.GetRight() - box.GetLeft()));
  size.Height = PointsToUnit(unit, std::fabs(box.GetBottom() - box.GetTop()));
  return size;
}

TkwPDResource* TkwPDPage::GetResource() {
  if (FResource != nullptr) return FResource.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* own = dict != nullptr ? dict->LookUp("Resources") : nullptr;
  if (own != nullptr && !own->IsNull()) {
    FResource = std::make_unique<TkwPDResource>(GetParentDoc(), this, own);
    return FResource.get();
  }
  return FInheritedProp != nullptr ? FInheritedProp->GetResources() : nullptr;
}

TkwPDContents* TkwPDPage::GetContents() {
  if (FContents != nullptr) return FContents.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* contents = dict != nullptr ? dict->LookUp("Contents") : nullptr;
  if (contents == nullptr) return nullptr;
  FContents = std::make_unique<TkwPDContents>(GetParentDoc(), this, contents);
  return FContents.get();
}

// The page's resources, own or inherited; a page with neither gets a new indirect dictionary.
TkwPDResource* TkwPDPage::ResourceForAdding() {
  if (TkwPDResource* resource = GetResource()) return resource;
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  TkwPDDictionary* dict = GetDictionary();
  if (doc == nullptr || doc->GetBaseDoc() == nullptr || dict == nullptr) return nullptr;
  const std::uint32_t number = doc->NewObjectNumber();
  auto created = std::make_unique<TkwPDDictionary>(number, 0, doc->GetBaseDoc());
  FResource = std::make_unique<TkwPDResource>(doc, this, created.get());
  doc->GetBaseDoc()->AddToCollection(std::move(created));
  ReplaceEntry(*dict, "Resources", std::make_unique<TkwPDIndirectRef>(number, 0));
  return FResource.get();
}

void TkwPDPage::AddResource(TkwPDResourceType resType, const AnsiString& resName, TkwPDBaseObject* resObject) {
  const char* key = nullptr;
  switch (resType) {
    case TkwPDResourceType::resExtGState: key = "ExtGState"; break;
    case TkwPDResourceType::resColorSpace: key = "ColorSpace"; break;
    case TkwPDResourceType::resXObject: key = "XObject"; break;
    case TkwPDResourceType::resFont: key = "Font"; break;
    default: return;
  }
  // A direct object cannot be referred to from the resources.
  if (resObject == nullptr || !resObject->IsIndirect() || resName.empty()) return;
  TkwPDResource* resource = ResourceForAdding();
  TkwPDDictionary* resDict = resource != nullptr ? resource->GetDictionary() : nullptr;
  if (resDict == nullptr) return;
  auto* subDict = dynamic_cast<TkwPDDictionary*>(resDict->LookUp(key));
  if (subDict == nullptr) {
    auto created = std::make_unique<TkwPDDictionary>(resDict->GetParentDoc());
    subDict = created.get();
    ReplaceEntry(*resDict, key, std::move(created));
  }
  // The look-up makes the category's list from the entries already there before the new object joins it,
  // so that none of them is lost to later look-ups.
  TkwObject* doc = GetParentDoc();
  switch (resType) {
    case TkwPDResourceType::resExtGState:
      resource->LookUpGState(resName);
      resource->AddExtGState(std::make_unique<TkwPDGState>(doc, resource, resObject, resName));
      break;
    case TkwPDResourceType::resColorSpace:
      resource->LookUpColorSpace(resName);
      resource->AddColorSpace(TkwPDColorSpace::MakeColorSpace(resObject, resName));
      break;
    case TkwPDResourceType::resXObject:
      resource->LookUpXObject(resName);
      resource->AddXObject(TkwPDXObject::MakeXObject(doc, resource, resObject, resName));
      break;
    default:
      resource->LookUpFont(resName);
      resource->AddFont(TkwPDFont::MakeFont(doc, resource, resName, resObject));
      break;
  }
  ReplaceEntry(*subDict, resName, std::make_unique<TkwPDIndirectRef>(resObject->GetObjNumber(), resObject->GetGenNumber()));
}

TkwPDContentStream* TkwPDPage::AddNewContentStream(const AnsiString& text) {
  auto* doc = static_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  TkwPDDictionary* dict = GetDictionary();
  if (doc == nullptr || doc->GetBaseDoc() == nullptr || dict == nullptr) return nullptr;
  // Without a usable /Contents there is nothing to append to: the page gets an array for the new stream.
  TkwPDBaseObject* contents = dict->LookUp("Contents");
  if (contents == nullptr || !(contents->IsStream() || contents->IsArray())) {
    ReplaceEntry(*dict, "Contents", std::make_unique<TkwPDArray>(doc->GetBaseDoc()));
    FContents.reset();
  }
  TkwPDBaseDoc* store = doc->GetBaseDoc();
  const AnsiString data = text + "\r\n";
  auto streamDict = std::make_unique<TkwPDDictionary>(store);
  streamDict->Add("Length", std::make_unique<TkwPDInteger>(static_cast<int>(data.size())));
  const std::uint32_t number = doc->NewObjectNumber();
  auto stream = std::make_unique<TkwPDStream>(MakeMemoryStreamData(data), std::move(streamDict), number, 0);
  stream->SetIsChanged(true);
  auto wrapper = std::make_unique<TkwPDContentStream>(doc, this, stream.get());
  wrapper->SetIsWritable(true);
  store->AddToCollection(std::move(stream));
  return GetContents()->AddStream(std::move(wrapper), false, -1);
}

std::vector<TkwPDAnnotPtr>* TkwPDPage::GetAnnots() {
  if (FAnnotList != nullptr) return FAnnotList.get();
  TkwPDDictionary* dict = GetDictionary();
  TkwPDBaseObject* annots = dict != nullptr ? dict->LookUp("Annots") : nullptr;
  if (annots == nullptr) return nullptr;
  FAnnotList = std::make_unique<std::vector<TkwPDAnnotPtr>>();
  auto* array = dynamic_cast<TkwPDArray*>(annots);
  if (array == nullptr) return FAnnotList.get();
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  // Only indirect dictionaries can be listed twice; direct ones all have the same (no) number.
  std::unordered_set<std::uint32_t> listed;
  for (int i = 0; i < array->GetLength(); ++i) {
    TkwPDAnnotPtr annot = TkwPDAnnot::MakeAnnot(doc, this, array->Get(i));
    if (annot == nullptr) continue;
    const TkwPDBaseObject* object = annot->GetBaseObject();
    if (object->IsIndirect() && !listed.insert(object->GetObjNumber()).second) continue;
    FAnnotList->push_back(std::move(annot));
  }
  return FAnnotList.get();
}

TkwPDFormField* TkwPDPage::GetFormField(int index) {
  std::vector<TkwPDAnnotPtr>* annots = GetAnnots();
  if (annots == nullptr || index < 1) return nullptr;
  for (const TkwPDAnnotPtr& annot : *annots)
    if (auto* field = dynamic_cast<TkwPDFormField*>(annot.get()); field != nullptr && --index == 0) return field;
  return nullptr;
}

void TkwPDPage::InsertAnnotation(TkwPDAnnot& annot, TkwPDAnnot* inReplyTo) {
  if (auto* note = dynamic_cast<TkwPDTextAnnot*>(&annot)) InsertTextAnnot(*note, inReplyTo);
}

void TkwPDPage::InsertTextAnnot(TkwPDTextAnnot& note, TkwPDAnnot* inReplyTo) {
  const bool listed = FAnnotList != nullptr;
  TkwPDDictionary* written = WriteTextAnnot(*this, note, inReplyTo);
  if (written == nullptr) return;
  if (!listed) {
    GetAnnots();
    return;
  }
  if (TkwPDAnnotPtr made = TkwPDAnnot::MakeAnnot(dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc()), this, written))
    FAnnotList->push_back(std::move(made));
}

void TkwPDPage::MakeBox(double hDPI, double vDPI, int rotate, bool useMediaBox, bool upsideDown, double sliceX,
                        double sliceY, double sliceW, double sliceH, TkwPDRect& box, bool& crop) {
  if (sliceW < 0 || sliceH < 0) {
    const TkwPDRect* whole = useMediaBox ? GetMediabox() : GetCropbox();
    if (!useMediaBox) crop = true;
    if (whole != nullptr) box.Assign(*whole);
    return;
  }
  const TkwPDRect* r = useMediaBox ? GetMediabox() : GetCropbox();
  if (r == nullptr) return;
  const double hf = 72.0 / hDPI;
  const double vf = 72.0 / vDPI;
  const double x0 = sliceX * hf;
  const double x1 = (sliceX + sliceW) * hf;
  const double y0 = sliceY * vf;
  const double y1 = (sliceY + sliceH) * vf;
  switch (rotate) {
    case 90:
      if (upsideDown)
        box.SetValues(r->GetLeft() + y0, r->GetTop() + x0, r->GetLeft() + y1, r->GetTop() + x1);
      else
        box.SetValues(r->GetRight() - y1, r->GetTop() + x0, r->GetRight() - y0, r->GetTop() + x1);
      break;
    case 180:
      if (upsideDown)
        box.SetValues(r->GetRight() - x1, r->GetTop() + y0, r->GetRight() - x0, r->GetTop() + y1);
      else
        box.SetValues(r->GetRight() - x1, r->GetBottom() - y1, r->GetRight() - x0, r->GetBottom() - y0);
      break;
    case 270:
      if (upsideDown)
        box.SetValues(r->GetRight() - y1, r->GetBottom() - x1, r->GetRight() - y0, r->GetBottom() - x0);
      else
        box.SetValues(r->GetLeft() + y0, r->GetBottom() - x1, r->GetLeft() + y1, r->GetBottom() - x0);
      break;
    default:
      if (upsideDown)
        box.SetValues(r->GetLeft() + x0, r->GetBottom() - y1, r->GetLeft() + x1, r->GetBottom() - y0);
      else
        box.SetValues(r->GetLeft() + x0, r->GetTop() + y0, r->GetLeft() + x1, r->GetTop() + y1);
      break;
  }
}

}  // namespace kw
