#pragma once

// The named paragraph styles of the RTF style sheet, kept by one style manager shared by every RTF
// document of the process. The manager is reached through TkwStyleManagerRef handles: the first handle
// creates it, the last one to go frees it with its styles. Every operation locks the manager, so documents
// saved on two threads may share it; a TkwStyle pointer a getter answers stays valid until that style is
// deleted or the manager cleared, which the writer never does.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Colors.h"
#include "Fonts.h"
#include "Lists.h"
#include "Strings.h"

namespace kw::rtf {

enum class TkwStyleType : std::uint8_t { stHeading1, stHeading2, stNormal, stTitle, stCustom };

class TkwStyle {
 public:
  void Assign(const TkwStyle& source) { *this = source; }

  const AnsiString& GetStyleID() const noexcept { return FStyleID; }
  TColor GetColor() const noexcept { return FColor; }
  const Font& GetFont() const noexcept { return FFont; }
  TkwStyleType GetStyleType() const noexcept { return FStyleType; }
  // UTF-8.
  const AnsiString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleID(AnsiString value) { FStyleID = std::move(value); }
  void SetColor(TColor value) noexcept { FColor = value; }
  void SetFont(const Font& value) { FFont = value; }
  void SetStyleType(TkwStyleType value) noexcept { FStyleType = value; }
  void SetStyleName(AnsiString value) { FStyleName = std::move(value); }

 private:
  AnsiString FStyleID;
  TColor FColor = clBlack;
  Font FFont;
  TkwStyleType FStyleType = TkwStyleType::stNormal;
  AnsiString FStyleName;
};

using TkwStyles = ObjectList<TkwStyle>;

class TkwStyleManager {
 public:
  TkwStyleManager(const TkwStyleManager&) = delete;
  TkwStyleManager& operator=(const TkwStyleManager&) = delete;

  // A style of that name keeps its index and nothing changes; otherwise a new style with id "s" followed
  // by (number of styles before + 11) is appended. Answers the style's index.
  int InsertStyle(const Font& font, TColor color, TkwStyleType styleType, std::string_view styleName);
  // Appends a copy of style; answers its index.
  int InsertStyle(const TkwStyle& style);

  // nullptr when out of range or absent.
  const TkwStyle* GetStyle(int index) const;
  const TkwStyle* GetStyle(std::string_view styleName) const;
  int GetStyleIndex(std::string_view styleName) const;
  int GetStylesCount() const;
  // Copies of the styles, in order.
  std::vector<TkwStyle> GetStyles() const;

  // Append the matching styles, in order, to list.
  void GetStylesByColor(TColor styleColor, std::vector<const TkwStyle*>& list) const;
  // Same font name, size and character set.
  void GetStylesByFont(const Font& font, std::vector<const TkwStyle*>& list) const;
  void GetStylesByFontName(std::u16string_view fontName, std::vector<const TkwStyle*>& list) const;

  void Delete(int index);
  void Clear();
  bool SaveToFile(const std::string&) const noexcept { return false; }
  bool LoadFromFile(const std::string&) noexcept { return false; }

  // Handles alive on the shared manager.
  static int RefCount() noexcept;

 private:
  friend class TkwStyleManagerRef;
  TkwStyleManager() = default;

  int IndexOfName(std::string_view styleName) const;
  void GetStylesWhere(const std::function<bool(const TkwStyle&)>& match,
                      std::vector<const TkwStyle*>& list) const;

  mutable std::mutex FLock;
  TkwStyles FStylesList;
};

// A counted reference to the shared style manager.
class TkwStyleManagerRef {
 public:
  TkwStyleManagerRef();
  TkwStyleManagerRef(const TkwStyleManagerRef&) = delete;
  TkwStyleManagerRef& operator=(const TkwStyleManagerRef&) = delete;
  ~TkwStyleManagerRef();

  TkwStyleManager& operator*() const noexcept { return *FManager; }
  TkwStyleManager* operator->() const noexcept { return FManager; }
  TkwStyleManager* Get() const noexcept { return FManager; }

 private:
  TkwStyleManager* FManager;
};

}  // namespace kw::rtf
