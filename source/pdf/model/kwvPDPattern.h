#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDMatrix.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDContentStream;
class TkwPDRect;
class TkwPDResource;

enum class TkwPatternType : std::uint8_t { ptTiling, ptShading };

// A pattern of a resource dictionary, made by MakePattern and owned by the resource; the pattern object
// belongs to the object store. Owns the wrapper of its cell's content stream and its resources, both made
// on first use. "scn" writes the colour of an uncoloured pattern into FillColor. Raises nothing.
// Not thread-safe.
class TkwPDPattern : public TkwPDElement {
 public:
  TkwPDPattern(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDPattern() override;

  // A tiling pattern for /PatternType 1 (read from the stream's dictionary or from baseObject itself),
  // a shading pattern for anything else; nullptr only for no object.
  [[nodiscard]] static std::unique_ptr<TkwPDPattern> MakePattern(TkwObject* parentDoc, TkwPDElement* parentElement,
                                                                 std::string_view tag, TkwPDBaseObject* baseObject);

  virtual TkwPatternType GetPatternType() const = 0;

  // The wrapper over the pattern's stream (nullptr when the pattern is no stream); every call marks it
  // as a pattern cell.
  TkwPDContentStream* GetContent();
  // /Resources of the pattern's stream; nullptr when absent or when the pattern is no stream.
  TkwPDResource* GetResources();

  const AnsiString& GetTag() const noexcept { return FTag; }
  void SetTag(std::string_view value) { FTag = AnsiString(value); }
  const TkwColorComp& GetFillColor() const noexcept { return FFillColor; }
  void SetFillColor(const TkwColorComp& value) noexcept { FFillColor = value; }
  const TkwColorComp& GetStrokeColor() const noexcept { return FStrokeColor; }
  void SetStrokeColor(const TkwColorComp& value) noexcept { FStrokeColor = value; }
  bool GetIsInnerPattern() const noexcept { return FIsInnerPattern; }
  void SetIsInnerPattern(bool value) noexcept { FIsInnerPattern = value; }

 protected:
  // An entry of the pattern stream's dictionary; nullptr for a pattern that is no stream.
  TkwPDBaseObject* StreamEntry(std::string_view key) const;

 private:
  AnsiString FTag;
  std::unique_ptr<TkwPDContentStream> FContent;
  TkwColorComp FFillColor;
  TkwColorComp FStrokeColor;
  std::unique_ptr<TkwPDResource> FResources;
  bool FResourcesRead = false;
  bool FIsInnerPattern = false;
};

// A tiling pattern: what a device needs to paint its cell repeatedly. Each entry is read once.
class TkwPDTilingPattern : public TkwPDPattern {
 public:
  TkwPDTilingPattern(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDTilingPattern() override;

  TkwPatternType GetPatternType() const override { return TkwPatternType::ptTiling; }
  // /BBox when it is an array, else nullptr.
  TkwPDRect* GetBBox();
  // /XStep and /YStep; -1 when absent or no number.
  double GetCellXSpacing();
  double GetCellYSpacing();
  // /Matrix when it is an array of six (a non-number element reads 0), else the identity.
  const TkwPDMatrix& GetMatrix();
  // /PaintType: 1 coloured, 2 uncoloured. Without an integer entry the pattern counts as coloured.
  int GetPaintType();

 private:
  double ReadSpacing(std::string_view key);

  std::optional<int> FPaintType;
  std::unique_ptr<TkwPDRect> FBBox;
  bool FBBoxRead = false;
  double FCellXSpacing = -1;
  double FCellYSpacing = -1;
  TkwPDMatrix FMatrix;
  bool FMatrixRead = false;
};

// A shading pattern: nothing beyond the base; devices do not paint it.
class TkwPDShaddingPattern : public TkwPDPattern {
 public:
  using TkwPDPattern::TkwPDPattern;
  TkwPatternType GetPatternType() const override { return TkwPatternType::ptShading; }
};

}  // namespace kw
