/*
 * Holds the styles of a word-processing document, copies them and finds them by id, by type and as
 * the default of a type. A style handed in goes first to an owning list; the registry, type
 * dictionaries and default slots then hold plain pointers to it, so dropping an entry destroys no
 * style. The base collection pairs an id map with a vector of ids that change together, which
 * preserves registration order. The style sheet wraps those operations, classifying a style after
 * it is registered and unclassifying it before its id is released or reused. A sheet is cloned by
 * copying its styles and redirecting its pointers.
 */
#include "kwWordDOMStyles.h"

#include <algorithm>

#include "kwWordDOMStyleResolver.h"
#include "kwvDocumentFramework.h"

namespace kw {
namespace {

// A copy of source, or null for null.
template <typename T>
std::unique_ptr<T> CloneOrNull(const std::unique_ptr<T>& source) {
  return source ? source->Clone() : nullptr;
}

// dest becomes a copy of source when source is present and stays as it is otherwise.
template <typename T>
void CopyWhenPresent(const std::unique_ptr<T>& source, std::unique_ptr<T>& dest) {
  if (source) dest = source->Clone();
}

// Erases the entry of styleID when it refers to style.
void EraseIfRefersTo(TkwStyleDictionary& dictionary, const UnicodeString& styleID, const TkwStyle& style) {
  const auto it = dictionary.find(styleID);
  // The pointer comparison matters because the entry under this id may belong to a different
  // style, which has to stay.
  if (it != dictionary.end() && it->second == &style) dictionary.erase(it);
}

// dest gets source's entries with each style replaced by its copy.
template <typename TKey>
void MapEntries(const std::map<TKey, TkwStyle*>& source, const std::map<const TkwStyle*, TkwStyle*>& copies,
                std::map<TKey, TkwStyle*>& dest) {
  for (const auto& [key, style] : source) {
    // A style without a copy is skipped, so dest never receives a pointer into the source sheet.
    const auto it = copies.find(style);
    if (it != copies.end()) dest[key] = it->second;
  }
}

}  // namespace

// TkwStyle

TkwStyle::TkwStyle(UnicodeString styleID) : FStyleID(std::move(styleID)) {}

TkwStyle::TkwStyle(std::unique_ptr<TkwParagraphProperties> paragraphProperties)
    : FParagraphProperties(std::move(paragraphProperties)) {}

TkwStyle::TkwStyle(std::unique_ptr<TkwRunProperties> runProperties) : FRunProperties(std::move(runProperties)) {}

TkwStyle::~TkwStyle() = default;

void TkwStyle::Assign(const TkwStyle& source, TkwStyle& dest) {
  if (&source == &dest) return;
  CopyWhenPresent(source.FParagraphProperties, dest.FParagraphProperties);
  CopyWhenPresent(source.FRunProperties, dest.FRunProperties);
  // Unlike the properties above, these fields are overwritten even when the source holds an empty
  // string, so a dest with a parent loses it if the source has none.
  dest.FBasedOn = source.FBasedOn;
  dest.FDefaultStyle = source.FDefaultStyle;
  dest.FLink = source.FLink;
  dest.FNext = source.FNext;
  dest.FStyleID = source.FStyleID;
  dest.FStyleName = source.FStyleName;
  dest.FStyleType = source.FStyleType;
}

// Assign is static and copies only what its parameter types know, so a derived style overrides
// Clone to create its own class and call its own Assign.
std::unique_ptr<TkwStyle> TkwStyle::Clone() const {
  auto copy = std::make_unique<TkwStyle>(FStyleID);
  Assign(*this, *copy);
  return copy;
}

// TkwConditionalTableStyle

TkwConditionalTableStyle::TkwConditionalTableStyle() = default;

TkwConditionalTableStyle::~TkwConditionalTableStyle() = default;

std::unique_ptr<TkwConditionalTableStyle> TkwConditionalTableStyle::Clone() const {
  auto copy = std::make_unique<TkwConditionalTableStyle>();
  copy->FParagraphProperties = CloneOrNull(FParagraphProperties);
  copy->FTableRowProperties = CloneOrNull(FTableRowProperties);
  copy->FRunProperties = CloneOrNull(FRunProperties);
  copy->FTableCellProperties = CloneOrNull(FTableCellProperties);
  copy->FTableProperties = CloneOrNull(FTableProperties);
  return copy;
}

// TkwTableStyle

TkwTableStyle::TkwTableStyle(UnicodeString styleID) : TkwStyle(std::move(styleID)) {
  SetStyleType(TkwStyleType::stTable);
}

TkwTableStyle::~TkwTableStyle() = default;

void TkwTableStyle::Assign(const TkwTableStyle& source, TkwTableStyle& dest) {
  if (&source == &dest) return;
  TkwStyle::Assign(source, dest);
  CopyWhenPresent(source.FTableCellProperties, dest.FTableCellProperties);
  CopyWhenPresent(source.FTableRowProperties, dest.FTableRowProperties);
  CopyWhenPresent(source.FTableProperties, dest.FTableProperties);
  // Without regions in the source, dest keeps its own. Otherwise the whole map is replaced, not
  // merged: a dest with regions A and B given a source with only B ends with B alone.
  if (!source.FConditionalStyles) return;
  auto regions = std::make_unique<TkwConditionalStyles>();
  for (const auto& [region, style] : *source.FConditionalStyles)
    if (style) regions->emplace(region, style->Clone());
  dest.FConditionalStyles = std::move(regions);
}

std::unique_ptr<TkwStyle> TkwTableStyle::Clone() const {
  auto copy = std::make_unique<TkwTableStyle>(GetStyleID());
  Assign(*this, *copy);
  return copy;
}

// TkwStyles

TkwStyles::TkwStyles() = default;

TkwStyles::~TkwStyles() = default;

TkwStyle* TkwStyles::Keep(std::unique_ptr<TkwStyle> style) {
  return style ? FKept.Add(std::move(style)) : nullptr;
}

void TkwStyles::Unregister(const UnicodeString& styleID) {
  // Stopping here for an unknown id also protects the next line: a registered id is present in
  // FOrder, so the search cannot yield end(), which must not be passed to erase.
  if (FStyles.erase(styleID) == 0) return;
  FOrder.erase(std::find(FOrder.begin(), FOrder.end(), styleID));
}

TkwStyle* TkwStyles::Add(std::unique_ptr<TkwStyle> style) {
  TkwStyle* kept = Keep(std::move(style));
  // emplace leaves an existing entry alone and reports false, so a taken id is not listed in
  // FOrder a second time.
  if (kept != nullptr && FStyles.emplace(kept->GetStyleID(), kept).second) FOrder.push_back(kept->GetStyleID());
  return kept;
}

void TkwStyles::Update(const UnicodeString& styleID, std::unique_ptr<TkwStyle> style) {
  TkwStyle* kept = Keep(std::move(style));
  if (kept == nullptr) {
    Unregister(styleID);
    return;
  }
  // The style is filed under the id passed in, which may differ from the id it carries. A replaced
  // style's successor inherits its position: after A, B, C, updating B still lists A, B, C.
  const auto [it, inserted] = FStyles.insert_or_assign(styleID, kept);
  if (inserted) FOrder.push_back(styleID);
}

TkwStyle* TkwStyles::Remove(const UnicodeString& styleID) {
  TkwStyle* style = GetStyle(styleID);
  if (style == nullptr) throw EListError(kMsgKeyNotFound);
  Unregister(styleID);
  return style;
}

TkwStyle* TkwStyles::GetStyle(const UnicodeString& styleID) const noexcept {
  const auto it = FStyles.find(styleID);
  return it == FStyles.end() ? nullptr : it->second;
}

RefList<TkwStyle> TkwStyles::GetEnumerator() const {
  RefList<TkwStyle> list;
  for (const UnicodeString& styleID : FOrder) list.Add(FStyles.at(styleID));
  return list;
}

void TkwStyles::ClearRegistry() noexcept {
  FStyles.clear();
  FOrder.clear();
}

// TkwWordStyles

TkwWordStyles::TkwWordStyles() : FstylesPropertyUpdater(std::make_unique<TkwStylePropertyUpdater>(*this)) {}

// Defined here because the header only forward-declares the resolver, and destroying the
// unique_ptr needs its complete type.
TkwWordStyles::~TkwWordStyles() = default;

TkwStyleDictionary* TkwWordStyles::TypeDictionary(TkwStyleType styleType) noexcept {
  switch (styleType) {
    case TkwStyleType::stParagraph: return &FParagraphStyles;
    case TkwStyleType::stCharecter: return &FCharStyles;
    case TkwStyleType::stTable: return &FTableStyles;
    case TkwStyleType::stNumbering: return &FNumStyles;
    case TkwStyleType::stLinked: return nullptr;
  }
  return nullptr;
}

void TkwWordStyles::Classify(const UnicodeString& styleID, TkwStyle& style, bool replaceDefault) {
  TkwStyleDictionary* dictionary = TypeDictionary(style.GetStyleType());
  // Linked styles leave here, before the default handling, so one flagged default takes no default
  // slot either.
  if (dictionary == nullptr) return;
  (*dictionary)[styleID] = &style;
  if (!style.GetDefaultStyle()) return;
  // Add passes false, so the first default registered for a type stays; Update passes true, so the
  // newest one takes the slot.
  if (replaceDefault)
    FDefaultStyles[style.GetStyleType()] = &style;
  else
    FDefaultStyles.emplace(style.GetStyleType(), &style);
}

void TkwWordStyles::Unclassify(const UnicodeString& styleID, const TkwStyle& style) noexcept {
  // All four dictionaries are searched rather than the one for the current type, because
  // SetStyleType can change the type after the style was filed.
  for (TkwStyleDictionary* dictionary : {&FParagraphStyles, &FCharStyles, &FNumStyles, &FTableStyles})
    EraseIfRefersTo(*dictionary, styleID, style);
  std::erase_if(FDefaultStyles, [&style](const auto& entry) { return entry.second == &style; });
}

TkwStyle* TkwWordStyles::Add(std::unique_ptr<TkwStyle> style) {
  TkwStyle* kept = TkwStyles::Add(std::move(style));
  // If the id was taken, the lookup finds the earlier style instead of this one. Returning now
  // keeps the unregistered style out of the name map, the type dictionaries and the default slots.
  if (kept == nullptr || GetStyle(kept->GetStyleID()) != kept) return kept;
  if (!kept->GetStyleName().empty())
    FPrimaryStyleNameToIDMapping.emplace(kept->GetStyleName(), kept->GetStyleID());
  Classify(kept->GetStyleID(), *kept, false);
  return kept;
}

void TkwWordStyles::Update(const UnicodeString& styleID, std::unique_ptr<TkwStyle> style) {
  // Must run before the base Update, after which the id leads to the new style and the former one
  // can no longer be looked up. If the former was the default and its successor is not flagged,
  // the slot stays empty.
  if (const TkwStyle* former = GetStyle(styleID)) Unclassify(styleID, *former);
  // The address is taken before the move empties style; it stays valid because the collection
  // keeps the object.
  TkwStyle* kept = style.get();
  TkwStyles::Update(styleID, std::move(style));
  if (kept != nullptr) Classify(styleID, *kept, true);
}

TkwStyle* TkwWordStyles::Remove(const UnicodeString& styleID) {
  TkwStyle* style = GetStyle(styleID);
  // Checking first makes an unknown id answer null here, where the base Remove would throw.
  if (style == nullptr) return nullptr;
  Unclassify(styleID, *style);
  TkwStyles::Remove(styleID);
  return style;
}

bool TkwWordStyles::StyleExists(const UnicodeString& styleID) const noexcept {
  return GetStyle(styleID) != nullptr || FParagraphStyles.contains(styleID) || FCharStyles.contains(styleID) ||
         FNumStyles.contains(styleID);
}

void TkwWordStyles::ClearAllStyles() noexcept {
  ClearRegistry();
  FParagraphStyles.clear();
  FCharStyles.clear();
  FNumStyles.clear();
  FTableStyles.clear();
  FDefaultStyles.clear();
}

TkwStyle* TkwWordStyles::GetDefaultStyle(TkwStyleType styleType) const noexcept {
  const auto it = FDefaultStyles.find(styleType);
  return it == FDefaultStyles.end() ? nullptr : it->second;
}

std::unique_ptr<TkwWordStyles> TkwWordStyles::Clone() const {
  auto copy = std::make_unique<TkwWordStyles>();
  std::map<const TkwStyle*, TkwStyle*> copies;
  // Walking the ids in registration order gives the copy the same order.
  for (const UnicodeString& styleID : GetRegistrationOrder()) {
    const TkwStyle* style = GetStyle(styleID);
    auto styleCopy = style->Clone();
    copies.emplace(style, styleCopy.get());
    // The base Update is called explicitly to file the copy under the sheet's id without
    // classifying it. The dictionaries and default slots are instead reproduced from the source
    // below, so the copy has the same defaults whatever the order of registration.
    copy->TkwStyles::Update(styleID, std::move(styleCopy));
  }
  MapEntries(FParagraphStyles, copies, copy->FParagraphStyles);
  MapEntries(FCharStyles, copies, copy->FCharStyles);
  MapEntries(FNumStyles, copies, copy->FNumStyles);
  MapEntries(FTableStyles, copies, copy->FTableStyles);
  MapEntries(FDefaultStyles, copies, copy->FDefaultStyles);
  copy->FPrimaryStyleNameToIDMapping = FPrimaryStyleNameToIDMapping;
  copy->FDocDefaultParagraphProp = CloneOrNull(FDocDefaultParagraphProp);
  copy->FdocDefaultRunProp = CloneOrNull(FdocDefaultRunProp);
  return copy;
}

}  // namespace kw
