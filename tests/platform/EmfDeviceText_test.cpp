// Text played into a recording stays text: the player offers each run to the device, the recorder writes it
// as EXTTEXTOUTW, and pages drawn turned keep it too.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "Graphics.h"
#include "Metafile.h"
#include "PageRotation.h"

namespace kw {
namespace {

constexpr Argb kWhite = 0xFFFFFFFF;

// Appends v low byte first, the byte order of EMF: 104 becomes 68 00 00 00 in hex. Everything
// TextEmf writes goes through here, so its records stay whole multiples of four bytes, as the
// format requires.
void Put(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// A 200 x 100 pixel EMF: a font, one line of text at (10, 20) with alignment `align`, EOF.
std::vector<std::uint8_t> TextEmf(const std::u16string& text, std::uint32_t align, std::uint32_t options = 0,
                                  int height = -24) {
  // The records are gathered in a body of their own because the header, which comes first in the
  // file, must state the size of the whole.
  std::vector<std::uint8_t> body;
  Put(body, emr::EXTCREATEFONTINDIRECTW);
  // The record's full size, which the fields below must add up to: 12 bytes of type, size and
  // object index, 28 from height to the last flag bytes, and 64 for the face name.
  Put(body, 104);
  Put(body, 1);
  // A negative height wraps to its two's complement, so -24 is stored as 0xFFFFFFE8 and reads back
  // as -24. Negative heights ask for the em, positive ones for the cell.
  Put(body, std::uint32_t(height));
  for (int i = 0; i < 3; ++i) Put(body, 0);
  Put(body, 700);
  Put(body, 0x00010000);  // underlined
  Put(body, 0);
  const std::u16string face = u"Arial";
  // The name field has a fixed 32 UTF-16 units, packed two to a value with the earlier one in the
  // low half: "Ar" becomes 0x00720041. Units past the end of the name are zero, which also
  // terminates it.
  for (int i = 0; i < 32; i += 2)
    Put(body, std::uint32_t(i < int(face.size()) ? face[i] : 0) |
                  std::uint32_t(i + 1 < int(face.size()) ? face[i + 1] : 0) << 16);
  // Each triple is a record type, its size of 12 bytes and one value. The object selected is index
  // 1, the one the font record above created.
  for (std::uint32_t v : {emr::SELECTOBJECT, 12u, 1u, emr::SETTEXTALIGN, 12u, align, emr::SETTEXTCOLOR, 12u,
                          0x0000FFu, emr::SETBKMODE, 12u, emr::TRANSPARENT})
    Put(body, v);
  // 76 bytes of fixed fields, then the text padded to whole four-byte values: three characters
  // take 6 bytes, padded to 8, which gives 84.
  const std::uint32_t size = std::uint32_t(76 + (text.size() * 2 + 3) / 4 * 4);
  Put(body, emr::EXTTEXTOUTW);
  Put(body, size);
  for (int i = 0; i < 4; ++i) Put(body, 0);
  Put(body, 1);
  Put(body, 0);
  Put(body, 0);
  Put(body, 10);
  Put(body, 20);
  Put(body, std::uint32_t(text.size()));
  // The string's offset from the start of the record, directly behind the fixed fields.
  Put(body, 76);
  Put(body, options);
  // This rectangle starts at byte 56 of the record, which puts its right edge at byte 64; the
  // clipping test patches that byte, so the field order here matters to it.
  for (std::uint32_t v : {0u, 0u, 200u, 100u}) Put(body, v);
  Put(body, 0);  // no advances
  // An odd last character is paired with zero, which fills exactly the padding counted in the
  // size.
  for (std::size_t i = 0; i < text.size(); i += 2)
    Put(body, std::uint32_t(text[i]) | std::uint32_t(i + 1 < text.size() ? text[i + 1] : 0) << 16);
  std::vector<std::uint8_t> out;
  // The frame is in hundredths of a millimetre: 200 pixels at 96 per inch give 5291.67, rounded to
  // 5292, and half of that for the height.
  const std::uint32_t frameX = std::uint32_t(std::lround(200 * 2540.0 / 96)), frameY = frameX / 2;
  // The 27 values make up the 108 bytes stated as the header's size. The bounds are inclusive,
  // hence 199 and 99, and the reference device of 1920 pixels over 508 mm gives the same 96 pixels
  // per inch as the frame.
  for (std::uint32_t v : {1u, 108u, 0u, 0u, 199u, 99u, 0u, 0u, frameX, frameY, emr::kHeaderSignature, 0x10000u,
                          std::uint32_t(108 + body.size() + 20), 0u, 2u, 0u, 0u, 0u, 1920u, 1440u, 508u, 381u, 0u,
                          0u, 0u, 508000u, 381000u})
    Put(out, v);
  out.insert(out.end(), body.begin(), body.end());
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) Put(out, v);
  return out;
}

struct Recorded {
  std::vector<std::u16string> Texts;
  int Paths = 0;
};

// Walks the recording once and keeps the strings in record order. TextEmf draws nothing but text,
// so for its pictures a FILLPATH means text that was turned into outlines.
Recorded Scan(const Metafile& m) {
  Recorded out;
  EmfReader reader(m.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    const EmfRecordView v(record.Data);
    if (record.Type == emr::FILLPATH) ++out.Paths;
    if (record.Type != emr::EXTTEXTOUTW) continue;
    std::u16string text;
    // The character count is at byte 44 and the string's offset, counted from the start of the
    // record, at byte 48.
    for (std::uint32_t i = 0; i < v.U32(44); ++i) text += char16_t(v.U16(v.U32(48) + 2 * i));
    out.Texts.push_back(text);
  }
  return out;
}

// Stretches the picture over the whole bitmap, so a 200 x 100 source is doubled at 400 x 200. The
// opaque white ground is what Inked compares against.
Bitmap Render(const Metafile& m, int width, int height) {
  Bitmap target(width, height, PixelFormat::PArgb32);
  Graphics graphics(target);
  graphics.Clear(kWhite);
  GraphicsDevice device(graphics, &target);
  PlayMetafile(m, device, {0, 0, double(width), double(height)});
  return target;
}

// Pixels whose colours differ clearly.
int Differing(const Bitmap& a, const Bitmap& b) {
  // Both bitmaps must have the same size, since b is read at a's coordinates.
  int n = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const Argb p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      // The sum can reach 765. Pure red against white gives 510, so a red edge pixel counts
      // against white only from about 40 percent coverage, and slight differences in smoothing
      // pass.
      n += std::abs(RedOf(p) - RedOf(q)) + std::abs(GreenOf(p) - GreenOf(q)) + std::abs(BlueOf(p) - BlueOf(q)) > 200;
    }
  return n;
}

// Counts even the faintest smoothed pixel, unlike Differing.
int Inked(const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < b.GetHeight(); ++y)
    for (int x = 0; x < b.GetWidth(); ++x) n += b.GetPixel(x, y) != kWhite;
  return n;
}

TEST(EmfDeviceTextTest, PlayedIntoARecordingTextStaysTextAndDrawsTheSame) {
  const struct {
    const char* Name;
    std::uint32_t Align;
    int Height;
  } cases[] = {
      {"top left", 0, -24},
      {"baseline centre", emr::TA_BASELINE | emr::TA_CENTER, -24},
      {"bottom right", emr::TA_BOTTOM | emr::TA_RIGHT, -24},
      {"cell height", 0, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Metafile source;
    source.LoadFromBytes(TextEmf(u"Halo Welt", c.Align, 0, c.Height));
    Metafile copy;
    copy.SetWidth(400);
    copy.SetHeight(200);
    {
      // The inner block destroys the canvas before copy is scanned or rendered.
      auto canvas = CreateMetafileCanvas(copy);
      PlayMetafile(source, *canvas, {0, 0, 400, 200});
    }
    const Recorded recorded = Scan(copy);
    EXPECT_EQ(recorded.Texts, std::vector<std::u16string>{u"Halo Welt"});
    EXPECT_EQ(recorded.Paths, 0);  // no glyph outlines
    const Bitmap direct = Render(source, 400, 200);
    const Bitmap replayed = Render(copy, 400, 200);
    // Without enough ink, two nearly blank pictures would pass the comparison below.
    ASSERT_GT(Inked(direct), 300);
    EXPECT_LT(Differing(direct, replayed), Inked(direct) / 10);
  }
}

TEST(EmfDeviceTextTest, GlyphIndicesStayOutlines) {
  Metafile source;
  // With this option the units are glyph numbers rather than characters, so there is no readable
  // text to record.
  source.LoadFromBytes(TextEmf(u"\x24\x25", 0, emr::ETO_GLYPH_INDEX));
  Metafile copy;
  {
    auto canvas = CreateMetafileCanvas(copy);
    PlayMetafile(source, *canvas, {0, 0, 200, 100});
  }
  const Recorded recorded = Scan(copy);
  EXPECT_TRUE(recorded.Texts.empty());
  EXPECT_GT(recorded.Paths, 0);
}

TEST(EmfDeviceTextTest, TurnedPagesKeepTheirText) {
  Metafile source;
  source.LoadFromBytes(TextEmf(u"Seite", 0));
  for (const int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    Metafile copy;
    {
      auto canvas = CreateMetafileCanvas(copy);
      // The callback must play into the device it is handed, not into the canvas, or the turn
      // would not reach the text.
      DrawRotatedAndFitted(*canvas, 200, 200, rotation, 200, 100,
                           [&](DrawingDevice& device) { PlayMetafile(source, device, {0, 0, 200, 100}); });
    }
    EXPECT_EQ(Scan(copy).Texts, std::vector<std::u16string>{u"Seite"});
  }
}

// ETO_CLIPPED keeps the glyphs inside the record's rectangle (0, 0, 200, 100 in TextEmf): here its left
// part, when drawn directly and when replayed from a recording.
TEST(EmfDeviceTextTest, ClippedTextStaysInsideItsRectangle) {
  std::vector<std::uint8_t> bytes = TextEmf(u"Clipped text", 0, emr::ETO_CLIPPED);
  Metafile source;
  source.LoadFromBytes(bytes);
  // Rendered while the rectangle still spans the full width, as the reference for how far the text
  // reaches.
  const Bitmap unclipped = Render(source, 200, 100);
  // The rectangle's right edge at x = 40.
  EmfReader reader(bytes);
  EmfRecord record;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTTEXTOUTW) continue;
    // Record.Data points into bytes, so the difference of the pointers is the record's position.
    // Changing the low byte alone is enough, because the old value 200 has zeros in its upper
    // three.
    const std::size_t at = std::size_t(record.Data.data() - bytes.data()) + 64;
    bytes[at] = 40;
  }
  source.LoadFromBytes(bytes);
  Metafile copy;
  copy.SetWidth(200);
  copy.SetHeight(100);
  {
    auto canvas = CreateMetafileCanvas(copy);
    PlayMetafile(source, *canvas, {0, 0, 200, 100});
  }
  // Callers start at 42, two pixels past the edge, which leaves room for smoothing.
  const auto inkRightOf = [](const Bitmap& b, int x0) {
    int n = 0;
    for (int y = 0; y < b.GetHeight(); ++y)
      for (int x = x0; x < b.GetWidth(); ++x) n += b.GetPixel(x, y) != kWhite;
    return n;
  };
  // Shows that the text does reach past the edge when unclipped; otherwise finding no ink there
  // would prove nothing.
  ASSERT_GT(inkRightOf(unclipped, 42), 100);
  for (const Metafile* m : {&source, &copy}) {
    const Bitmap out = Render(*m, 200, 100);
    // Some text must remain, so that a blank picture does not pass as a clipped one.
    EXPECT_GT(Inked(out), 20);
    EXPECT_EQ(inkRightOf(out, 42), 0) << (m == &copy ? "copy" : "direct");
  }
}

// Advances far outside the 32-bit range are clamped, not overflowed.
TEST(EmfDeviceTextTest, HugeAdvancesStayInRange) {
  Metafile m;
  {
    EmfRecorder recorder(m);
    Font font;
    font.SetHeight(-12);
    // The first two lie far beyond the 32-bit limit of about 2.1e9, and their signs differ, so the
    // running position is pushed both ways.
    const double advances[] = {1e12, -3e12, 5};
    Path outline;
    outline.AddRectangle({0, 0, 10, 10});
    EXPECT_TRUE(recorder.DrawText({u"abc", font, {2e9, -2e9}, advances, 0xFF000000, Matrix(), &outline, {}, {}}));
  }
  EmfReader reader(m.GetBytes());
  EmfRecord record;
  int texts = 0;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTTEXTOUTW) continue;
    ++texts;
    const EmfRecordView v(record.Data);
    const std::int64_t x = v.I32(36);
    // Summed in 64 bits so that the check itself cannot overflow. The offset of the advances is at
    // byte 72, with one 32-bit value for each of the three characters.
    std::int64_t pen = x;
    for (int i = 0; i < 3; ++i) pen += v.I32(v.U32(72) + 4 * i);
    EXPECT_LE(std::abs(x), 1000000000);
    EXPECT_LE(std::abs(pen), 1000000000);
  }
  // The checks in the loop would pass unnoticed if no text had been recorded.
  EXPECT_EQ(texts, 1);
}

// The recording's bounds hold the glyphs' outlines as exactly when the text stays text as when it is filled
// as outlines, under a plain and a turned, scaled placement.
TEST(EmfDeviceTextTest, TextKeepsTheBoundsOfItsOutlines) {
  struct DecliningDevice : TransformedDevice {
    using TransformedDevice::TransformedDevice;
    // Refusing the run makes the player fill its outlines through the same transform, so the two
    // recordings differ only in how the text is kept.
    bool DrawText(const DeviceText&) override { return false; }
  };
  // The header's inclusive bounds: left, top, right and bottom, from byte 8.
  const auto headerBounds = [](const Metafile& m) {
    const EmfRecordView v(m.GetBytes());
    return std::vector<std::int32_t>{v.I32(8), v.I32(12), v.I32(16), v.I32(20)};
  };
  const struct {
    const char* Name;
    std::u16string Text;
    std::uint32_t Align;
    int Height;
  } cases[] = {
      {"top left", u"Halo Welt", 0, -24},
      {"baseline centre", u"gyp Qj", emr::TA_BASELINE | emr::TA_CENTER, -37},
      {"bottom right, cell height", u"Wolke", emr::TA_BOTTOM | emr::TA_RIGHT, 31},
  };
  for (const auto& c : cases) {
    // The second matrix is a quarter turn scaled by 1.3; its fractional offsets make the rounding
    // of the bounds matter.
    for (const Matrix& fixed : {Matrix(), Matrix(0, 1.3, -1.3, 0, 150.5, 7.25)}) {
      SCOPED_TRACE(std::string(c.Name) + (fixed.IsIdentity() ? "" : ", turned"));
      Metafile source;
      source.LoadFromBytes(TextEmf(c.Text, c.Align, 0, c.Height));
      Metafile asText, asOutlines;
      {
        EmfRecorder recorder(asText);
        TransformedDevice device(recorder, fixed);
        PlayMetafile(source, device, {0, 0, 200, 100});
      }
      {
        EmfRecorder recorder(asOutlines);
        DecliningDevice device(recorder, fixed);
        PlayMetafile(source, device, {0, 0, 200, 100});
      }
      // This and the next check make sure the recordings really took different ways before their
      // bounds are compared.
      ASSERT_EQ(Scan(asText).Texts.size(), 1u);
      ASSERT_EQ(Scan(asOutlines).Paths, 1);
      EXPECT_EQ(headerBounds(asText), headerBounds(asOutlines));
    }
  }
  // Runs after the first, inside or across the bounds so far, into one recording.
  for (const Matrix& fixed : {Matrix(), Matrix(0, 1.3, -1.3, 0, 150.5, 7.25)}) {
    Metafile asText, asOutlines;
    for (Metafile* target : {&asText, &asOutlines}) {
      // One recorder takes all three pictures, so the bounds must grow from run to run instead of
      // being set once.
      EmfRecorder recorder(*target);
      TransformedDevice keeping(recorder, fixed);
      DecliningDevice declining(recorder, fixed);
      for (const auto& c : cases) {
        Metafile source;
        source.LoadFromBytes(TextEmf(c.Text, c.Align, 0, c.Height));
        PlayMetafile(source, target == &asText ? static_cast<DrawingDevice&>(keeping) : declining,
                     {0, 0, 200, 100});
      }
    }
    ASSERT_EQ(Scan(asText).Texts.size(), 3u);
    EXPECT_EQ(headerBounds(asText), headerBounds(asOutlines));
  }
}

// A device that keeps no text gets the outlines, filled as before.
TEST(EmfDeviceTextTest, DevicesWithoutTextGetOutlines) {
  // DrawText is not overridden, so the base class's answer decides what the player does.
  struct CountingDevice : DrawingDevice {
    void SetTransform(const Matrix&) override {}
    void SetClip(std::span<const Path>) override {}
    // Adds one for a path with points and nothing for an empty one.
    void FillPath(const Brush&, const Path& path) override { Fills += path.GetPointCount() > 0; }
    void DrawPath(const Pen&, const Path&) override {}
    void DrawImage(const Bitmap&, const TPointF (&)[3], const TRectF&, double) override {}
    int Fills = 0;
  } device;
  Metafile source;
  source.LoadFromBytes(TextEmf(u"Abc", 0));
  PlayMetafile(source, device, {0, 0, 200, 100});
  // The three letters arrive together as a single path.
  EXPECT_EQ(device.Fills, 1);
}

}  // namespace
}  // namespace kw
