#pragma once

// Drawings of a Word 97-2003 file: the shape anchors of the main document and the headers, the text-box
// story ranges, the Office Art data (picture store and shape properties) and the inline pictures of the
// Data stream. Every reader here works on bytes it is given and reads nothing outside them: counts come from
// the lengths, records are walked by their own headers inside their parent, and sizes beyond the data give
// no picture.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "kwClasses.h"

namespace kw::readers {

// One shape anchor. Rect is in pixels relative to the frames Bx (horizontal: 0 margin, 1 page, 2 column) and
// By (vertical: 0 margin, 1 page, 2 paragraph) name, unless the anchored shape names its own frames: then
// RelativeH and RelativeV (set from the shape's properties, -1 for none) count instead.
struct TkwSPA {
  std::int64_t Lid = 0;  // the shape id
  TRect Rect{};
  int Bx = 0;
  int By = 0;
  int RelativeH = -1;
  int RelativeV = -1;
  int Wr = 0;
  int Wrk = 0;
  bool FBelowText = false;
  bool FAnchorLock = false;
};

// The anchors of one story (the main document or the header story): CP[i] is the position in that story
// of the anchor character of SPA[i].
struct TkwPlcfSpa {
  std::vector<std::int64_t> CP;
  std::vector<TkwSPA> SPA;
};

struct TkwFTXBXNonReusable {
  std::int64_t CTxbx = 0;
  std::int64_t CTxbxEdit = 0;
};

struct TkwFTXBXSReusable {
  std::int64_t INextReuse = 0;
  std::int64_t CReusable = 0;
};

// One text-box story range: the positions [CpStart, CpEnd] of the text-box story. A reusable range was freed
// by the writer: it belongs to no shape, whatever shape id it still carries.
struct TkwFTXBXS {
  std::int64_t CpStart = 0;
  std::int64_t CpEnd = 0;
  std::int64_t Lid = 0;
  bool Reusable = false;
  TkwFTXBXNonReusable FTXBXNonReusable;
  TkwFTXBXSReusable FTXBXSReusable;
};

// The properties of one shape the reader uses. Lengths in pixels.
struct TkwShapesProperties {
  std::vector<std::uint8_t> ImageStream;  // the picture, as it can be drawn
  TkwDrawingHAlignment HAlignment = TkwDrawingHAlignment::dhaNoAlignment;
  TkwDrawingVAlignment VAlignment = TkwDrawingVAlignment::dvaNoAlignment;
  double LineWidth = 0;
  TkwRGBColor FillColor{255, 255, 255};
  bool Filled = true;  // false: the fill is switched off
  TkwRGBColor LineColor{0, 0, 0};
  bool HasLine = true;  // false: the outline is switched off
  // The text's inner margins (pixels): 0.1 in at the sides and 0.05 in above and below unless the shape says.
  double MarginLeft = 9.6;
  double MarginRight = 9.6;
  double MarginTop = 4.8;
  double MarginBottom = 4.8;
  TkwAutoFit ShapeAutoFit = TkwAutoFit::afNoAutoFit;
  TkwTextAnchor TextAnchor = TkwTextAnchor::taTop;
  // The shape sits in its line like a character (pseudo-inline) rather than floating at its anchor.
  bool PseudoInline = false;
  // The text id: the text-box story range (1-based) in the high half, the box's place in its chain in the
  // low half; 0 for none.
  std::uint32_t TextId = 0;
  // The shape's kind as its shape record names it (1 rectangle, 2 rounded rectangle, 3 ellipse, 20 line,
  // 75 picture frame, 202 text box, ...), -1 when it has none; its mirrorings.
  int ShapeType = -1;
  bool FlipH = false;
  bool FlipV = false;
  // Hidden shapes are not shown.
  bool Hidden = false;
  // Clockwise turn of the shape in degrees.
  double Rotation = 0;
  // The frames the shape's position counts from, when it names them: horizontally 0 the margin, 1 the page,
  // 2 the column; vertically 0 the margin, 1 the page, 2 the paragraph; -1 for none (the character and the
  // line frames are left to the anchor's). Where named, they hold over the anchor's frames.
  int RelativeH = -1;
  int RelativeV = -1;
  // How the text runs: 0 across, 1 and 3 down the page (turned clockwise), 2 up the page, 5 down, upright.
  int TextFlow = 0;
  // The picture's contrast factor (1 leaves it) and brightness (-1 to 1, 0 leaves it).
  double PictureContrast = 1;
  double PictureBrightness = 0;

  bool IsImage() const noexcept { return !ImageStream.empty(); }
};

// One shape of a group: its id and its rectangle in the group's own coordinates.
struct TkwDocGroupChild {
  std::int64_t Lid = 0;
  TRect Anchor{};
};

// A group of shapes: the rectangle its coordinates span and its shapes (groups among them) in drawing order.
struct TkwDocShapeGroup {
  TRect Frame{};
  std::vector<TkwDocGroupChild> Children;
};

// The Office Art data: the picture store in file order (an entry without data keeps its place, empty), the
// shape properties by shape id (the drawing group's defaults under -1) and the groups by their shape id.
struct TkwDocDrawings {
  std::vector<std::vector<std::uint8_t>> BinaryImages;
  std::map<std::int64_t, TkwShapesProperties> ShapesProperties;
  std::map<std::int64_t, TkwDocShapeGroup> Groups;
};

// A picture of the Data stream with its shown size in pixels.
struct TkwDocInlinePicture {
  std::vector<std::uint8_t> Data;
  int Width = 0;
  int Height = 0;
};

// The anchors of the table at `fc` (`lcb` bytes) of the table stream: (lcb - 4) / 30 of them, as far as the
// stream holds them.
TkwPlcfSpa ReadDocShapeAnchors(std::span<const std::uint8_t> tableStream, std::int64_t fc, std::int64_t lcb);

// The text-box story ranges of the table at `fc` (`lcb` bytes) in table order, freed ones among them:
// (lcb - 4) / 26 of them, as far as the stream holds them.
std::vector<TkwFTXBXS> ReadDocTextBoxStories(std::span<const std::uint8_t> tableStream, std::int64_t fc,
                                             std::int64_t lcb);

// The story range of the shape `lid` whose text id is `textId`, among ranges that were not freed: the range
// carrying the shape id (the one the text id numbers, when several do, else the first), else the range the
// text id numbers when the box starts its chain; nullptr when none fits.
const TkwFTXBXS* FindDocTextBoxStory(std::span<const TkwFTXBXS> ranges, std::int64_t lid, std::uint32_t textId);

// The Office Art data at `fc` (`lcb` bytes) of the table stream; the pictures of the store are read from
// the WordDocument stream. Containers nest at most 64 deep; a record that overruns its parent ends it.
TkwDocDrawings ReadDocDrawings(std::span<const std::uint8_t> tableStream, std::span<const std::uint8_t> wordDocument,
                               std::int64_t fc, std::int64_t lcb);

// The picture whose header is at `offset` of the Data stream; nothing when the header, its shape container
// or its data do not lie inside the stream or hold no data.
std::optional<TkwDocInlinePicture> ReadDocInlinePicture(std::span<const std::uint8_t> dataStream, std::int64_t offset);

// The picture data of the picture record at `offset` (its header first), at most `size` bytes with the
// header: the data after the record's identifiers, metafiles inflated when stored deflated. Empty when the
// record does not lie in the data or holds nothing to show.
std::vector<std::uint8_t> ReadDocBlip(std::span<const std::uint8_t> bytes, std::int64_t offset, std::int64_t size);

}  // namespace kw::readers
