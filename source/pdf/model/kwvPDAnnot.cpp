/*
 * Reads, changes and draws the annotations of a PDF page, and writes new text notes into a
 * document. MakeAnnot picks an object for an annotation dictionary, and the getters then read the
 * dictionary's entries on demand into fields, while the setters write the entry and the field
 * together. An annotation without a dictionary works from its fields alone, which lets a caller
 * fill in a note and hand it to WriteTextAnnot. Rectangles are held with y growing downwards from
 * the top of the page box and are flipped whenever /Rect is read or written, so GetRect, SetRect
 * and WriteTextAnnot depend on finding the page first.
 */
#include "kwvPDAnnot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DateTime.h"
#include "kwExceptions.h"
#include "kwvPDAction.h"
#include "kwvPDAnnotTypes.h"
#include "kwvPDAppearanceStream.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDCatalog.h"
#include "kwvPDDate.h"
#include "kwvPDDictionary.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDForm.h"
#include "kwvPDFormField.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDMatrix.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDPageTree.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

// /Subtype names in the order of TkwPDAnnotType.
constexpr std::array<std::string_view, 25> kSubtypeNames = {
    "Text",      "Link",      "FreeText",  "Line",     "Square", "Circle",         "Polygon",
    "PolyLine",  "Highlight", "Underline", "Squiggly", "StrikeOut", "Stamp",       "Caret",
    "Ink",       "Popup",     "FileAttachment", "Sound", "Movie", "Widget",        "Screen",
    "PrinterMark", "TrapNet", "Watermark", "3D"};

// /BS /S names in the order of TkwAnnotBorderStyle.
constexpr std::array<std::string_view, 5> kBorderStyleNames = {"S", "D", "B", "I", "U"};

// The ten flag bits of /F.
constexpr std::uint64_t kFlagMask = 0x3FF;

// The note icon: a white rounded square at 60% opacity under a yellow speech bubble, in an 18 x 18 box.
constexpr std::string_view kNoteIcon =
    "q 1 1 1 rg 0 i 1 w 4 M 1 j 0 J []0 d /GS0 gs 1 0 0 1 9 5.0908 cm 7.74 12.616 m -7.74 12.616 l -8.274 12.616 "
    "-8.707 12.184 -8.707 11.649 c -8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 -7.74 -4.798 c 7.74 -4.798 l 8.274 "
    "-4.798 8.707 -4.365 8.707 -3.831 c 8.707 11.649 l 8.707 12.184 8.274 12.616 7.74 12.616 c h f Q 0 G 1 1 0 rg 0 "
    "i 0.60 w 4 M 1 j 0 J []0 d  1 1 0 rg 0 G 0 i 0.59 w 4 M 1 j 0 J []0 d  1 0 0 1 9 5.0908 cm 0 0 m -0.142 0 "
    "-0.28 0.008 -0.418 0.015 c -2.199 -1.969 -5.555 -2.242 -4.642 -1.42 c -4.024 -0.862 -3.916 0.111 -3.954 0.916 "
    "c -5.658 1.795 -6.772 3.222 -6.772 4.839 c -6.772 7.509 -3.74 9.674 0 9.674 c 3.74 9.674 6.772 7.509 6.772 "
    "4.839 c 6.772 2.167 3.74 0 0 0 c 7.74 12.616 m -7.74 12.616 l -8.274 12.616 -8.707 12.184 -8.707 11.649 c "
    "-8.707 -3.831 l -8.707 -4.365 -8.274 -4.798 -7.74 -4.798 c 7.74 -4.798 l 8.274 -4.798 8.707 -4.365 8.707 "
    "-3.831 c 8.707 11.649 l 8.707 12.184 8.274 12.616 7.74 12.616 c b";

// Takes a real or an integer and leaves out untouched for anything else. GetBorderWidth and
// GetColor count on that: they pass their own field and ignore the result, so a missing or
// malformed entry keeps the value already there.
bool ReadNumber(const TkwPDBaseObject* value, double& out) noexcept {
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value)) {
    out = static_cast<double>(real->GetValue());
    return true;
  }
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) {
    out = integer->GetValue();
    return true;
  }
  return false;
}

// An element that is no number counts as 0, so a malformed /Rect still gives four usable sides.
double NumberAt(const TkwPDArray& array, int index) noexcept {
  double value = 0;
  return ReadNumber(array.Get(index), value) ? value : 0.0;
}

void WriteReal(TkwPDDictionary& dict, std::string_view key, double value) {
  WriteEntryValue<TkwPDReal>(dict, key, static_cast<long double>(value));
}

std::unique_ptr<TkwPDArray> RealArray(TkwPDParentDoc* store, std::initializer_list<double> values) {
  auto array = std::make_unique<TkwPDArray>(store);
  for (const double v : values) array->Add(std::make_unique<TkwPDReal>(v));
  return array;
}

// The upper y of the page's crop box (media box without one) in points; 0 for no page or no box. A
// malformed box counts as none.
double PageBoxTop(TkwPDPage* page) {
  if (page == nullptr) return 0.0;
  try {
    // Both box getters stay inside the try, since a malformed box surfaces as ExBadPDFPage and
    // must not keep an annotation from having a rectangle.
    const TkwPDRect* box = page->GetCropbox();
    if (box == nullptr) box = page->GetMediabox();
    // The larger side is the upper edge whichever way round the box was given: sides 0 and 792
    // give 792 in either order.
    return box != nullptr ? std::max(box->GetTop(), box->GetBottom()) : 0.0;
  } catch (const ExBadPDFPage&) {
    return 0.0;
  }
}

// The form's box through its matrix: where the appearance lands in its own space.
std::unique_ptr<TkwPDRect> AppearanceBox(TkwPDForm& form) {
  const TkwPDRect* box = form.GetBBox();
  if (box == nullptr) return nullptr;
  const TkwPDMatrix* matrix = form.GetMatrix();
  if (matrix == nullptr) return box->Clone();
  const std::array<std::array<double, 2>, 4> corners = {{{box->GetLeft(), box->GetTop()},
                                                         {box->GetRight(), box->GetTop()},
                                                         {box->GetLeft(), box->GetBottom()},
                                                         {box->GetRight(), box->GetBottom()}}};
  // All four corners are needed because a rotating matrix can make any of them the extreme one. A
  // box of 0 0 18 18 under the matrix 0 1 -1 0 0 0 maps (x, y) to (-y, x) and so becomes -18 0 0
  // 18. The first corner seeds the limits; starting from these zeros would stretch a box that lies
  // away from the origin until it included it.
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    double x = 0, y = 0;
    matrix->Transform(corners[i][0], corners[i][1], x, y);
    minX = i == 0 ? x : std::min(minX, x);
    maxX = i == 0 ? x : std::max(maxX, x);
    minY = i == 0 ? y : std::min(minY, y);
    maxY = i == 0 ? y : std::max(maxY, y);
  }
  return std::make_unique<TkwPDRect>(minX, minY, maxX, maxY);
}

}  // namespace

// Lets one pointer type carry both annotations the holder must free and form fields that belong to
// the catalog; for the latter Owned is false and nothing is deleted.
void TkwPDAnnotDeleter::operator()(TkwPDAnnot* annot) const noexcept {
  if (Owned) delete annot;
}

// An annotation without a dictionary starts with a rectangle object, which SetRect fills in and
// WriteTextAnnot later reads.
TkwPDAnnot::TkwPDAnnot() : FRect(std::make_unique<TkwPDRect>()) {}

TkwPDAnnot::TkwPDAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDAnnot::~TkwPDAnnot() = default;

// Answers null when the object is no dictionary, and also for a dictionary without /Subtype that
// the catalog does not know as a field. The deleter inside the pointer decides ownership, so
// callers must keep the pointer as it is and not release it into another owner.
TkwPDAnnotPtr TkwPDAnnot::MakeAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                    TkwPDBaseObject* baseObject) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(baseObject);
  if (dict == nullptr) return nullptr;
  const auto* subtype = dynamic_cast<const TkwPDName*>(dict->LookUp("Subtype"));
  // Widgets (and dictionaries without a subtype, which count as widgets) are the catalog's form fields:
  // the page only refers to them.
  if (subtype == nullptr || subtype->IsName("Widget")) {
    TkwPDCatalog* catalog = parentDoc != nullptr ? parentDoc->GetCatalog() : nullptr;
    TkwPDFormField* field = catalog != nullptr ? catalog->GetAcroFormField(baseObject) : nullptr;
    if (field != nullptr) {
      // The walk makes fields without a page: one whose /P names none lies on the page that lists it.
      TkwPDAnnot& shown = *field;
      // GetPage has tried /P and the other routes first, so the listing page is only the last
      // resort and never overrides a page the field already has. The cast leaves FPage null when
      // the parent element is not a page.
      if (shown.GetPage() == nullptr) shown.FPage = dynamic_cast<TkwPDPage*>(parentElement);
      // The catalog keeps the field and may hand out the same object again, so this pointer must
      // not delete it.
      return TkwPDAnnotPtr(field, TkwPDAnnotDeleter{false});
    }
    // A widget the field tree does not reach still shows: as a field of its own entries and parents, else
    // as a plain annotation with its appearance.
    if (subtype == nullptr || catalog == nullptr) return nullptr;
    if (std::unique_ptr<TkwPDFormField> unlisted = catalog->MakeUnlistedField(parentElement, *dict))
      return TkwPDAnnotPtr(unlisted.release());
    auto widget = TkwPDAnnotPtr(new TkwPDAnnot(parentDoc, parentElement, baseObject));
    widget->SetAnnotType(TkwPDAnnotType::annotWidget);
    return widget;
  }
  if (subtype->IsName("Text")) return TkwPDAnnotPtr(new TkwPDTextAnnot(parentDoc, parentElement, baseObject));
  return MakeSubtypeAnnot(subtype->GetValue(), parentDoc, parentElement, baseObject);
}

TkwPDDictionary* TkwPDAnnot::GetDictionary() const noexcept { return dynamic_cast<TkwPDDictionary*>(GetBaseObject()); }

TkwPDFDocumentHandler* TkwPDAnnot::GetDocument() const noexcept {
  return dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
}

double TkwPDAnnot::PageTopInPoints() { return PageBoxTop(GetPage()); }

// /Rect, or for a field whose widgets are its kids, the /Rect of the last kid on this page (or of the last
// kid that names no page).
TkwPDBaseObject* TkwPDAnnot::RectSource(TkwPDDictionary& dict) {
  if (TkwPDBaseObject* rect = dict.LookUp("Rect"); rect != nullptr && rect->IsArray()) return rect;
  // A /Rect that is present but is not an array ends the search here; the kids are consulted only
  // when the entry is absent altogether.
  if (dict.LookupRefObj("Rect") != nullptr) return nullptr;
  auto* kids = dynamic_cast<TkwPDArray*>(dict.LookUp("Kids"));
  if (kids == nullptr) return nullptr;
  TkwPDPage* page = GetPage();
  const TkwPDBaseObject* pageObject = page != nullptr ? page->GetBaseObject() : nullptr;
  // Walks backwards, so the first match is the last kid. A kid on this page and a kid without /P
  // count alike: if the last kid names no page, its rectangle is taken even when an earlier kid
  // names this page.
  for (int i = kids->GetLength() - 1; i >= 0; --i) {
    auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i));
    if (kid == nullptr) continue;
    const TkwPDBaseObject* kidPage = kid->LookupRefObj("P");
    // The raw reference is compared by object number, without resolving it to a page. When the
    // page is unknown or is a direct object, only kids without /P can match.
    const bool onPage = kidPage == nullptr || (pageObject != nullptr && kidPage->IsIndirectRef() &&
                                               pageObject->IsIndirect() &&
                                               kidPage->GetObjNumber() == pageObject->GetObjNumber());
    if (!onPage) continue;
    if (TkwPDBaseObject* rect = kid->LookUp("Rect"); rect != nullptr && rect->IsArray()) return rect;
  }
  return nullptr;
}

// A side of exactly -1 marks the rectangle as not yet read, so the dictionary is consulted again
// on each call until all four sides differ from -1. After that the kept rectangle is returned
// without looking at /Rect. The result can be null or still incomplete when there is no dictionary
// or no usable /Rect.
TkwPDRect* TkwPDAnnot::GetRect() {
  const auto complete = [](const TkwPDRect& r) {
    return r.GetLeft() != -1 && r.GetTop() != -1 && r.GetRight() != -1 && r.GetBottom() != -1;
  };
  if (FRect != nullptr && complete(*FRect)) return FRect.get();
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return FRect.get();
  // The static cast rests on RectSource, which returns only objects that passed IsArray.
  const auto* source = static_cast<const TkwPDArray*>(RectSource(*dict));
  if (source == nullptr) return FRect.get();
  const double top = PageTopInPoints();
  // Refilled in place: a rectangle handed out earlier stays valid.
  if (FRect == nullptr) FRect = std::make_unique<TkwPDRect>();
  // With a page top of 792, a /Rect of 10 700 60 750 becomes Left 10, Top 92, Right 60, Bottom 42.
  // Top is thus the lower edge and the larger number, because the flip keeps the order of the
  // array.
  FRect->SetValues(NumberAt(*source, 0), top - NumberAt(*source, 1), NumberAt(*source, 2), top - NumberAt(*source, 3));
  return FRect.get();
}

TRect TkwPDAnnot::GetBounds() {
  const TkwPDRect* rect = GetRect();
  if (rect == nullptr) return {};
  // Out-of-range values are clamped and NaN becomes 0 before the cast, since converting a double
  // that does not fit an int is undefined. In the default rounding mode halves go to the even
  // neighbour: 10.5 gives 10 and 11.5 gives 12.
  const auto round = [](double v) {
    const double r = std::nearbyint(v);
    if (std::isnan(r)) return 0;
    return r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? -2147483647 - 1 : static_cast<int>(r);
  };
  return {round(rect->GetLeft()), round(rect->GetTop()), round(rect->GetRight()), round(rect->GetBottom())};
}

// Takes sides in the downward coordinates of GetRect and accepts them in either order. With a page
// top of 792, the vertical sides 42 and 92 are written as 700 and 750, lower edge first.
void TkwPDAnnot::SetRect(double left, double top, double right, double bottom) {
  const double x1 = std::min(left, right);
  const double x2 = std::max(left, right);
  const double upper = std::min(top, bottom);
  const double lower = std::max(top, bottom);
  if (TkwPDDictionary* dict = GetDictionary()) {
    const double pageTop = PageTopInPoints();
    ReplaceEntry(*dict, "Rect", RealArray(dict->GetParentDoc(), {x1, pageTop - lower, x2, pageTop - upper}));
  }
  // Kept as GetRect reads it back: Top the lower edge, Bottom the upper edge.
  if (FRect == nullptr) FRect = std::make_unique<TkwPDRect>();
  FRect->SetValues(x1, lower, x2, upper);
}

// An empty cache means not read yet, so an absent or empty entry is looked up again on each call,
// while a non-empty text is read once. The reference points at the member itself and therefore
// shows later changes made through the setter.
const AnsiString& TkwPDAnnot::CachedText(std::string_view key, AnsiString& cache) {
  if (cache.empty())
    if (TkwPDDictionary* dict = GetDictionary())
      if (const TkwPDBaseObject* value = dict->LookUp(key); value != nullptr && value->IsString())
        cache = PDFStringToUTF8(value);
  return cache;
}

// Does nothing without a dictionary; the setters store the value in their field as well, so an
// unbound annotation still answers with it.
void TkwPDAnnot::WriteText(std::string_view key, const AnsiString& value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, key, value);
}

const AnsiString& TkwPDAnnot::GetContents() { return CachedText("Contents", FContents); }

void TkwPDAnnot::SetContents(const AnsiString& value) {
  WriteText("Contents", value);
  FContents = value;
}

const AnsiString& TkwPDAnnot::GetName() { return CachedText("NM", FName); }

void TkwPDAnnot::SetName(const AnsiString& value) {
  WriteText("NM", value);
  FName = value;
}

const AnsiString& TkwPDAnnot::GetAuthor() { return CachedText("T", FAuthor); }

// Stricter than the other text getters: a /T that is present but no string throws, where
// CachedText alone would treat it as absent. The check precedes the cache, so it runs on every
// call.
const AnsiString& TkwPDAnnot::GetTitle() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const TkwPDBaseObject* value = dict->LookUp("T"); value != nullptr && !value->IsString())
      throw ExBadPDFAnnotation();
  return CachedText("T", FTitle);
}

void TkwPDAnnot::SetTitle(const AnsiString& value) {
  WriteText("T", value);
  FTitle = value;
}

// Null when /M is absent or no string; once made, the date object is kept and the entry is not
// read again.
TkwPDDate* TkwPDAnnot::GetDate() {
  if (FDate == nullptr)
    if (TkwPDDictionary* dict = GetDictionary())
      if (const TkwPDBaseObject* value = dict->LookUp("M"); value != nullptr && value->IsString())
        FDate = std::make_unique<TkwPDDate>(PDFStringToUTF8(value));
  return FDate.get();
}

// Read afresh from the dictionary on each call; the field answers only when /F is missing or no
// integer. Bits above the tenth are dropped, so 1028 (0x404) reads as 4.
TkwPDAnnotFlags TkwPDAnnot::GetFlags() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* flags = dynamic_cast<const TkwPDInteger*>(dict->LookUp("F")))
      FFlags = TkwPDAnnotFlags::FromBits(static_cast<std::uint32_t>(flags->GetValue()) & kFlagMask);
  return FFlags;
}

void TkwPDAnnot::SetFlags(TkwPDAnnotFlags value) {
  const int bits = static_cast<int>(value.GetBits() & kFlagMask);
  if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDInteger>(*dict, "F", bits);
  FFlags = TkwPDAnnotFlags::FromBits(static_cast<std::uint64_t>(bits));
}

// With create set, a missing /BS, or one that is no dictionary, is replaced by a new empty one.
// The getters pass false so that reading never alters the document.
TkwPDDictionary* TkwPDAnnot::BorderDictionary(bool create) {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  if (auto* border = dynamic_cast<TkwPDDictionary*>(dict->LookUp("BS"))) return border;
  if (!create) return nullptr;
  auto border = std::make_unique<TkwPDDictionary>(dict->GetParentDoc());
  // Taken before the move, because ReplaceEntry takes over the dictionary and leaves border empty.
  TkwPDDictionary* made = border.get();
  ReplaceEntry(*dict, "BS", std::move(border));
  return made;
}

// The position in kBorderStyleNames is the enumerator's value, so the table and the enumeration
// must keep the same order. A name outside the table leaves the style as it was.
TkwAnnotBorderStyle TkwPDAnnot::GetBorderStyle() {
  if (TkwPDDictionary* border = BorderDictionary(false))
    if (const auto* style = dynamic_cast<const TkwPDName*>(border->LookUp("S")))
      for (std::size_t i = 0; i < kBorderStyleNames.size(); ++i)
        if (style->IsName(kBorderStyleNames[i])) FBorderStyle = static_cast<TkwAnnotBorderStyle>(i);
  return FBorderStyle;
}

void TkwPDAnnot::SetBorderStyle(TkwAnnotBorderStyle value) {
  if (TkwPDDictionary* border = BorderDictionary(true))
    WriteEntryValue<TkwPDName>(*border, "S", kBorderStyleNames[static_cast<std::size_t>(value)]);
  FBorderStyle = value;
}

double TkwPDAnnot::GetBorderWidth() {
  if (TkwPDDictionary* border = BorderDictionary(false)) ReadNumber(border->LookUp("W"), FBorderWidth);
  return FBorderWidth;
}

void TkwPDAnnot::SetBorderWidth(double value) {
  if (TkwPDDictionary* border = BorderDictionary(true)) WriteReal(*border, "W", value);
  FBorderWidth = value;
}

// A component that is no number keeps its previous value. The colour space is set to DeviceRGB
// whenever /C is an array, without regard to its length.
TkwPDColorValue TkwPDAnnot::GetColor() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* color = dynamic_cast<const TkwPDArray*>(dict->LookUp("C"))) {
      FColor.ColorSpace = TkwPDColorSpaceType::DeviceRGB;
      for (int i = 0; i < 3; ++i) ReadNumber(color->Get(i), FColor.Value[static_cast<std::size_t>(i)]);
    }
  return FColor;
}

void TkwPDAnnot::SetColor(const TkwPDColorValue& value) {
  if (TkwPDDictionary* dict = GetDictionary()) {
    // An existing array is changed in place, so other references to the same array object see the
    // new colour too.
    if (auto* color = dynamic_cast<TkwPDArray*>(dict->LookUp("C"))) {
      for (int i = 0; i < 3; ++i) {
        // An element that is already a real takes the new number directly; any other is replaced
        // by a new real. The index is capped at the current length, so a short array is never
        // written further than one place past its end.
        const double component = value.Value[static_cast<std::size_t>(i)];
        if (auto* real = dynamic_cast<TkwPDReal*>(color->Get(i)))
          real->SetValue(component);
        else
          color->SetValue(std::make_unique<TkwPDReal>(component), std::min(i, color->GetLength()));
      }
      // Reals altered in place bypass ReplaceEntry, so the changes are flagged here by hand, on
      // the array, which may be an object of its own, and on the dictionary that holds it.
      color->SetIsChanged(true);
      dict->SetIsChanged(true);
    } else {
      ReplaceEntry(*dict, "C", RealArray(dict->GetParentDoc(), {value.Value[0], value.Value[1], value.Value[2]}));
    }
  }
  FColor = value;
  FColor.ColorSpace = TkwPDColorSpaceType::DeviceRGB;
}

// Like the border style, the type is the position of the name in kSubtypeNames. An unknown or
// missing /Subtype keeps the type set when the object was made, as MakeAnnot and the note
// constructors do with SetAnnotType.
TkwPDAnnotType TkwPDAnnot::GetAnnotType() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* subtype = dynamic_cast<const TkwPDName*>(dict->LookUp("Subtype")))
      for (std::size_t i = 0; i < kSubtypeNames.size(); ++i)
        if (subtype->IsName(kSubtypeNames[i])) FAnnotType = static_cast<TkwPDAnnotType>(i);
  return FAnnotType;
}

// /P, else the page that made the annotation from its /Annots, else the first page whose /Annots lists it, else
// (a widget kid made by its field) the field's page.
TkwPDPage* TkwPDAnnot::GetPage() {
  // Only a page that was found is kept; a failed search is repeated on the next call.
  if (FPage != nullptr) return FPage;
  TkwPDDictionary* dict = GetDictionary();
  TkwPDFDocumentHandler* doc = GetDocument();
  TkwPDPageTree* tree = doc != nullptr && doc->GetCatalog() != nullptr ? doc->GetCatalog()->GetPageTree() : nullptr;
  if (dict != nullptr && tree != nullptr)
    if (const TkwPDBaseObject* pageRef = dict->LookupRefObj("P"); pageRef != nullptr && pageRef->IsIndirectRef())
      FPage = tree->GetPageByIndRef(pageRef);
  if (FPage == nullptr) FPage = dynamic_cast<TkwPDPage*>(GetParentElement());
  if (FPage == nullptr && dict != nullptr && tree != nullptr) FPage = tree->GetPageListingAnnot(dict);
  // This step also serves an annotation made by GetInReplyToAnnot, whose parent element is the
  // reply. The test against this prevents endless recursion when an element is its own parent.
  if (auto* field = dynamic_cast<TkwPDAnnot*>(GetParentElement()); FPage == nullptr && field != nullptr && field != this)
    FPage = field->GetPage();
  return FPage;
}

// Answers 1 when no page can be found, so the result alone does not prove that the annotation lies
// on page 1.
int TkwPDAnnot::GetPageNumber() {
  const TkwPDPage* page = GetPage();
  return page != nullptr ? page->GetPageNum() : 1;
}

// Made on first use and kept. An annotation that is not bound to an object has no appearance and
// gives null.
TkwPDAppearanceStream* TkwPDAnnot::GetNormalAP() {
  if (FNormalAP == nullptr && IsBound())
    FNormalAP = std::make_unique<TkwPDAppearanceStream>(GetParentDoc(), GetBaseObject(), "");
  return FNormalAP.get();
}

// Makes a new object on each call unless the target is a form field of the catalog. The result has
// this annotation as its parent element and may ask it for its page. A missing /IRT gives null
// through MakeAnnot.
TkwPDAnnotPtr TkwPDAnnot::GetInReplyToAnnot() {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return nullptr;
  return MakeAnnot(GetDocument(), this, dict->LookUp("IRT"));
}

// Looks at the entry without resolving it, so a reference whose target is missing still counts as
// a reply, although GetInReplyToAnnot then answers null.
bool TkwPDAnnot::IsReply() {
  TkwPDDictionary* dict = GetDictionary();
  return dict != nullptr && dict->LookupRefObj("IRT") != nullptr;
}

// Requires a /Rect in the annotation's own dictionary. A field whose rectangles sit in its kids
// fails this test even though GetRect finds one for it.
bool TkwPDAnnot::IsValid() {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr || !dict->IsDict("Annot")) return false;
  const TkwPDBaseObject* rect = dict->LookUp("Rect");
  return rect != nullptr && rect->IsArray();
}

TkwPDActionList* TkwPDAnnot::GetActions() {
  if (FActions == nullptr)
    if (TkwPDDictionary* dict = GetDictionary(); dict != nullptr && dict->LookupRefObj("A") != nullptr)
      FActions = std::make_unique<TkwPDActionList>();
  return FActions.get();
}

void TkwPDAnnot::SetActions(std::unique_ptr<TkwPDActionList> value) { FActions = std::move(value); }

// Draws the normal appearance alone, as page 1 of the device, not in its place on the document's
// page. Without a form XObject the device is not touched at all, so no empty page is started.
void TkwPDAnnot::Display(TkwPDExportDevice& outDev, double hDPI, double vDPI) {
  TkwPDAppearanceStream* appearance = GetNormalAP();
  auto* form = dynamic_cast<TkwPDForm*>(appearance != nullptr ? appearance->GetFormXObject() : nullptr);
  if (form == nullptr) return;
  // The state's box is the form's box through its matrix, so that wherever the form draws its box, the
  // drawing starts at the device origin and the state's page size is the size of the appearance.
  const std::unique_ptr<TkwPDRect> box = AppearanceBox(*form);
  // The box is null for a form without /BBox, and the state is then built without one.
  const auto state = std::make_shared<TkwPDState>(hDPI, vDPI, 0, box.get());
  outDev.StartPage(1, *state);
  outDev.DrawFormXObject(*state, *form);
  outDev.EndPage();
}

// ---- notes

TkwPDTextAnnot::TkwPDTextAnnot() { SetAnnotType(TkwPDAnnotType::annotText); }

TkwPDTextAnnot::TkwPDTextAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                               TkwPDBaseObject* baseObject)
    : TkwPDAnnot(parentDoc, parentElement, baseObject) {
  SetAnnotType(TkwPDAnnotType::annotText);
}

// A missing /Open falls back to the field, while a value of another type throws.
bool TkwPDTextAnnot::GetOpen() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const TkwPDBaseObject* open = dict->LookUp("Open")) {
      const auto* flag = dynamic_cast<const TkwPDBoolean*>(open);
      if (flag == nullptr) throw ExBadPDFAnnotation();
      FOpen = flag->GetValue();
    }
  return FOpen;
}

void TkwPDTextAnnot::SetOpen(bool value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDBoolean>(*dict, "Open", value);
  FOpen = value;
}

// The dictionary wins over the kept value, which answers only when there is no dictionary or no
// such entry. Nothing is cached: the text is decoded on each call and returned as a copy. An entry
// that is no string throws.
AnsiString TkwPDTextAnnot::ReadStateText(std::string_view key, const AnsiString& kept) {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const TkwPDBaseObject* value = dict->LookUp(key)) {
      if (!value->IsString()) throw ExBadPDFAnnotation();
      return PDFStringToUTF8(value);
    }
  return kept;
}

AnsiString TkwPDTextAnnot::GetState() { return ReadStateText("State", FState); }

void TkwPDTextAnnot::SetState(const AnsiString& value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, "State", value);
  FState = value;
}

AnsiString TkwPDTextAnnot::GetStateModel() { return ReadStateText("StateModel", FStateModel); }

void TkwPDTextAnnot::SetStateModel(const AnsiString& value) {
  if (TkwPDDictionary* dict = GetDictionary()) WriteTextString(*dict, "StateModel", value);
  FStateModel = value;
}

// ---- writing a new note

namespace {

// A new uncompressed form stream holding the note icon, handed to the store; answers its number.
std::uint32_t AddNoteAppearance(TkwPDFDocumentHandler& doc, TkwPDBaseDoc& store) {
  auto gs0 = std::make_unique<TkwPDDictionary>(&store);
  gs0->Add("Type", std::make_unique<TkwPDName>("ExtGState"));
  gs0->Add("AIS", std::make_unique<TkwPDBoolean>(false));
  gs0->Add("BM", std::make_unique<TkwPDName>("Normal"));
  gs0->Add("CA", std::make_unique<TkwPDReal>(0.6));
  auto extGState = std::make_unique<TkwPDDictionary>(&store);
  // The icon's content selects this state by the name GS0, so the key and the operator in
  // kNoteIcon must change together.
  extGState->Add("GS0", std::move(gs0));
  auto resources = std::make_unique<TkwPDDictionary>(&store);
  resources->Add("ExtGState", std::move(extGState));
  auto dict = std::make_unique<TkwPDDictionary>(&store);
  dict->Add("Type", std::make_unique<TkwPDName>("XObject"));
  dict->Add("Subtype", std::make_unique<TkwPDName>("Form"));
  dict->Add("Resources", std::move(resources));
  dict->Add("BBox", RealArray(&store, {0, 0, 18, 18}));
  dict->Add("Matrix", RealArray(&store, {1, 0, 0, 1, 0, 0}));
  // The length is that of the plain icon text, which holds only because the stream is kept
  // uncompressed below.
  dict->Add("Length", std::make_unique<TkwPDInteger>(static_cast<int>(kNoteIcon.size())));
  // Drawn before the stream is built, since the stream carries its own number, and kept because
  // the stream is gone from here once the store takes it.
  const std::uint32_t number = doc.NewObjectNumber();
  auto stream = std::make_unique<TkwPDStream>(MakeMemoryStreamData(kNoteIcon), std::move(dict), number, 0);
  stream->SetNoCompression(true);
  stream->SetIsChanged(true);
  store.AddToCollection(std::move(stream));
  return number;
}

std::unique_ptr<TkwPDDictionary> BorderEntry(TkwPDParentDoc* store, TkwAnnotBorderStyle style, double width) {
  auto border = std::make_unique<TkwPDDictionary>(store);
  border->Add("Type", std::make_unique<TkwPDName>("Border"));
  border->Add("S", std::make_unique<TkwPDName>(kBorderStyleNames[static_cast<std::size_t>(style)]));
  // Only a dashed border gets a pattern: 3 units drawn, 2 left out.
  if (style == TkwAnnotBorderStyle::absDashed) border->Add("D", RealArray(store, {3, 2}));
  border->Add("W", std::make_unique<TkwPDReal>(width));
  return border;
}

// Appends a reference to number to the page's /Annots, making the array when there is none.
void AddToAnnots(TkwPDDictionary& page, TkwPDParentDoc* store, std::uint32_t number) {
  // The array may be an object of its own or lie inside the page dictionary, so both are flagged
  // as changed.
  if (auto* annots = dynamic_cast<TkwPDArray*>(page.LookUp("Annots"))) {
    annots->Add(std::make_unique<TkwPDIndirectRef>(number, 0));
    annots->SetIsChanged(true);
    page.SetIsChanged(true);
    return;
  }
  auto annots = std::make_unique<TkwPDArray>(store);
  // An /Annots that holds a single annotation instead of an array becomes the first element: 7 0 R
  // with a new number 12 gives an array of 7 0 R and 12 0 R. The old value is cloned because
  // ReplaceEntry then puts the array in its place.
  if (page.LookUp("Annots") != nullptr) annots->Add(page.LookupRefObjClone("Annots"));
  annots->Add(std::make_unique<TkwPDIndirectRef>(number, 0));
  ReplaceEntry(page, "Annots", std::move(annots));
}

}  // namespace

// Copies the note's values into a new dictionary and lists it on the page; the note itself stays
// unbound from the result. Answers null, with nothing written, when the page has no document,
// store or dictionary. The returned dictionary belongs to the store. The note may be bound to
// another annotation, as its getters then read that one.
TkwPDDictionary* WriteTextAnnot(TkwPDPage& page, TkwPDTextAnnot& note, TkwPDAnnot* inReplyTo) {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(page.GetParentDoc());
  TkwPDDictionary* pageDict = page.GetDictionary();
  if (doc == nullptr || doc->GetBaseDoc() == nullptr || pageDict == nullptr) return nullptr;
  TkwPDBaseDoc* store = doc->GetBaseDoc();
  const std::uint32_t number = doc->NewObjectNumber();
  auto annot = std::make_unique<TkwPDDictionary>(number, 0, store);
  // Keeps the dictionary reachable after annot is moved into the store; the object itself does not
  // move, so the reference can be returned at the end.
  TkwPDDictionary& dict = *annot;
  dict.Add("Subtype", std::make_unique<TkwPDName>("Text"));
  const double top = PageBoxTop(&page);
  const TkwPDRect* rect = note.GetRect();
  if (rect != nullptr) {
    // Written lower-left first whichever way the sides were given: a copy of GetRect, whose Top is the
    // lower edge, gives back the /Rect it was read from.
    const double y1 = top - rect->GetBottom();
    // With a page top of 792, a note with Top 92 and Bottom 42 gives y1 750 and y2 700, and one
    // with the sides swapped gives 700 and 750; both are written as 700 then 750.
    const double y2 = top - rect->GetTop();
    dict.Add("Rect", RealArray(store, {std::min(rect->GetLeft(), rect->GetRight()), std::min(y1, y2),
                                       std::max(rect->GetLeft(), rect->GetRight()), std::max(y1, y2)}));
  }
  dict.Add("C", RealArray(store, {1, 1, 0}));
  dict.Add("F", std::make_unique<TkwPDInteger>(static_cast<int>(note.GetFlags().GetBits() & kFlagMask)));
  dict.Add("CA", std::make_unique<TkwPDReal>(note.GetOpacity()));
  dict.Add("Type", std::make_unique<TkwPDName>("Annot"));
  // GetTitle, and GetOpen further down, throw on malformed entries of a bound note. They run
  // before anything is handed to the store, so a failure leaves neither a stray icon stream nor a
  // half-made annotation, only a used object number.
  WriteTextString(dict, "T", note.GetTitle());
  WriteTextString(dict, "NM", note.GetName());
  WriteTextString(dict, "Contents", note.GetContents());
  dict.Add("BS", BorderEntry(store, note.GetBorderStyle(), note.GetBorderWidth()));
  dict.Add("M", std::make_unique<TkwPDString>(DateTimePartsToPDFDate(LocalNow()), false));
  dict.Add("Open", std::make_unique<TkwPDBoolean>(note.GetOpen()));
  if (inReplyTo == nullptr) {
    auto ap = std::make_unique<TkwPDDictionary>(store);
    // Each note that starts a thread gets an icon stream of its own; a reply gets no /AP.
    ap->Add("N", std::make_unique<TkwPDIndirectRef>(AddNoteAppearance(*doc, *store), 0));
    dict.Add("AP", std::move(ap));
  } else if (const TkwPDBaseObject* target = inReplyTo->GetBaseObject(); target != nullptr && target->IsIndirect()) {
    // A direct annotation dictionary has no number to refer to: the note is then no reply.
    dict.Add("IRT", std::make_unique<TkwPDIndirectRef>(target->GetObjNumber(), target->GetGenNumber()));
  }
  // The store receives the annotation first, so the reference that AddToAnnots places on the page
  // already has its object.
  store->AddToCollection(std::move(annot));
  AddToAnnots(*pageDict, store, number);
  return &dict;
}

}  // namespace kw
