// Drawings of Word 97-2003 files: shape anchors, text-box ranges, the Office Art picture store and shape
// properties, inline pictures, and the pictures and text boxes they give the story items.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "DocTestUtil.h"
#include "Exceptions.h"
#include "Streams.h"
#include "kwDOCDrawings.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMResources.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMTextBoxes.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// An Office Art record: header (version 0xF for containers), then the body.
Bytes Record(int type, int instance, const Bytes& body, bool container = false) {
  Bytes out;
  Put16(out, static_cast<std::uint32_t>((instance << 4) | (container ? 0xF : 0)));
  Put16(out, static_cast<std::uint32_t>(type));
  Put32(out, static_cast<std::uint32_t>(body.size()));
  Append(out, body);
  return out;
}

Bytes Options(const std::vector<std::pair<int, std::uint32_t>>& properties) {
  Bytes body;
  for (const auto& [number, value] : properties) {
    Put16(body, static_cast<std::uint32_t>(number));
    Put32(body, value);
  }
  return Record(0xF00B, static_cast<int>(properties.size()), body);
}

Bytes Shape(std::uint32_t id, const std::vector<std::pair<int, std::uint32_t>>& properties) {
  Bytes fsp;
  Put32(fsp, id);
  Put32(fsp, 0);
  Bytes body = Record(0xF00A, 0, fsp);
  Append(body, Options(properties));
  return Record(0xF004, 0, body, true);
}

// A PNG picture record: 17 identifier bytes, then the data.
Bytes PngBlip(const Bytes& data) {
  Bytes body(17, 0xAA);
  Append(body, data);
  return Record(0xF01E, 0x6E0, body);
}

// An EMF picture record with the metafile deflated (or stored) after its header.
Bytes EmfBlip(const Bytes& metafile, bool deflate) {
  Bytes stored = metafile;
  if (deflate) {
    uLongf size = compressBound(static_cast<uLong>(metafile.size()));
    stored.resize(size);
    compress(stored.data(), &size, metafile.data(), static_cast<uLong>(metafile.size()));
    stored.resize(size);
  }
  Bytes body(16, 0xBB);                                   // identifier
  Put32(body, static_cast<std::uint32_t>(metafile.size()));  // uncompressed size
  body.resize(body.size() + 24, 0);                       // bounds and size
  Put32(body, static_cast<std::uint32_t>(stored.size()));
  body.push_back(deflate ? 0 : 0xFE);
  body.push_back(0xFE);
  Append(body, stored);
  return Record(0xF01A, 0x3D4, body);
}

// A picture store entry pointing at `delay` of the WordDocument stream, `size` bytes.
Bytes StoreEntry(std::uint32_t size, std::uint32_t delay) {
  Bytes body(20, 0);
  Put32(body, size);
  Put32(body, 1);
  Put32(body, delay);
  Put32(body, 0);
  return Record(0xF007, 6, body);
}

Bytes Picture(std::size_t size, std::uint8_t seed) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>(seed + i * 7);
  return data;
}

TEST(TkwDOCDrawingsTest, AnchorsCountFromTheTableLength) {
  // Two anchors; the last position is neither the text length nor one past it.
  Bytes table(3, 0);
  for (std::uint32_t cp : {5u, 9u, 77u}) Put32(table, cp);
  const std::int32_t twips[2][4] = {{-1440, 720, 1440, 2160}, {0, 0, 150, 300}};
  const std::uint32_t flags[2] = {(1u << 1) | (1u << 3) | (2u << 5) | (2u << 9) | 0x4000, (2u << 3) | (1u << 5)};
  for (int i = 0; i < 2; ++i) {
    Put32(table, 1025 + i);
    for (std::int32_t v : twips[i]) Put32(table, static_cast<std::uint32_t>(v));
    Put16(table, flags[i]);
    Put32(table, 0);
  }
  const auto lcb = static_cast<std::int64_t>(table.size()) - 3;
  TkwPlcfSpa anchors = ReadDocShapeAnchors(table, 3, lcb);
  ASSERT_EQ(anchors.CP, (std::vector<std::int64_t>{5, 9}));
  ASSERT_EQ(anchors.SPA.size(), 2u);
  const TkwSPA& first = anchors.SPA[0];
  EXPECT_EQ(first.Lid, 1025);
  EXPECT_EQ(first.Rect, (TRect{-96, 48, 96, 144}));  // the negative left keeps its sign
  EXPECT_EQ(std::tie(first.Bx, first.By, first.Wr, first.Wrk, first.FBelowText, first.FAnchorLock),
            std::make_tuple(1, 1, 2, 2, true, false));
  EXPECT_EQ(anchors.SPA[1].By, 2);
  EXPECT_EQ(anchors.SPA[1].Wr, 1);

  // A length beyond the stream reads the anchors the stream holds; one cut short is dropped.
  EXPECT_EQ(ReadDocShapeAnchors(table, 3, lcb + 1000).SPA.size(), 2u);
  table.resize(table.size() - 1);
  EXPECT_EQ(ReadDocShapeAnchors(table, 3, lcb).SPA.size(), 1u);
  EXPECT_TRUE(ReadDocShapeAnchors(table, 4000, lcb).SPA.empty());
}

TEST(TkwDOCDrawingsTest, TextBoxRangesInTableOrder) {
  Bytes table;
  for (std::uint32_t cp : {0u, 12u, 20u, 30u}) Put32(table, cp);
  const std::uint32_t lids[3] = {1026, 1027, 1026};
  for (int i = 0; i < 3; ++i) {
    Put32(table, static_cast<std::uint32_t>(i == 1 ? -1 : 1));
    Put32(table, i == 1 ? 0 : 3);
    Put16(table, i == 1 ? 1 : 0);
    Put32(table, 0);
    Put32(table, lids[i]);
    Put32(table, 0);
  }
  const std::vector<TkwFTXBXS> ranges = ReadDocTextBoxStories(table, 0, static_cast<std::int64_t>(table.size()));
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].Lid, 1026);
  EXPECT_EQ(ranges[0].CpStart, 0);
  EXPECT_EQ(ranges[0].CpEnd, 11);
  EXPECT_FALSE(ranges[0].Reusable);
  EXPECT_EQ(ranges[0].FTXBXNonReusable.CTxbxEdit, 3);
  EXPECT_TRUE(ranges[1].Reusable);
  EXPECT_EQ(ranges[1].FTXBXSReusable.INextReuse, -1);
  EXPECT_EQ(ranges[1].CpStart, 12);
  EXPECT_EQ(ranges[1].CpEnd, 19);
  EXPECT_EQ(ranges[2].Lid, 1026);
  EXPECT_EQ(ranges[2].CpStart, 20);
  // A length beyond the stream reads the ranges the stream holds.
  const std::vector<TkwFTXBXS> beyond = ReadDocTextBoxStories(table, 0, static_cast<std::int64_t>(table.size()) + 1000);
  ASSERT_EQ(beyond.size(), 3u);
  EXPECT_EQ(beyond[2].CpEnd, 29);
  EXPECT_TRUE(ReadDocTextBoxStories(table, static_cast<std::int64_t>(table.size()), 82).empty());
}

// Stories are found by the shape id the range carries and by the shape's text id (range number in the
// high half, place in the chain in the low half); freed ranges belong to no shape.
TEST(TkwDOCDrawingsTest, TextBoxStoryOfAShape) {
  const auto range = [](std::int64_t lid, bool freed) {
    TkwFTXBXS r;
    r.Lid = lid;
    r.Reusable = freed;
    return r;
  };
  // Two freed ranges still carrying shape ids, the used ranges of 2050 and 2051, a second used range of
  // 2050, a range without a shape id, a freed range without one.
  const std::vector<TkwFTXBXS> ranges = {range(2050, true),  range(2051, true), range(2050, false),
                                         range(2051, false), range(2050, false), range(0, false),
                                         range(0, true)};
  struct TCase {
    std::int64_t Lid;
    std::uint32_t TextId;
    int Expected;  // index in `ranges`, -1 for none
  };
  const TCase cases[] = {
      {2050, 0x30000, 2},   {2051, 0x40000, 3},  // shape id and text id agree
      {2050, 0, 2},         {2051, 0, 3},        // no text id: the first used range of the id
      {2050, 0x50000, 4},                        // the text id tells two used ranges of one id apart
      {2050, 0x10000, 2},                        // a text id numbering a freed range: the shape id's range
      {2051, 0x30000, 3},                        // the shape id wins over a text id naming another's range
      {3000, 0x60000, 5},                        // no range carries the shape id: the text id's range
      {3000, 0x60001, -1},                       // a box further down its chain has no text of its own
      {3000, 0x70000, -1},  {3000, 0x10000, -1},  // the text id's range was freed
      {3000, 0x80000, -1},  {3000, 0, -1},       // out of the table, no text id
      {2050, 0xFFFF0000, 2},
  };
  for (const TCase& c : cases) {
    const TkwFTXBXS* found = FindDocTextBoxStory(ranges, c.Lid, c.TextId);
    EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - ranges.data()), c.Expected)
        << c.Lid << " " << std::hex << c.TextId;
  }
  EXPECT_EQ(FindDocTextBoxStory({}, 2050, 0x10000), nullptr);
}

// A shape container with its id and a rectangle record (0xF009 a group's own coordinates, 0xF00F its place
// in the group around it).
Bytes PlacedShape(std::uint32_t id, std::vector<std::pair<int, TRect>> rects) {
  Bytes fsp;
  Put32(fsp, id);
  Put32(fsp, 0);
  Bytes body = Record(0xF00A, 0, fsp);
  for (const auto& [type, rect] : rects) {
    Bytes r;
    for (int v : {rect.Left, rect.Top, rect.Right, rect.Bottom}) Put32(r, static_cast<std::uint32_t>(v));
    Append(body, Record(type, 0, r));
  }
  return Record(0xF004, 0, body, true);
}

// Groups inside the drawing's outermost group: each by its first shape's id, with its coordinates and its
// members' places in them; a group inside a group is a member of it.
TEST(TkwDOCDrawingsTest, ShapeGroups) {
  Bytes inner = PlacedShape(2050, {{0xF009, {0, 0, 100, 100}}, {0xF00F, {500, 0, 1000, 500}}});
  Append(inner, PlacedShape(2051, {{0xF00F, {10, 20, 90, 80}}}));
  Bytes outer = PlacedShape(2048, {{0xF009, {-200, 0, 1000, 500}}});
  Append(outer, PlacedShape(2049, {{0xF00F, {0, 0, 500, 500}}}));
  Append(outer, Record(0xF003, 0, inner, true));
  Bytes top = PlacedShape(1024, {{0xF009, {0, 0, 0, 0}}});
  Append(top, Record(0xF003, 0, outer, true));
  Append(top, PlacedShape(1025, {}));
  Bytes table = Record(0xF000, 0, {}, true);
  table.push_back(0);
  Append(table, Record(0xF002, 0, Record(0xF003, 0, top, true), true));
  const TkwDocDrawings drawings = ReadDocDrawings(table, {}, 0, static_cast<std::int64_t>(table.size()));
  ASSERT_EQ(drawings.Groups.size(), 2u);  // the outermost group is no shape
  const TkwDocShapeGroup& group = drawings.Groups.at(2048);
  EXPECT_EQ(group.Frame, (TRect{-200, 0, 1000, 500}));
  ASSERT_EQ(group.Children.size(), 2u);
  EXPECT_EQ(group.Children[0].Lid, 2049);
  EXPECT_EQ(group.Children[0].Anchor, (TRect{0, 0, 500, 500}));
  EXPECT_EQ(group.Children[1].Lid, 2050);
  EXPECT_EQ(group.Children[1].Anchor, (TRect{500, 0, 1000, 500}));
  const TkwDocShapeGroup& nested = drawings.Groups.at(2050);
  EXPECT_EQ(nested.Frame, (TRect{0, 0, 100, 100}));
  ASSERT_EQ(nested.Children.size(), 1u);
  EXPECT_EQ(nested.Children[0].Anchor, (TRect{10, 20, 90, 80}));
  // Cut anywhere, the data gives what it holds and nothing outside.
  for (std::size_t cut = 1; cut < table.size(); ++cut)
    (void)ReadDocDrawings(Bytes(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(cut)), {}, 0,
                          static_cast<std::int64_t>(table.size()));
}

// A shape of the given kind and shape-record flags with its options.
Bytes KindShape(std::uint32_t id, int kind, std::uint32_t flags, const std::vector<std::pair<int, std::uint32_t>>& options) {
  Bytes fsp;
  Put32(fsp, id);
  Put32(fsp, flags);
  Bytes body = Record(0xF00A, kind, fsp);
  Append(body, Options(options));
  return Record(0xF004, 0, body, true);
}

// The shape record's kind and mirrorings, the turn, the text's flow and the picture's contrast (16.16 fixed)
// and brightness (1/32768), as the options give them; a shape without them keeps the defaults.
TEST(TkwDOCDrawingsTest, ShapeKindsTurnsAndPictureAdjustments) {
  Bytes top = PlacedShape(1024, {{0xF009, {0, 0, 0, 0}}});
  Append(top, KindShape(1025, 20, 0xA00 | 0x40, {{4, 90u << 16}}));
  Append(top, KindShape(1026, 202, 0xA00, {{136, 2}}));
  Append(top, KindShape(1027, 75, 0xA00 | 0x80, {{264, 0xB333}, {265, 0x2666}}));
  Append(top, KindShape(1028, 75, 0xA00, {{264, 0x20000}, {265, static_cast<std::uint32_t>(-16384)}}));
  Append(top, KindShape(1029, 3, 0xA00, {}));
  Bytes table = Record(0xF000, 0, {}, true);
  table.push_back(0);
  Append(table, Record(0xF002, 0, Record(0xF003, 0, top, true), true));
  const TkwDocDrawings drawings = ReadDocDrawings(table, {}, 0, static_cast<std::int64_t>(table.size()));
  const TkwShapesProperties& line = drawings.ShapesProperties.at(1025);
  EXPECT_EQ(line.ShapeType, 20);
  EXPECT_TRUE(line.FlipH);
  EXPECT_FALSE(line.FlipV);
  EXPECT_DOUBLE_EQ(line.Rotation, 90);
  EXPECT_EQ(drawings.ShapesProperties.at(1026).TextFlow, 2);
  const TkwShapesProperties& washed = drawings.ShapesProperties.at(1027);
  EXPECT_NEAR(washed.PictureContrast, 0.7, 0.001);
  EXPECT_NEAR(washed.PictureBrightness, 0.3, 0.001);
  EXPECT_TRUE(washed.FlipV);
  const TkwShapesProperties& dark = drawings.ShapesProperties.at(1028);
  EXPECT_DOUBLE_EQ(dark.PictureContrast, 2);
  EXPECT_DOUBLE_EQ(dark.PictureBrightness, -0.5);
  const TkwShapesProperties& ellipse = drawings.ShapesProperties.at(1029);
  EXPECT_EQ(ellipse.ShapeType, 3);
  EXPECT_DOUBLE_EQ(ellipse.PictureContrast, 1);
  EXPECT_DOUBLE_EQ(ellipse.PictureBrightness, 0);
  EXPECT_EQ(ellipse.TextFlow, 0);
}

// A picture header in the Data stream at `offset`: goal sizes and scales, the shape container, then the
// store entry with its picture record.
Bytes InlinePicture(std::size_t offset, std::int16_t dxaGoal, std::int16_t dyaGoal, std::uint16_t mx, std::uint16_t my,
                    const Bytes& blip, bool named) {
  Bytes after;
  if (named) {
    after.push_back(3);
    Append(after, {'a', 'b', 'c'});
  }
  Append(after, Record(0xF004, 0, Shape(1, {}), true));
  Bytes entry(33, 0);
  entry.push_back(2);  // name length
  entry.push_back(0);
  entry.push_back(0);
  Append(entry, {'x', 0});
  Append(entry, blip);
  Append(after, Record(0xF007, 5, entry));
  Bytes data(offset, 0);
  Bytes header;
  Put32(header, static_cast<std::uint32_t>(68 + after.size()));
  Put16(header, 68);
  Put16(header, named ? 102 : 100);
  header.resize(28, 0);
  Put16(header, static_cast<std::uint16_t>(dxaGoal));
  Put16(header, static_cast<std::uint16_t>(dyaGoal));
  Put16(header, mx);
  Put16(header, my);
  header.resize(68, 0);
  Append(data, header);
  Append(data, after);
  return data;
}

TEST(TkwDOCDrawingsTest, InlinePictures) {
  const Bytes jpeg = Picture(64, 5);
  Bytes jpegBlip(17, 0);
  Append(jpegBlip, jpeg);
  jpegBlip = Record(0xF01D, 0x46A, jpegBlip);
  for (const bool named : {false, true}) {
    const Bytes data = InlinePicture(20, 1440, 720, 1000, 1000, jpegBlip, named);
    const auto picture = ReadDocInlinePicture(data, 20);
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->Data, jpeg);
    EXPECT_EQ(picture->Width, 96);
    EXPECT_EQ(picture->Height, 48);
  }
  const Bytes scaled = InlinePicture(0, 1440, 1440, 500, 1500, jpegBlip, false);
  EXPECT_EQ(ReadDocInlinePicture(scaled, 0)->Width, 48);
  EXPECT_EQ(ReadDocInlinePicture(scaled, 0)->Height, 144);
  const Bytes metafile = Picture(100, 4);
  const Bytes emf = InlinePicture(0, 1440, 1440, 1000, 1000, EmfBlip(metafile, true), false);
  EXPECT_EQ(ReadDocInlinePicture(emf, 0)->Data, metafile);

  // A DIB blip is a bitmap without its file header: the picture gets one, its bits after the palette.
  struct TDib {
    std::uint16_t BitCount;
    std::uint32_t ColorsUsed;
    std::uint32_t BitsAt;
  };
  for (const TDib& d : {TDib{24, 0, 14 + 40}, TDib{8, 0, 14 + 40 + 256 * 4}, TDib{4, 3, 14 + 40 + 3 * 4}}) {
    SCOPED_TRACE(d.BitCount);
    Bytes dib;
    Put32(dib, 40);
    Put32(dib, 2);
    Put32(dib, 2);
    Put16(dib, 1);
    Put16(dib, d.BitCount);
    dib.resize(32, 0);
    Put32(dib, d.ColorsUsed);
    dib.resize(d.BitsAt - 14 + 16, 0x5A);
    Bytes dibBlip(17, 0);
    Append(dibBlip, dib);
    const Bytes data = InlinePicture(0, 1440, 1440, 1000, 1000, Record(0xF01F, 0x7A8, dibBlip), false);
    const auto picture = ReadDocInlinePicture(data, 0);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->Data.size(), 14 + dib.size());
    EXPECT_EQ(picture->Data[0], 'B');
    EXPECT_EQ(picture->Data[1], 'M');
    const auto u32 = [&](std::size_t at) {
      return std::uint32_t(picture->Data[at] | picture->Data[at + 1] << 8 | picture->Data[at + 2] << 16 |
                           picture->Data[at + 3] << 24);
    };
    EXPECT_EQ(u32(2), picture->Data.size());
    EXPECT_EQ(u32(10), d.BitsAt);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), picture->Data.begin() + 14));
  }

  // Sizes that pass the stream or fall below the data offset give no picture.
  Bytes damaged = InlinePicture(0, 1440, 720, 1000, 1000, jpegBlip, false);
  EXPECT_FALSE(ReadDocInlinePicture(damaged, 1).has_value());
  EXPECT_FALSE(ReadDocInlinePicture(damaged, static_cast<std::int64_t>(damaged.size())).has_value());
  damaged[0] = static_cast<std::uint8_t>(damaged.size() + 1);
  EXPECT_FALSE(ReadDocInlinePicture(damaged, 0).has_value());
  damaged[0] = 70;
  EXPECT_FALSE(ReadDocInlinePicture(damaged, 0).has_value());
  Bytes longShape = InlinePicture(0, 1440, 720, 1000, 1000, jpegBlip, false);
  longShape[68 + 4] = 0xF0;  // the shape container's length passes the picture
  EXPECT_FALSE(ReadDocInlinePicture(longShape, 0).has_value());
}

}  // namespace
}  // namespace kw::readers

namespace kw::readers {
namespace {

using test::TOpenedDoc;

std::unique_ptr<TOpenedDoc> OpenDoc(const std::filesystem::path& path) {
  auto doc = std::make_unique<TOpenedDoc>();
  doc->Package = std::make_unique<TkwDOCPackage>(path.string(), u"");
  doc->Parser = std::make_unique<TkwDOCParser>(*doc->Package, doc->Mediator);
  ObjectList<TkwStyle> styles = doc->Parser->GetStylesParser()->GetEnumerator();
  while (!styles.IsEmpty()) doc->Mediator.GetWordStyles().Add(styles.Extract(0));
  doc->Main().Initialize();
  return doc;
}

// The drawings of the items, in order: "I(w x h)" inline pictures, "F(x,y w x h)" floating ones, text boxes
// as B{paragraph texts} with their size, table cells as [items]; with `text`, paragraphs outside boxes too.
void Drawings(const TkwDocItem& item, std::string& out, bool text = false) {
  if (const auto* image = dynamic_cast<const TkwWordImage*>(&item)) {
    const TRect r = image->GetBoundingRect();
    const std::string size = std::to_string(image->GetWidth()) + "x" + std::to_string(image->GetHeight());
    out += image->GetIsInLine() ? "I(" + size + ")"
                                : "F(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + size + ")";
    Stream* data = image->GetImageStream();
    if (data == nullptr || data->GetSize() == 0) out += "!nodata";
    return;
  }
  if (const auto* words = dynamic_cast<const TkwTextitem*>(&item)) {
    if (text) out += UnicodeToUTF8(words->GetText());
    return;
  }
  if (const auto* box = dynamic_cast<const TkwTextBox*>(&item)) {
    out += "B(" + std::to_string(box->GetWidth()) + "x" + std::to_string(box->GetHeight()) + "){";
    for (int i = 0; i < box->GetCount(); ++i) {
      if (i > 0) out += "|";
      Drawings(*box->GetItem(i), out, true);
    }
    out += "}";
    return;
  }
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(&item)) {
    for (int r = 0; r < table->GetRows().GetCount(); ++r)
      for (int c = 0; c < table->GetRows()[r]->GetCells().GetCount(); ++c) {
        const TkwTableCell& cell = *table->GetRows()[r]->GetCells()[c];
        if (text) out += "[";
        for (int k = 0; k < cell.GetDocItems().GetCount(); ++k) Drawings(*cell.GetDocItems()[k], out, text);
        if (text) out += "]";
      }
    return;
  }
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item))
    for (int i = 0; i < composite->GetCount(); ++i) Drawings(*composite->GetItem(i), out, text);
}

std::string BodyDrawings(TOpenedDoc& doc, bool text = false) {
  doc.Main().Sections();
  std::string out;
  ObjectList<TkwDocItem> items = doc.Main().GetEnumerator();
  for (int i = 0; i < items.GetCount(); ++i) {
    Drawings(*items[i], out, text);
    if (text) out += "\n";
  }
  return out;
}

template <typename T>
std::vector<const T*> Find(const TkwDocItem& item) {
  std::vector<const T*> found;
  if (const auto* match = dynamic_cast<const T*>(&item)) found.push_back(match);
  if (const auto* table = dynamic_cast<const flow::TkwTable*>(&item)) {
    for (int r = 0; r < table->GetRows().GetCount(); ++r)
      for (int c = 0; c < table->GetRows()[r]->GetCells().GetCount(); ++c)
        for (const auto& inner : table->GetRows()[r]->GetCells()[c]->GetDocItems())
          for (const T* more : Find<T>(*inner)) found.push_back(more);
  } else if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(&item)) {
    for (int i = 0; i < composite->GetCount(); ++i)
      for (const T* more : Find<T>(*composite->GetItem(i))) found.push_back(more);
  }
  return found;
}

// Sizes as the office suite shows them (pdfimages on its PDF): 100 x 75 pictures inline and floating, a
// half-size and a stretched one, the floating PNG of 189 x 55; the embedded spreadsheet object is not a picture.
TEST(TkwDOCDrawingsTest, CorpusPictures) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path dir = std::filesystem::path(KW_CORPUS_DIR) / "doc";
  auto floating = OpenDoc(dir / "FloatingPictures.doc");
  EXPECT_EQ(BodyDrawings(*floating),
            "I(100x75)I(100x75)I(100x75)I(100x75)I(100x75)I(90x61)I(100x75)I(100x75)I(100x75)I(100x75)I(100x75)"
            "I(50x38)I(200x60)I(100x75)F(204,48 100x75)F(228,42 100x75)F(0,0 100x75)F(0,0 100x75)");
  auto png = OpenDoc(dir / "PngPicture.doc");
  EXPECT_EQ(BodyDrawings(*png), "F(194,0 188x55)");

  // The floating PNG is shape 1026; a picture of the Data stream at offset 1026 would be named alike.
  png = OpenDoc(dir / "PngPicture.doc");
  auto other = std::make_unique<TkwImageResource>(u"1026");
  other->SetResourceStream(std::make_unique<MemoryStream>(Bytes{1, 2, 3}));
  png->Mediator.GetResourceCollection().AddResource(std::move(other));
  png->Main().Sections();
  ObjectList<TkwDocItem> items = png->Main().GetEnumerator();
  std::vector<const TkwWordImage*> pictures;
  for (const auto& item : items)
    for (const TkwWordImage* picture : Find<TkwWordImage>(*item)) pictures.push_back(picture);
  ASSERT_EQ(pictures.size(), 1u);
  Stream* data = pictures[0]->GetImageStream();
  ASSERT_NE(data, nullptr);
  data->SetPosition(0);
  const Bytes bytes = data->ReadRemaining();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
}

const std::filesystem::path kFixtures = std::filesystem::path(KW_TEST_DATA_DIR) / "readers";

// A group's two text boxes, which set no property but their text, stand at their places in the group: its
// 600 x 192 pixels from the margins, split 480 : 40 : 480 in the group's 1000 units.
TEST(TkwDOCDrawingsTest, GroupedTextBoxes) {
  const auto path = std::filesystem::path(KW_TEST_DATA_DIR) / "word" / "mends" / "grouped_text_boxes.doc";
  auto doc = OpenDoc(path);
  EXPECT_EQ(BodyDrawings(*doc, true),
            "Before the boxes\n"
            "Boxes: B(288x192){\u65e5\u672c\u8a9e\u306e\u6587\u7ae0}B(288x192){English text}\n"
            "After the boxes\n");
  doc = OpenDoc(path);
  doc->Main().Sections();
  ObjectList<TkwDocItem> items = doc->Main().GetEnumerator();
  std::vector<const TkwTextBox*> boxes;
  for (const auto& item : items)
    for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->GetPositionX(), 0);
  EXPECT_EQ(boxes[1]->GetPositionX(), 312);
  for (const TkwTextBox* box : boxes) {
    EXPECT_EQ(box->GetPositionY(), 0);
    EXPECT_EQ(box->GetHRelativePosition(), TkwHRelativePosition::hrpMargin);
    EXPECT_EQ(box->GetVRelativePosition(), TkwVRelativePosition::vrpMargin);
  }
}

// A drawing canvas: its background, a picture frame without a picture, shows nothing; its two boxes show
// the stories of the third and fourth ranges, past two freed ranges that still carry the boxes' shape ids,
// at their places: the canvas is 480 x 144 pixels from the margins over 4800 x 1440 units. Anchored in the
// result of a SHAPE field, as Word stores a canvas, it reads the same: the field's result is ordinary
// content, its instruction and its picture character without a picture show nothing.
TEST(TkwDOCDrawingsTest, CanvasTextBoxes) {
  for (const char* name : {"canvas_text_boxes.doc", "shape_field_canvas.doc"}) {
    SCOPED_TRACE(name);
    const auto path = std::filesystem::path(KW_TEST_DATA_DIR) / "word" / "mends" / name;
    auto doc = OpenDoc(path);
    EXPECT_EQ(BodyDrawings(*doc, true),
              "Before the canvas\n"
              "Canvas: B(204x96){\u65e5\u672c\u8a9e\u306e\u6587\u7ae0}B(204x96){English text}\n"
              "After the canvas\n");
    doc = OpenDoc(path);
    doc->Main().Sections();
    ObjectList<TkwDocItem> items = doc->Main().GetEnumerator();
    std::vector<const TkwTextBox*> boxes;
    for (const auto& item : items)
      for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->GetPositionX(), 24);
    EXPECT_EQ(boxes[1]->GetPositionX(), 252);
    for (const TkwTextBox* box : boxes) {
      EXPECT_EQ(box->GetPositionY(), 24);
      EXPECT_EQ(box->GetVRelativePosition(), TkwVRelativePosition::vrpMargin);
    }
  }
}

// Shapes anchored in the header story: the odd header's group (a picture and a text box) from the page's
// left edge and its paragraph, the odd footer's text box from the margin; the boxes read the header text-box
// story. The body anchors nothing, whatever the header anchors' positions are in the main text.
TEST(TkwDOCDrawingsTest, HeaderAndFooterShapes) {
  const auto path = std::filesystem::path(KW_TEST_DATA_DIR) / "word" / "mends" / "header_shapes.doc";
  auto doc = OpenDoc(path);
  EXPECT_EQ(BodyDrawings(*doc, true), "First page\nSecond page\nThird page\n");
  doc = OpenDoc(path);
  auto sections = doc->Main().Sections();
  ASSERT_TRUE(sections.has_value());
  ASSERT_EQ(sections->GetCount(), 1);
  const auto drawings = [](const TkwHeaderFooterElement& element) {
    std::string out;
    for (const auto& item : element.Getelements()) {
      Drawings(*item, out, true);
      out += "\n";
    }
    return out;
  };
  const TkwSection& section = *(*sections)[0];
  EXPECT_EQ(drawings(section.GetDefaultPageHeader()), "F(144,0 96x96)B(173x96){Logo box}Header text\n");
  EXPECT_EQ(drawings(section.GetDefaultPageFooter()), "B(192x48){Footer box}Footer text\n");
  std::vector<const TkwWordImage*> pictures;
  std::vector<const TkwTextBox*> boxes;
  const TkwHeaderFooterElement& header = section.GetDefaultPageHeader();
  const TkwHeaderFooterElement& footer = section.GetDefaultPageFooter();
  for (const TkwHeaderFooterElement* element : {&header, &footer})
    for (const auto& item : element->Getelements()) {
      for (const TkwWordImage* picture : Find<TkwWordImage>(*item)) pictures.push_back(picture);
      for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
    }
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(pictures[0]->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0]->GetPositionX(), 259);
  EXPECT_EQ(boxes[1]->GetPositionX(), 192);
  EXPECT_EQ(boxes[1]->GetHRelativePosition(), TkwHRelativePosition::hrpMargin);
  for (const TkwTextBox* box : boxes) {
    EXPECT_EQ(box->GetPositionY(), 0);
    EXPECT_EQ(box->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  }
}

// A page-relative text box with square wrap holding two paragraphs, and a box in a table cell: the cell's
// paragraph, the rest of the row and the paragraph after the table are read as without it. The office suite
// that wrote the file stores both anchors as column and paragraph and names the page (the first box) and the
// column and paragraph (the second) in the shapes' properties; the boxes stand at their offsets there.
TEST(TkwDOCDrawingsTest, TextBoxes) {
  auto doc = OpenDoc(kFixtures / "drawings_textbox.doc");
  EXPECT_EQ(BodyDrawings(*doc, true),
            "Before the box.\n"
            "Anchor paragraph B(191x95){First box paragraph|Second box paragraph} text after.\n"
            "[Cell one B(133x66){In the cell box} end][Cell two]\n"
            "After the table.\n");
  doc = OpenDoc(kFixtures / "drawings_textbox.doc");
  doc->Main().Sections();
  ObjectList<TkwDocItem> items = doc->Main().GetEnumerator();
  std::vector<const TkwTextBox*> boxes;
  for (const auto& item : items)
    for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
  ASSERT_EQ(boxes.size(), 2u);
  const TkwTextBox& first = *boxes[0];
  EXPECT_FALSE(first.GetIsInLine());
  EXPECT_EQ(first.GetHRelativePosition(), TkwHRelativePosition::hrpPage);
  EXPECT_EQ(first.GetVRelativePosition(), TkwVRelativePosition::vrpPage);
  EXPECT_EQ(first.GetPositionX(), 96);
  EXPECT_EQ(first.GetPositionY(), 48);
  for (const TkwTextBox* box : boxes) {
    EXPECT_EQ(box->GetHAlignment(), TkwDrawingHAlignment::dhaNoAlignment);
    EXPECT_EQ(box->GetVAlignment(), TkwDrawingVAlignment::dvaNoAlignment);
  }
  EXPECT_EQ(boxes[1]->GetHRelativePosition(), TkwHRelativePosition::hrpColumn);
  EXPECT_EQ(boxes[1]->GetVRelativePosition(), TkwVRelativePosition::vrpParagraph);
  ASSERT_NE(dynamic_cast<const TkwWrapSquare*>(first.GetWrap()), nullptr);
  EXPECT_EQ(first.GetWrap()->GetWrapText(), TkwWrapText::wtBothSides);
  ASSERT_NE(first.GetBodyProperties(), nullptr);
  // A shape that gives no inner margins has 0.1 in at the sides and 0.05 in above and below.
  EXPECT_EQ(first.GetBodyProperties()->GetLeftInset(), 10);
  EXPECT_EQ(first.GetBodyProperties()->GetRightInset(), 10);
  EXPECT_EQ(first.GetBodyProperties()->GetTopInset(), 5);
  EXPECT_EQ(first.GetBodyProperties()->GetBottomInset(), 5);
  ASSERT_NE(first.GetShapeProperties(), nullptr);
  EXPECT_EQ(first.GetShapeProperties()->GetSolidFill().Red, 255);
  EXPECT_NE(dynamic_cast<const TkwWrapTopAndBottom*>(boxes[1]->GetWrap()), nullptr);

  KW_SKIP_WITHOUT_CORPUS();
  auto fields = OpenDoc(std::filesystem::path(KW_CORPUS_DIR) / "doc" / "test-fields.doc");
  const std::string body = BodyDrawings(*fields, true);
  EXPECT_EQ(body.substr(0, body.find('\n')), "B(240x33){Field in text box: }");
}

// The anchor's frames and wrap: the margin frame counts from the top margin's edge, as the text does. The
// frames the shape's own properties name (posrelh, posrelv) hold over the anchor's; a character or line frame
// there leaves the anchor's. Shape 1026 names the page in both; a case of -1 renames that property.
TEST(TkwDOCDrawingsTest, AnchorPlacement) {
  std::ifstream in(kFixtures / "drawings_textbox.doc", std::ios::binary);
  const Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The first anchor: shape 1026 at (1447, 727) twips; its flags follow the rectangle.
  Bytes key;
  Put32(key, 1026);
  Put32(key, 1447);
  Put32(key, 727);
  const auto at = std::search(original.begin(), original.end(), key.begin(), key.end());
  ASSERT_NE(at, original.end());
  const auto flagsAt = static_cast<std::size_t>(at - original.begin()) + 20;
  // Its frame properties, 912 and 914 with the value 1, in that order six bytes apart.
  const Bytes frames = {0x90, 0x03, 0x01, 0x00, 0x00, 0x00, 0x91, 0x03, 0x00, 0x00, 0x00, 0x00, 0x92, 0x03, 0x01};
  const auto framesFound = std::search(original.begin(), original.end(), frames.begin(), frames.end());
  ASSERT_NE(framesFound, original.end());
  const auto framesAt = static_cast<std::size_t>(framesFound - original.begin());
  struct Case {
    int Bx, By, Wr, Wrk, RelH, RelV;
    TkwHRelativePosition H;
    TkwVRelativePosition V;
    const char* Wrap;
    TkwWrapText Side;
  };
  using enum TkwHRelativePosition;
  using enum TkwVRelativePosition;
  using enum TkwWrapText;
  const Case cases[] = {{1, 1, 2, 0, -1, -1, hrpPage, vrpPage, "square", wtBothSides},
                        {0, 0, 1, 1, -1, -1, hrpMargin, vrpMargin, "top and bottom", wtLeft},
                        {2, 2, 4, 2, -1, -1, hrpColumn, vrpParagraph, "square", wtRight},
                        {1, 2, 5, 3, -1, -1, hrpPage, vrpParagraph, "square", wtLargest},
                        {0, 1, 3, 1, -1, -1, hrpMargin, vrpPage, "none", wtBothSides},
                        {2, 2, 2, 0, 1, 1, hrpPage, vrpPage, "square", wtBothSides},
                        {1, 1, 2, 0, 0, 2, hrpMargin, vrpParagraph, "square", wtBothSides},
                        {0, 0, 2, 0, 2, 0, hrpColumn, vrpMargin, "square", wtBothSides},
                        {1, 0, 2, 0, 3, 3, hrpPage, vrpMargin, "square", wtBothSides},
                        {2, 1, 2, 0, 7, 1, hrpColumn, vrpPage, "square", wtBothSides}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Bx) + std::to_string(c.By) + std::to_string(c.Wr) + std::to_string(c.Wrk) + " " +
                 std::to_string(c.RelH) + " " + std::to_string(c.RelV));
    Bytes patched = original;
    const auto flags = static_cast<std::uint32_t>((c.Bx << 1) | (c.By << 3) | (c.Wr << 5) | (c.Wrk << 9) | 0x4000);
    patched[flagsAt] = static_cast<std::uint8_t>(flags);
    patched[flagsAt + 1] = static_cast<std::uint8_t>(flags >> 8);
    // A frame of -1 goes under a number the reader does not know.
    for (const auto& [offset, value] : {std::pair{framesAt, c.RelH}, std::pair{framesAt + 12, c.RelV}}) {
      if (value < 0) patched[offset + 1] = 0x3F;
      else patched[offset + 2] = static_cast<std::uint8_t>(value);
    }
    MemoryStream stream(std::move(patched));
    TOpenedDoc doc;
    doc.Package = std::make_unique<TkwDOCPackage>(stream, u"");
    doc.Parser = std::make_unique<TkwDOCParser>(*doc.Package, doc.Mediator);
    doc.Main().Initialize();
    ObjectList<TkwDocItem> items = doc.Main().GetEnumerator();
    std::vector<const TkwTextBox*> boxes;
    for (const auto& item : items)
      for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
    ASSERT_FALSE(boxes.empty());
    const TkwTextBox& box = *boxes[0];
    EXPECT_EQ(box.GetHRelativePosition(), c.H);
    EXPECT_EQ(box.GetVRelativePosition(), c.V);
    EXPECT_TRUE(box.GetBehindDoc());
    const TkwGraphicsWrap* wrap = box.GetWrap();
    const std::string kind = wrap == nullptr                                            ? "none"
                             : dynamic_cast<const TkwWrapSquare*>(wrap) != nullptr      ? "square"
                             : dynamic_cast<const TkwWrapTopAndBottom*>(wrap) != nullptr ? "top and bottom"
                                                                                         : "other";
    EXPECT_EQ(kind, c.Wrap);
    if (wrap != nullptr) {
      EXPECT_EQ(wrap->GetWrapText(), c.Side);
    }
  }
}

// drawings_textbox.doc with one option of the cell's box (shape 1027) given another number and value: its
// options follow its shape record (type and length, id, flags) and the option store's header.
class TPatchedTextBoxes {
 public:
  TPatchedTextBoxes(int index, int number, std::uint32_t value) {
    std::ifstream in(kFixtures / "drawings_textbox.doc", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes key = {0x0A, 0xF0, 0x08, 0x00, 0x00, 0x00};
    Put32(key, 1027);
    const auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
    if (at == bytes.end()) return;
    const auto option = static_cast<std::size_t>(at - bytes.begin()) + key.size() + 4 + 8 + 6 * index;
    Bytes patch;
    Put16(patch, static_cast<std::uint32_t>(number));
    Put32(patch, value);
    std::copy(patch.begin(), patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(option));
    FStream = std::make_unique<MemoryStream>(std::move(bytes));
    FDoc.Package = std::make_unique<TkwDOCPackage>(*FStream, u"");
    FDoc.Parser = std::make_unique<TkwDOCParser>(*FDoc.Package, FDoc.Mediator);
    FDoc.Main().Initialize();
    FItems = FDoc.Main().GetEnumerator();
    for (const auto& item : FItems)
      for (const TkwTextBox* box : Find<TkwTextBox>(*item)) Boxes.push_back(box);
  }

  std::vector<const TkwTextBox*> Boxes;

 private:
  std::unique_ptr<MemoryStream> FStream;
  TOpenedDoc FDoc;
  ObjectList<TkwDocItem> FItems;
};

// A shape marked pseudo-inline (option 0x53F, bit 0 with its use bit 16) sits in its line at its anchor's
// size, with no place or wrap of its own; without the use bit, or with bit 0 clear, it floats. The option
// takes the place of one the reader ignores (the sixth, 136); the other box stays as it was.
TEST(TkwDOCDrawingsTest, PseudoInlineShapes) {
  struct Case {
    std::uint32_t Value;
    bool Inline;
  };
  for (const Case c : {Case{0x10001, true}, Case{0x00001, false}, Case{0x10000, false}, Case{0xF000F, true}}) {
    SCOPED_TRACE(c.Value);
    const TPatchedTextBoxes doc(5, 0x53F, c.Value);
    ASSERT_EQ(doc.Boxes.size(), 2u);
    EXPECT_FALSE(doc.Boxes[0]->GetIsInLine());
    const TkwTextBox& cell = *doc.Boxes[1];
    EXPECT_EQ(cell.GetIsInLine(), c.Inline);
    EXPECT_EQ(cell.GetWidth(), 133);
    EXPECT_EQ(cell.GetHeight(), 66);
    if (c.Inline) {
      EXPECT_EQ(cell.GetWrap(), nullptr);
      EXPECT_EQ(cell.GetPositionX(), 0);
      EXPECT_EQ(cell.GetPositionY(), 0);
    } else {
      EXPECT_NE(cell.GetWrap(), nullptr);
    }
  }
}

// The outline's switch (option 511, bit 3 with its use bit 19; the fifteenth option): a box whose line is
// switched off has no outline; without the use bit it keeps one.
TEST(TkwDOCDrawingsTest, TextBoxOutlineSwitch) {
  struct Case {
    std::uint32_t Value;
    bool Line;
  };
  for (const Case c : {Case{0x8000E, true}, Case{0x80000, false}, Case{0x80006, false}, Case{0x00000, true}}) {
    SCOPED_TRACE(c.Value);
    const TPatchedTextBoxes doc(14, 511, c.Value);
    ASSERT_EQ(doc.Boxes.size(), 2u);
    ASSERT_NE(doc.Boxes[1]->GetShapeProperties(), nullptr);
    EXPECT_EQ(doc.Boxes[1]->GetShapeProperties()->GetLineProperties() != nullptr, c.Line);
    EXPECT_NE(doc.Boxes[0]->GetShapeProperties()->GetLineProperties(), nullptr);
  }
}

// The fill's switch (bit 4 of the fill booleans) counts only with its use bit (20): a box whose fill is
// switched off is drawn without one, and so lets what lies under it show.
TEST(TkwDOCDrawingsTest, TextBoxFillSwitch) {
  struct Case {
    std::uint32_t Value;
    bool Filled;
  };
  for (const Case c : {Case{0x100010, true}, Case{0x100000, false}, Case{0x10001F, true}, Case{0x00000, true}}) {
    SCOPED_TRACE(c.Value);
    const TPatchedTextBoxes doc(14, 447, c.Value);
    ASSERT_EQ(doc.Boxes.size(), 2u);
    ASSERT_NE(doc.Boxes[1]->GetShapeProperties(), nullptr);
    EXPECT_EQ(doc.Boxes[1]->GetShapeProperties()->GetFilled(), c.Filled);
    EXPECT_TRUE(doc.Boxes[0]->GetShapeProperties()->GetFilled());
  }
}

// The page's header and footer of a reported file: the picture set behind the text washed out (contrast 0.7, brightness
// +30 %), the frame rectangle that holds no text with its outline and no fill, and the page box whose text
// runs up the page.
TEST(TkwDOCDrawingsTest, HeaderShapesWithoutTextAdjustedPictureAndTurnedText) {
  KW_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path path = std::filesystem::path(KW_CORPUS_DIR) / "reported" / "64132.doc";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "reported/64132.doc is not in the corpus";
  auto doc = OpenDoc(path);
  auto sections = doc->Main().Sections();
  ASSERT_TRUE(sections.has_value());
  ASSERT_GE(sections->GetCount(), 1);
  std::vector<const TkwWordImage*> pictures;
  std::vector<const TkwTextBox*> boxes;
  const TkwSection& section = *(*sections)[0];
  for (const TkwHeaderFooterElement* element :
       {static_cast<const TkwHeaderFooterElement*>(&section.GetDefaultPageHeader()),
        static_cast<const TkwHeaderFooterElement*>(&section.GetDefaultPageFooter()),
        static_cast<const TkwHeaderFooterElement*>(&section.GetFirstPageHeader()),
        static_cast<const TkwHeaderFooterElement*>(&section.GetFirstPageFooter())})
    for (const auto& item : element->Getelements()) {
      for (const TkwWordImage* picture : Find<TkwWordImage>(*item)) pictures.push_back(picture);
      for (const TkwTextBox* box : Find<TkwTextBox>(*item)) boxes.push_back(box);
    }
  const auto washed = std::find_if(pictures.begin(), pictures.end(),
                                   [](const TkwWordImage* picture) { return picture->GetIsAdjusted(); });
  ASSERT_NE(washed, pictures.end());
  EXPECT_NEAR((*washed)->GetContrast(), 0.7, 0.001);
  EXPECT_NEAR((*washed)->GetBrightness(), 0.3, 0.001);
  EXPECT_TRUE((*washed)->GetBehindDoc());
  const TkwTextBox* frame = nullptr;
  const TkwTextBox* turned = nullptr;
  for (const TkwTextBox* box : boxes) {
    if (box->GetCount() == 0) frame = box;
    if (box->GetBodyProperties() != nullptr && box->GetBodyProperties()->GetTextRotation() != 0) turned = box;
  }
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetShapeProperties(), nullptr);
  EXPECT_FALSE(frame->GetShapeProperties()->GetFilled());
  ASSERT_NE(frame->GetShapeProperties()->GetLineProperties(), nullptr);
  EXPECT_EQ(frame->GetShapeProperties()->GetLineProperties()->GetSolidFill(), (TkwRGBColor{0x17, 0x36, 0x5D}));
  EXPECT_GT(frame->GetWidth(), 500);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->GetBodyProperties()->GetTextRotation(), 270);
  EXPECT_GT(turned->GetCount(), 0);
  // Both name the page in their properties, where their anchors say column and paragraph (the frame) or
  // page and margin (the turned box).
  for (const TkwTextBox* box : {frame, turned}) {
    EXPECT_EQ(box->GetHRelativePosition(), TkwHRelativePosition::hrpPage);
    EXPECT_EQ(box->GetVRelativePosition(), TkwVRelativePosition::vrpPage);
  }
  EXPECT_EQ(frame->GetPositionX(), 66);
  EXPECT_EQ(frame->GetPositionY(), 97);
  EXPECT_EQ(turned->GetPositionY(), 818);
}

// The text's flow (option 136, the sixth of the cell's box): down the page turns the text clockwise, up the
// page the other way; upright and across do not turn it.
TEST(TkwDOCDrawingsTest, TextBoxTextFlow) {
  struct Case {
    std::uint32_t Value;
    int Turn;
  };
  for (const Case c : {Case{0, 0}, Case{1, 90}, Case{2, 270}, Case{3, 90}, Case{5, 0}}) {
    SCOPED_TRACE(c.Value);
    const TPatchedTextBoxes doc(5, 136, c.Value);
    ASSERT_EQ(doc.Boxes.size(), 2u);
    ASSERT_NE(doc.Boxes[1]->GetBodyProperties(), nullptr);
    EXPECT_EQ(doc.Boxes[1]->GetBodyProperties()->GetTextRotation(), c.Turn);
    EXPECT_EQ(doc.Boxes[0]->GetBodyProperties()->GetTextRotation(), 0);
  }
}

// A metafile that the office suite stores deflated reaches the picture inflated, as a metafile that plays.
TEST(TkwDOCDrawingsTest, DeflatedMetafilePicture) {
  auto doc = OpenDoc(kFixtures / "drawings_emf.doc");
  doc->Main().Sections();
  ObjectList<TkwDocItem> items = doc->Main().GetEnumerator();
  ASSERT_EQ(items.GetCount(), 1);
  const std::vector<const TkwWordImage*> pictures = Find<TkwWordImage>(*items[0]);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->GetWidth(), 96);
  Stream* data = pictures[0]->GetImageStream();
  ASSERT_NE(data, nullptr);
  data->SetPosition(0);
  const std::vector<std::uint8_t> bytes = data->ReadRemaining();
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes[0], 1);  // the EMF header record, with its signature
  EXPECT_EQ(std::string(bytes.begin() + 40, bytes.begin() + 44), " EMF");
}

// The picture store of every corpus file and fixture against the reference script's dump of the same bytes.
TEST(TkwDOCDrawingsTest, PictureStoreAgainstReference) {
  std::vector<std::filesystem::path> files = {kFixtures / "drawings_textbox.doc", kFixtures / "drawings_emf.doc"};
  const std::filesystem::path corpus = std::filesystem::path(KW_CORPUS_DIR) / "doc";
  if (std::filesystem::exists(corpus))
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
      if (entry.path().extension() == ".doc") files.push_back(entry.path());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::unique_ptr<TkwDOCPackage> package;
    try {
      package = std::make_unique<TkwDOCPackage>(file.string(), u"");
    } catch (const Exception&) {
      continue;  // files the reader refuses
    }
    const TkwFIBBase& fib = package->GetFIBBase();
    TkwOLESSRoot& root = package->GetOLESSRoot();
    const std::span<const std::uint8_t> table = root.GetTableStream().GetBytes();
    const std::span<const std::uint8_t> word = root.GetWordDocumentStream().GetBytes();
    std::string ours;
    if (fib.GetlcbDggInfo() != 0) {
      const TkwDocDrawings drawings = ReadDocDrawings(table, word, fib.GetfcDggInfo(), fib.GetlcbDggInfo());
      for (std::size_t i = 0; i < drawings.BinaryImages.size(); ++i) {
        const Bytes& data = drawings.BinaryImages[i];
        std::string head = "-";
        if (!data.empty()) {
          static const char* kHex = "0123456789abcdef";
          head.clear();
          for (std::size_t k = 0; k < std::min<std::size_t>(4, data.size()); ++k) {
            head += kHex[data[k] >> 4];
            head += kHex[data[k] & 15];
          }
        }
        ours += std::to_string(i + 1) + " " + std::to_string(data.size()) + " " + head + "\n";
      }
    }
    int status = 0;
    const std::string reference =
        test::RunCommand(test::Python() + " " + KW_SCRIPTS_DIR + "/doc_blip_dump.py '" + file.string() + "'", status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ours, reference);
  }
}

}  // namespace
}  // namespace kw::readers
