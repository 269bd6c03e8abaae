#pragma once

// Glyph records of the glyf table and the decoded form of a simple glyph.

#include <cstdint>
#include <vector>

#include "kwvTrueTypeTables.h"

namespace kw {

// What the handler keeps of a glyph between requests: where it is and its header. Offset holds
// TkwTrueTypeLocaTable::kEmptyGlyph for a glyph without data.
struct TkwTrueTypeGlyfInfo {
  int Id = 0;
  std::int64_t Offset = TkwTrueTypeLocaTable::kEmptyGlyph;
  UnicodeString Name;
  int NumberOfContours = 0;
  int XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  bool IsComposite = false;
};

// A simple glyph decoded for one outline: coordinates in font units, y up.
struct TkwTrueTypeGlyfSimple {
  std::vector<int> EndPtsOfContours;
  int InstructionLength = 0;
  TkwByteArray Instructions;
  TkwByteArray Flags;
  std::vector<std::int64_t> XCoordinates;
  std::vector<std::int64_t> YCoordinates;
  std::vector<bool> OnCurve;

  // Reads the glyph body after its 10-byte header. Raises EReadError when a 16-bit value runs past the
  // end of the stream; answers false, having read nothing more, when the glyph holds more than maxPoints
  // points.
  bool Read(TkwTrueTypeReader& r, int numberOfContours, int maxPoints);
};

// The placement of a composite component: x' = a x + c y + e, y' = b x + d y + f, in font units, y up.
struct TkwComponentTransform {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // This placement applied after inner: the placement of a component of a component.
  TkwComponentTransform Then(const TkwComponentTransform& outer) const noexcept;
};

}  // namespace kw
