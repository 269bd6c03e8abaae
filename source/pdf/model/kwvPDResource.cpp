/*
 * Gives access to the graphics states, patterns, fonts, XObjects and colour spaces of a resource
 * dictionary, and makes unused names for new entries. Each category has its own list, built from
 * its sub-dictionary on the first request and then searched in order. The resource owns the
 * wrapped objects and hands out plain pointers, except for colour spaces, which are shared. The
 * Add methods work on the lists alone and leave the dictionary as it is. Update writes the fonts
 * back and drops the font and colour space lists, which are built again on the next request.
 */
#include "kwvPDResource.h"

#include <array>
#include <string>

#include "kwvPDColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDFont.h"
#include "kwvPDGState.h"
#include "kwvPDPattern.h"
#include "kwvPDXObject.h"

namespace kw {
namespace {

// Key is the category's sub-dictionary in the resource dictionary, Prefix the start of the names
// GetResourceName makes for it.
struct TResourceKind {
  const char* Key;
  const char* Prefix;
};

// Indexed by the numeric value of TkwPDResourceType, so the rows must stay in the order of that
// enumeration.
constexpr std::array<TResourceKind, 8> kKinds = {{{"ExtGState", "KNGS"},
                                                  {"ColorSpace", "KNCS"},
                                                  {"Pattern", "KNPtrn"},
                                                  {"Shading", "KNShd"},
                                                  {"XObject", "KNXbj"},
                                                  {"Font", "KNFnt"},
                                                  {"ProcSet", "KNProS"},
                                                  {"Properties", "KNProp"}}};

// The colour space getters return references, so a miss needs a null pointer that outlives the
// call.
const std::shared_ptr<const TkwPDColorSpace> kNoSpace;

// A null list means "not read yet"; an empty one means the category was read and gave no items.
template <typename T>
using TOwnedList = std::unique_ptr<std::vector<std::unique_ptr<T>>>;

// The first item tagged name; nullptr for an empty name.
template <typename T>
T* FindTagged(const std::vector<std::unique_ptr<T>>& list, std::string_view name) {
  if (name.empty()) return nullptr;
  for (const auto& item : list)
    if (item->GetTag() == name) return item.get();
  return nullptr;
}

// Makes the list of a category whose items are tagged by their keys (graphics states, patterns) from the
// sub-dictionary key, leaving out the entries make answers nullptr for, and answers the item tagged wanted.
// Without the sub-dictionary no list is made, so the next look-up reads the dictionary again.
template <typename T, typename TMake>
T* BuildTagged(TkwPDDictionary* dict, const char* key, TOwnedList<T>& list, std::string_view wanted, TMake make) {
  auto* entries = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp(key)) : nullptr;
  if (entries == nullptr) return nullptr;
  list = std::make_unique<std::vector<std::unique_ptr<T>>>();
  // Skipped entries close the gap: if the second of three entries makes nothing, the third stands
  // at index 1 of the list, not 2.
  for (int i = 0; i < entries->GetLength(); ++i)
    if (std::unique_ptr<T> item = make(*entries, i)) list->push_back(std::move(item));
  // An empty wanted finds nothing but still leaves the list built, which is what the index and
  // count getters rely on.
  return FindTagged(*list, wanted);
}

}  // namespace

// Each resource seeds its own generator, from which GetResourceName draws.
TkwPDResource::TkwPDResource(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement), FRandom(std::random_device{}()) {}

TkwPDResource::~TkwPDResource() = default;

TkwPDDictionary* TkwPDResource::GetDictionary() const noexcept {
  // Gives nullptr for a missing base object as well as for one that is no dictionary; the callers
  // treat both as a resource without entries.
  return dynamic_cast<TkwPDDictionary*>(GetBaseObject());
}

TkwPDGState* TkwPDResource::BuildGStates(std::string_view wanted) {
  return BuildTagged(GetDictionary(), "ExtGState", FGStateList, wanted, [this](TkwPDDictionary& states, int i) {
    return std::make_unique<TkwPDGState>(GetParentDoc(), this, states.GetValue(i), states.GetKey(i));
  });
}

TkwPDGState* TkwPDResource::LookUpGState(std::string_view name) {
  if (FGStateList == nullptr) return BuildGStates(name);
  return FindTagged(*FGStateList, name);
}

TkwPDGState* TkwPDResource::GetGState(int index) {
  if (FGStateList == nullptr) BuildGStates({});
  // The list is tested again because building leaves it null when there is no /ExtGState.
  if (FGStateList == nullptr || index < 0 || index >= static_cast<int>(FGStateList->size())) return nullptr;
  return (*FGStateList)[static_cast<std::size_t>(index)].get();
}

int TkwPDResource::GetGStateCount() {
  if (FGStateList == nullptr) BuildGStates({});
  return FGStateList != nullptr ? static_cast<int>(FGStateList->size()) : 0;
}

// Takes ownership and answers the index of the new state for GetGState, or -1 for no state. The
// pointer stays valid as the list grows, since the list holds pointers and not the states
// themselves.
int TkwPDResource::AddExtGState(std::unique_ptr<TkwPDGState> state) {
  if (state == nullptr) return -1;
  if (FGStateList == nullptr) FGStateList = std::make_unique<std::vector<std::unique_ptr<TkwPDGState>>>();
  FGStateList->push_back(std::move(state));
  return static_cast<int>(FGStateList->size()) - 1;
}

TkwPDPattern* TkwPDResource::BuildPatterns(std::string_view wanted) {
  return BuildTagged(GetDictionary(), "Pattern", FPatternList, wanted, [this](TkwPDDictionary& patterns, int i) {
    return TkwPDPattern::MakePattern(GetParentDoc(), this, patterns.GetKey(i), patterns.GetValue(i));
  });
}

TkwPDPattern* TkwPDResource::LookUpPattern(std::string_view name) {
  // The list is built whole on the first look-up, not just the pattern asked for; later names are
  // found without touching the dictionary.
  if (FPatternList == nullptr) return BuildPatterns(name);
  return FindTagged(*FPatternList, name);
}

// Without /Font no list is made, so the next look-up reads the dictionary again.
TkwPDFont* TkwPDResource::BuildFonts(std::string_view wanted) {
  TkwPDDictionary* dict = GetDictionary();
  auto* fonts = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("Font")) : nullptr;
  if (fonts == nullptr) return nullptr;
  FFontList = std::make_unique<std::vector<std::unique_ptr<TkwPDFont>>>();
  TkwPDFont* found = nullptr;
  // The loop goes on after a match, because the list must hold every font for later look-ups;
  // found keeps the first match.
  for (int i = 0; i < fonts->GetLength(); ++i) {
    std::unique_ptr<TkwPDFont> font = TkwPDFont::MakeFont(GetParentDoc(), this, fonts->GetKey(i), fonts->GetValue(i));
    if (font == nullptr) continue;
    if (found == nullptr && font->Matches(wanted)) found = font.get();
    FFontList->push_back(std::move(font));
  }
  return found;
}

// Searches this resource's own fonts first, so a font here hides one of the same name in
// FFontFallback. The fallback is asked only for a non-empty name, and also when this resource has
// no /Font at all.
TkwPDFont* TkwPDResource::LookUpFont(std::string_view name) {
  TkwPDFont* found = nullptr;
  if (FFontList == nullptr) {
    found = BuildFonts(name);
  } else if (!name.empty()) {
    for (const auto& font : *FFontList)
      if (font->Matches(name)) return font.get();
  }
  if (found != nullptr || name.empty() || FFontFallback == nullptr) return found;
  return FFontFallback->LookUpFont(name);
}

TkwPDFont* TkwPDResource::GetFont(int index) {
  if (FFontList == nullptr) BuildFonts({});
  if (FFontList == nullptr || index < 0 || index >= static_cast<int>(FFontList->size())) return nullptr;
  return (*FFontList)[static_cast<std::size_t>(index)].get();
}

int TkwPDResource::GetFontCount() {
  if (FFontList == nullptr) BuildFonts({});
  return FFontList != nullptr ? static_cast<int>(FFontList->size()) : 0;
}

// Compares the font's own name, not its key in /Font, and does not ask FFontFallback. Without a
// resource dictionary the answer is nullptr even if fonts were added.
TkwPDFont* TkwPDResource::GetFontByName(std::string_view postScriptName) {
  if (GetDictionary() == nullptr) return nullptr;
  if (FFontList == nullptr) BuildFonts({});
  if (FFontList == nullptr) return nullptr;
  for (const auto& font : *FFontList)
    if (font->GetName() == postScriptName) return font.get();
  return nullptr;
}

int TkwPDResource::AddFont(std::unique_ptr<TkwPDFont> font) {
  if (font == nullptr) return -1;
  if (FFontList == nullptr) FFontList = std::make_unique<std::vector<std::unique_ptr<TkwPDFont>>>();
  FFontList->push_back(std::move(font));
  return static_cast<int>(FFontList->size()) - 1;
}


// Entries that make no XObject are left out.
void TkwPDResource::BuildXObjects() {
  // Made before the dictionary is looked at, so a resource without /XObject gets an empty list, is
  // not searched again, and LookUpXObject can use the list without a null test.
  FXObjectList = std::make_unique<std::vector<std::unique_ptr<TkwPDXObject>>>();
  TkwPDDictionary* dict = GetDictionary();
  auto* xObjects = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("XObject")) : nullptr;
  if (xObjects == nullptr) return;
  for (int i = 0; i < xObjects->GetLength(); ++i)
    if (auto made = TkwPDXObject::MakeXObject(GetParentDoc(), this, xObjects->GetValue(i), xObjects->GetKey(i)))
      FXObjectList->push_back(std::move(made));
}

TkwPDXObject* TkwPDResource::LookUpXObject(std::string_view name) {
  if (FXObjectList == nullptr) BuildXObjects();
  if (name.empty()) return nullptr;
  for (const auto& xObject : *FXObjectList)
    if (xObject->IsName(name)) return xObject.get();
  return nullptr;
}

int TkwPDResource::AddXObject(std::unique_ptr<TkwPDXObject> xObject) {
  if (xObject == nullptr) return -1;
  if (FXObjectList == nullptr) FXObjectList = std::make_unique<std::vector<std::unique_ptr<TkwPDXObject>>>();
  // One object gets one place in the list: if a wrapper over the same base object is there, its
  // index is returned and the wrapper passed in is destroyed. The caller must go on with the one
  // in the list.
  for (std::size_t i = 0; i < FXObjectList->size(); ++i)
    if ((*FXObjectList)[i]->GetBaseObject() == xObject->GetBaseObject()) return static_cast<int>(i);
  FXObjectList->push_back(std::move(xObject));
  return static_cast<int>(FXObjectList->size()) - 1;
}

void TkwPDResource::BuildColorSpaces() {
  FColorSpaceList = std::make_unique<std::vector<std::shared_ptr<const TkwPDColorSpace>>>();
  TkwPDDictionary* dict = GetDictionary();
  auto* spaces = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("ColorSpace")) : nullptr;
  if (spaces == nullptr) return;
  const int count = spaces->GetLength();
  FColorSpaceList->reserve(static_cast<std::size_t>(count));
  // Whatever MakeColorSpace answers is kept, null included, so an index in the list is the entry's
  // position in the sub-dictionary. Readers must therefore allow for null items.
  for (int i = 0; i < count; ++i)
    FColorSpaceList->push_back(TkwPDColorSpace::MakeColorSpace(spaces->GetValue(i), spaces->GetKey(i)));
}

// The reference points into the list, so AddColorSpace or Update can invalidate it; a caller that
// keeps the colour space longer must copy the shared pointer.
const std::shared_ptr<const TkwPDColorSpace>& TkwPDResource::LookUpColorSpace(std::string_view name) {
  if (FColorSpaceList == nullptr) BuildColorSpaces();
  if (name.empty()) return kNoSpace;
  for (const auto& space : *FColorSpaceList)
    if (space != nullptr && space->IsName(name)) return space;
  return kNoSpace;
}

const std::shared_ptr<const TkwPDColorSpace>& TkwPDResource::GetColorSpace(int index) {
  if (FColorSpaceList == nullptr) BuildColorSpaces();
  if (index < 0 || index >= static_cast<int>(FColorSpaceList->size())) return kNoSpace;
  return (*FColorSpaceList)[static_cast<std::size_t>(index)];
}

int TkwPDResource::GetColorSpaceCount() {
  if (FColorSpaceList == nullptr) BuildColorSpaces();
  return static_cast<int>(FColorSpaceList->size());
}

int TkwPDResource::AddColorSpace(std::shared_ptr<const TkwPDColorSpace> space) {
  if (FColorSpaceList == nullptr)
    FColorSpaceList = std::make_unique<std::vector<std::shared_ptr<const TkwPDColorSpace>>>();
  FColorSpaceList->push_back(std::move(space));
  return static_cast<int>(FColorSpaceList->size()) - 1;
}

// Makes a name such as KNFnt52 from the category's prefix and a random number. The name is only
// checked against the sub-dictionary, not entered there; that is left to the caller.
AnsiString TkwPDResource::GetResourceName(TkwPDResourceType resourceType) {
  const TResourceKind& kind = kKinds[static_cast<std::size_t>(resourceType)];
  TkwPDDictionary* dict = GetDictionary();
  auto* keys = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp(kind.Key)) : nullptr;
  std::uniform_int_distribution<int> draw(0, 2147483646);
  // A name already in the sub-dictionary would be overwritten by the caller: draw again.
  for (;;) {
    AnsiString name = kind.Prefix + std::to_string(draw(FRandom));
    // Without a sub-dictionary nothing can clash, so the first draw is taken.
    if (keys == nullptr || keys->LookupRefObj(name) == nullptr) return name;
  }
}

// Colour spaces are read-only, so there is nothing to write back before the list is dropped.
void TkwPDResource::Update() {
  if (FFontList != nullptr)
    for (const auto& font : *FFontList) font->Update();
  // Must follow the loop above, since dropping the list destroys the fonts. An added font comes
  // back only if the dictionary names it by then.
  FFontList.reset();
  FColorSpaceList.reset();
}

}  // namespace kw
