/*
 * Creates, hands out and frees one process-wide list of named styles, and answers lookups in it by
 * index, name, colour or font. Two locks split the work: SharedLock covers the birth and death of
 * the manager as handles come and go, while the manager's own FLock covers its list. Public
 * operations take FLock once and then call helpers that rely on it being held, or leave the
 * locking to GetStylesWhere. A handle must exist before the manager is used and outlive that use.
 */
#include "kwRTFStyleManager.h"

namespace kw::rtf {

namespace {

// The shared manager and its handle count, both guarded by SharedLock.
std::mutex SharedLock;
TkwStyleManager* SharedManager = nullptr;
// Atomic because RefCount reads it without taking SharedLock.
std::atomic<int> SharedCount{0};

}  // namespace

TkwStyleManagerRef::TkwStyleManagerRef() {
  std::lock_guard guard(SharedLock);
  if (SharedManager == nullptr) SharedManager = new TkwStyleManager();
  FManager = SharedManager;
  ++SharedCount;
}

// The count drops and the manager is freed under one lock, so a handle being constructed on
// another thread sees either the live manager or nullptr, and then starts a new, empty one.
TkwStyleManagerRef::~TkwStyleManagerRef() {
  std::lock_guard guard(SharedLock);
  if (--SharedCount == 0) {
    delete SharedManager;
    SharedManager = nullptr;
  }
}

int TkwStyleManager::RefCount() noexcept { return SharedCount.load(); }

// Takes no lock: callers already hold FLock, and std::mutex must not be locked twice by one
// thread. The first exact match wins; -1 means none.
int TkwStyleManager::IndexOfName(std::string_view styleName) const {
  for (int i = 0; i < FStylesList.GetCount(); ++i)
    if (FStylesList[i]->GetStyleName() == styleName) return i;
  return -1;
}

int TkwStyleManager::InsertStyle(const Font& font, TColor color, TkwStyleType styleType,
                                 std::string_view styleName) {
  std::lock_guard guard(FLock);
  const int existing = IndexOfName(styleName);
  if (existing >= 0) return existing;
  auto style = std::make_unique<TkwStyle>();
  style->SetFont(font);
  style->SetColor(color);
  style->SetStyleType(styleType);
  style->SetStyleName(AnsiString(styleName));
  // With an empty list the id is "s11"; with three styles present it is "s14".
  style->SetStyleID("s" + std::to_string(FStylesList.GetCount() + 11));
  FStylesList.Add(std::move(style));
  return FStylesList.GetCount() - 1;
}

// Unlike the other overload, this one does not look for the name, so duplicates can occur; lookups
// by name then find the earliest. The copy keeps the source's id.
int TkwStyleManager::InsertStyle(const TkwStyle& style) {
  std::lock_guard guard(FLock);
  auto copy = std::make_unique<TkwStyle>();
  copy->Assign(style);
  FStylesList.Add(std::move(copy));
  return FStylesList.GetCount() - 1;
}

const TkwStyle* TkwStyleManager::GetStyle(int index) const {
  std::lock_guard guard(FLock);
  return index >= 0 && index < FStylesList.GetCount() ? FStylesList[index] : nullptr;
}

const TkwStyle* TkwStyleManager::GetStyle(std::string_view styleName) const {
  std::lock_guard guard(FLock);
  const int index = IndexOfName(styleName);
  return index >= 0 ? FStylesList[index] : nullptr;
}

int TkwStyleManager::GetStyleIndex(std::string_view styleName) const {
  std::lock_guard guard(FLock);
  return IndexOfName(styleName);
}

int TkwStyleManager::GetStylesCount() const {
  std::lock_guard guard(FLock);
  return FStylesList.GetCount();
}

std::vector<TkwStyle> TkwStyleManager::GetStyles() const {
  std::lock_guard guard(FLock);
  std::vector<TkwStyle> styles;
  styles.reserve(static_cast<std::size_t>(FStylesList.GetCount()));
  for (const auto& style : FStylesList) styles.push_back(*style);
  return styles;
}

// The predicate runs with FLock held, so it must not call the manager's locking methods. Matches
// are added behind whatever list already holds.
void TkwStyleManager::GetStylesWhere(const std::function<bool(const TkwStyle&)>& match,
                                     std::vector<const TkwStyle*>& list) const {
  std::lock_guard guard(FLock);
  for (const auto& style : FStylesList)
    if (match(*style)) list.push_back(style.get());
}

void TkwStyleManager::GetStylesByColor(TColor styleColor, std::vector<const TkwStyle*>& list) const {
  GetStylesWhere([&](const TkwStyle& s) { return s.GetColor() == styleColor; }, list);
}

void TkwStyleManager::GetStylesByFont(const Font& font, std::vector<const TkwStyle*>& list) const {
  GetStylesWhere(
      [&](const TkwStyle& s) {
        return s.GetFont().GetName() == font.GetName() && s.GetFont().GetSize() == font.GetSize() &&
               s.GetFont().GetCharset() == font.GetCharset();
      },
      list);
}

void TkwStyleManager::GetStylesByFontName(std::u16string_view fontName, std::vector<const TkwStyle*>& list) const {
  GetStylesWhere([&](const TkwStyle& s) { return s.GetFont().GetName() == fontName; }, list);
}

void TkwStyleManager::Delete(int index) {
  std::lock_guard guard(FLock);
  FStylesList.Delete(index);
}

void TkwStyleManager::Clear() {
  std::lock_guard guard(FLock);
  FStylesList.Clear();
}

}  // namespace kw::rtf
