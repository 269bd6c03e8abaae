#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "Strings.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDColorSpace;
class TkwPDDictionary;
class TkwPDFont;
class TkwPDGState;
class TkwPDPattern;
class TkwPDXObject;

enum class TkwPDResourceType : std::uint8_t {
  resExtGState,
  resColorSpace,
  resPattern,
  resShading,
  resXObject,
  resFont,
  resProcSet,
  resProperties
};

// One resource dictionary (of a page, form, pattern or Type 3 font) turned into model objects category by
// category on first look-up; later look-ups search the lists. Colour spaces are held by shared_ptr so that
// a graphics state which selected one keeps it alive after the resource drops or rebuilds its list.
// Fonts are owned by the resource: a font found by LookUpFont stays valid until Update or destruction.
// XObjects are made all at once on the first look-up and kept for the resource's life; graphics states and
// patterns are made on their first look-up like fonts and kept likewise.
// A /ColorSpace entry that is no dictionary counts as absent. Raises nothing. Not thread-safe.
class TkwPDResource : public TkwPDElement {
 public:
  TkwPDResource(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDResource() override;

  // Each nullptr when nothing matches; an empty name only builds the list. A font this dictionary lacks is
  // looked up in the font fallback, when one is set.
  TkwPDFont* LookUpFont(std::string_view name);
  TkwPDXObject* LookUpXObject(std::string_view name);
  TkwPDGState* LookUpGState(std::string_view name);
  TkwPDPattern* LookUpPattern(std::string_view name);
  const std::shared_ptr<const TkwPDColorSpace>& LookUpColorSpace(std::string_view name);

  // Fonts that could not be made are skipped; GetFont is nullptr outside 0..count-1.
  TkwPDFont* GetFont(int index);
  int GetFontCount();
  // The first font whose name equals postScriptName.
  TkwPDFont* GetFontByName(std::string_view postScriptName);
  // -1 for nullptr.
  int AddFont(std::unique_ptr<TkwPDFont> font);

  // Entries that could not be made are nullptr slots and still counted.
  const std::shared_ptr<const TkwPDColorSpace>& GetColorSpace(int index);
  int GetColorSpaceCount();
  int AddColorSpace(std::shared_ptr<const TkwPDColorSpace> space);

  // GetGState is nullptr outside 0..count-1.
  TkwPDGState* GetGState(int index);
  int GetGStateCount();
  // Each appends (making the list, which then counts as built) and answers the index; -1 for nullptr.
  int AddExtGState(std::unique_ptr<TkwPDGState> state);
  // The index of an XObject already listed over the same object, else appended.
  int AddXObject(std::unique_ptr<TkwPDXObject> xObject);

  // A name made of the type's prefix and a pseudo-random number that is no key of the type's
  // sub-dictionary.
  AnsiString GetResourceName(TkwPDResourceType resourceType);
  // Makes the names of GetResourceName repeatable.
  void SetRandomSeed(std::uint32_t seed) { FRandom.seed(seed); }

  // Fonts and colour spaces are made again from the dictionary on the next look-up.
  void Update() override;

  TkwPDDictionary* GetDictionary() const noexcept;

  // Where fonts this dictionary lacks are looked up (an appearance stream's form resources, /DR); not
  // owned, outlives this resource.
  void SetFontFallback(TkwPDResource* value) noexcept { FFontFallback = value != this ? value : nullptr; }

 private:
  void BuildColorSpaces();
  TkwPDFont* BuildFonts(std::string_view wanted);
  void BuildXObjects();
  TkwPDGState* BuildGStates(std::string_view wanted);
  TkwPDPattern* BuildPatterns(std::string_view wanted);

  std::unique_ptr<std::vector<std::unique_ptr<TkwPDFont>>> FFontList;

  std::unique_ptr<std::vector<std::shared_ptr<const TkwPDColorSpace>>> FColorSpaceList;
  std::unique_ptr<std::vector<std::unique_ptr<TkwPDXObject>>> FXObjectList;
  std::unique_ptr<std::vector<std::unique_ptr<TkwPDGState>>> FGStateList;
  std::unique_ptr<std::vector<std::unique_ptr<TkwPDPattern>>> FPatternList;
  std::minstd_rand FRandom;
  TkwPDResource* FFontFallback = nullptr;
};

}  // namespace kw
