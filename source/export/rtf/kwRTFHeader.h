#pragma once

// The RTF prologue: the header element writes the font, colour, style and list tables and is the registry
// through which the other writer elements obtain font and colour indexes. One header per document.
//
// Ids the readers never compare (template, list and revision ids) come from the header's own generator,
// seeded from the system at construction; SetRandomSeed makes the output reproducible.

#include <cstdint>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "Colors.h"
#include "Fonts.h"
#include "kwRTFElement.h"
#include "kwRTFStyleManager.h"
#include "kwRTFWriterSettings.h"

namespace kw::rtf {

enum class TkwListSpace : std::uint8_t { lsTab, lsSpace, lsNothing };

// The font character set RTF declares for text of a code page (0 for code pages it does not know).
std::uint8_t CodePageToCharset(int codePage) noexcept;

// One entry of the list table: nine levels of one numbering format (23: bullet).
class TkwRTFList : public TkwRTFElement {
 public:
  explicit TkwRTFList(std::uint32_t seed = 0) : FRandom(seed) {}

  AnsiString Encode() override;

  int GetInitialPos() const noexcept { return FInitialPos; }
  const AnsiString& GetListID() const noexcept { return FListID; }
  TkwListSpace GetListSpace() const noexcept { return FListSpace; }
  std::uint8_t GetListType() const noexcept { return FListType; }
  TkwHAlignment GetJustification() const noexcept { return FJustification; }
  char16_t GetSymbol() const noexcept { return FSymbol; }
  int GetFontIndex() const noexcept { return FFontIndex; }
  void SetInitialPos(int value) noexcept { FInitialPos = value; }
  void SetListID(AnsiString value) { FListID = std::move(value); }
  void SetListSpace(TkwListSpace value) noexcept { FListSpace = value; }
  void SetListType(std::uint8_t value) noexcept { FListType = value; }
  void SetJustification(TkwHAlignment value) noexcept { FJustification = value; }
  void SetSymbol(char16_t value) noexcept { FSymbol = value; }
  void SetFontIndex(int value) noexcept { FFontIndex = value; }

  static constexpr std::uint8_t kBulletListType = 23;

 private:
  AnsiString EncodeLevel(int level);
  std::uint32_t Random(std::uint32_t upTo) { return FRandom() % (upTo + 1); }

  int FInitialPos = 0;
  AnsiString FListID;
  TkwListSpace FListSpace = TkwListSpace::lsTab;
  std::uint8_t FListType = 0;
  TkwHAlignment FJustification = TkwHAlignment::haLeft;
  char16_t FSymbol = 0;
  int FFontIndex = 0;
  std::mt19937 FRandom;
};

class TkwRTFHeader : public TkwRTFElement {
 public:
  TkwRTFHeader();

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etHeader; }
  // The prologue, without the closing brace of the document.
  AnsiString Encode() override;

  // Index of the entry with this exact name and the font's character set, appended when absent.
  int AddFontInfoToFontTable(const Font& font);
  // Index of the colour in the written table (from 1; 0 is the automatic colour), appended when absent.
  // Colours are told apart by value: a system colour and the RGB it shows are two entries.
  int AddColorInfoToColorTable(TColor color);
  // A custom style through the shared style manager (name as UTF-8); registers its font and colour.
  int AddStyleToStyleTable(const Font& font, TColor color, std::string_view styleName);
  // A bullet list of symbol in font.
  int AddListToListTable(const Font& font, char16_t symbol, TkwHAlignment justification, TkwListSpace listSpace,
                         int levelStart);
  int AddListToListTable(std::uint8_t listType, TkwHAlignment justification, TkwListSpace listSpace,
                         int levelStart);

  std::uint8_t GetRTFVersion() const noexcept { return FRTFVersion; }
  void SetRTFVersion(std::uint8_t value) noexcept { FRTFVersion = value; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  double GetDefaultTabStop() const noexcept { return FDefaultTabStop; }
  void SetDefaultTabStop(double value) noexcept { FDefaultTabStop = value; }
  const ObjectList<TkwRTFList>& GetListTable() const noexcept { return FListTable; }
  TkwStyleManager& GetStyleManager() const noexcept { return *FStyleManager; }

  // The ANSI code page the prologue declares: 1252 unless set.
  int GetCodePage() const noexcept { return FCodePage; }
  void SetCodePage(int value) noexcept { FCodePage = value; }
  void SetRandomSeed(std::uint32_t seed) { FRandom.seed(seed); }

 private:
  struct TkwFontEntry {
    UnicodeString Name;
    std::uint8_t Charset;
    // The pitch and family of the first font entered under this name that tells one (0: none did).
    std::uint8_t PitchAndFamily = 0;
  };

  AnsiString EncodeStyle(const TkwStyle& style);
  AnsiString EncodeFontTable() const;
  AnsiString EncodeColorTable() const;
  int AddList(std::unique_ptr<TkwRTFList> list);

  std::uint8_t FRTFVersion = 1;
  double FRTFFactor = 0;
  double FDefaultTabStop = 0;
  std::vector<TColor> FColorTable;
  std::vector<TkwFontEntry> FFontTable;
  ObjectList<TkwRTFList> FListTable;
  TkwStyleManagerRef FStyleManager;
  int FCodePage = 1252;
  std::mt19937 FRandom;
};

}  // namespace kw::rtf
