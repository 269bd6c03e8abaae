#pragma once

// Test oracle for the font-program readers: glyph outlines decomposed by FreeType in the readers' outline
// vocabulary, and a comparison of two outlines contour by contour.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kwvTavuCore.h"

namespace kw::test {

// One font face opened by FreeType from a file or from bytes (TrueType, bare CFF, CID-keyed CFF, Type 1
// PFB/PFA). Glyphs load at a size of units-per-em pixels without hinting, so coordinates are font units to
// 1/64. Raises std::runtime_error when FreeType cannot open the face.
class FontOracle {
 public:
  explicit FontOracle(const std::string& fileName, int faceIndex = 0);
  explicit FontOracle(std::vector<std::uint8_t> fontData, int faceIndex = 0);
  FontOracle(const FontOracle&) = delete;
  FontOracle& operator=(const FontOracle&) = delete;
  ~FontOracle();

  int GetUnitsPerEm() const;
  int GetGlyphCount() const;
  // Through the face's selected character map (Unicode when it has one); 0 when unmapped.
  unsigned GetGlyphIndex(std::uint32_t charCode) const;
  // 0 when the face has no glyph names or no such name.
  unsigned GetGlyphIndexByName(const std::string& glyphName) const;

  // The glyph as "moveto", "lineto", "curveto" (quadratic segments raised exactly to cubics) and
  // "closepath" records, in the readers' output space: font units times scale, y pointing down. So scale
  // = dpi * size / 72 / unitsPerEm gives what a reader answers for that size and resolution. Null for a
  // glyph FreeType cannot load as an outline.
  std::unique_ptr<TkwRecList> GetOutline(unsigned glyphIndex, double scale = 1.0) const;

 private:
  struct TFace;
  void Open(int faceIndex);

  std::vector<std::uint8_t> FData;  // FreeType reads memory faces in place
  std::unique_ptr<TFace> FFace;
};

// A closed contour: a start point and segments, each ending where the next begins.
struct OutlineSegment {
  bool IsCurve = false;
  TkwPointF Control1;  // curves only
  TkwPointF Control2;
  TkwPointF End;
};

struct OutlineContour {
  TkwPointF Start;
  std::vector<OutlineSegment> Segments;
};

// Splits an outline of either vocabulary into closed contours: a contour begins at "moveto" or, in
// TrueType outlines, at the first segment after "close"/"addshape"; it ends at "closepath", "endchar",
// "close", "addshape" or the next "moveto". Implicit closes become a line back to the start, and lines of
// no length (within tolerance) are dropped, so explicit and implicit closing compare equal. Contours
// without segments vanish. "transformmatrix" is ignored.
std::vector<OutlineContour> SplitContours(const TkwRecList& outline, float tolerance = 1e-3f);

struct OutlineCompareOptions {
  float Tolerance = 1.0f / 64;  // absolute, in the outlines' units
  bool CompareControlPoints = true;
};

// Contours must match in order and count; within a contour the segments must match as a cycle, so the
// start point may differ. The failure message names the first contour that differs and why.
::testing::AssertionResult OutlinesMatch(const TkwRecList* actual, const TkwRecList* expected,
                                         const OutlineCompareOptions& options = {});

}  // namespace kw::test
