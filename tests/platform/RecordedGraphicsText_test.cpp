// Glyphs recorded with their text: kept through serialising, replayed as text runs onto devices that keep
// text (the EMF recorder writes EXTTEXTOUTW) and as filled outlines everywhere else.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "Graphics.h"
#include "ImageTestUtil.h"
#include "Metafile.h"
#include "RecordedGraphics.h"
#include "Streams.h"

namespace kw {
namespace {

using test::ExpectSamePixels;

constexpr Argb kWhite = 0xFFFFFFFF;
constexpr Argb kBlack = 0xFF000000;
constexpr Argb kRed = 0xFFFF0000;

// A glyph of a 1000-unit em placed at (x, y) at a hundredth: 6 pixels wide, 7 high.
struct TGlyph {
  char16_t Char;
  double X, Y;
  Argb Color = kBlack;
};

Path Outline() {
  Path outline(FillMode::Winding);
  outline.AddRectangle({50, -700, 550, 0});
  return outline;
}

// The glyphs with their text, or (withText false) as plain glyph fills.
RecordedGraphics Record(const std::vector<TGlyph>& glyphs, bool withText) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  GraphicsRecorder recorder(recording);
  const Path outline = Outline();
  for (const TGlyph& g : glyphs) {
    const Matrix place(0.01, 0, 0, 0.01, g.X, g.Y);
    const std::u16string text(1, g.Char);
    if (withText) {
      recorder.FillGlyphText(Brush(g.Color), outline, place, GlyphText{text, u"Liberation Sans", 1000, 600});
    } else {
      recorder.FillGlyph(Brush(g.Color), outline, place);
    }
  }
  return recording;
}

RecordedGraphics Reloaded(const RecordedGraphics& recording) {
  MemoryStream stream;
  recording.SaveToStream(stream);
  stream.SetPosition(0);
  RecordedGraphics loaded;
  loaded.LoadFromStream(stream);
  return loaded;
}

// The EXTTEXTOUTW texts of the metafile.
std::vector<std::u16string> Texts(const Metafile& metafile) {
  std::vector<std::u16string> texts;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTTEXTOUTW) continue;
    const EmfRecordView v(record.Data);
    std::u16string text;
    for (std::uint32_t i = 0; i < v.U32(44); ++i) text += char16_t(v.U16(v.U32(48) + 2 * i));
    texts.push_back(text);
  }
  return texts;
}

int Records(const Metafile& metafile, std::uint32_t type) {
  int n = 0;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) n += record.Type == type;
  return n;
}

Bitmap Pixels(const RecordedGraphics& recording) {
  Bitmap b(120, 60, PixelFormat::PArgb32);
  Graphics g(b);
  g.Clear(kWhite);
  recording.Replay(g);
  return b;
}

Bitmap DevicePixels(const RecordedGraphics& recording) {
  Bitmap b(120, 60, PixelFormat::PArgb32);
  Graphics g(b);
  g.Clear(kWhite);
  GraphicsDevice device(g, &b);
  recording.Replay(device);
  return b;
}

// "Hel lo" on one baseline with a kerned pair and a word gap, a red glyph, and a glyph on the next line.
const std::vector<TGlyph> kScene = {
    {u'H', 10, 20}, {u'e', 16, 20}, {u'l', 21.9, 20},  // 0.1 pixel (10 units) kerned: no blank
    {u'l', 27.9, 20}, {u'o', 40, 20},                    // 6.1 pixels (610 units) after: a blank
    {u'!', 46, 20, kRed},                                // another colour: another run
    {u'x', 10, 40},                                      // another line
};

// Hands its part on and clears it after every call it overrides, as direct drawing does with a full part.
class TGlyphPartRecorder final : public GraphicsRecorder {
 public:
  TGlyphPartRecorder(RecordedGraphics& part, RecordedGraphicsPlayer& player)
      : GraphicsRecorder(part), FPart(part), FPlayer(player) {}
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override {
    GraphicsRecorder::FillGlyph(brush, outline, place);
    HandOn();
  }
  void FillGlyphText(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text) override {
    GraphicsRecorder::FillGlyphText(brush, outline, place, text);
    HandOn();
  }

 private:
  void HandOn() {
    FPlayer.Play(FPart);
    FPart.Clear();
  }
  RecordedGraphics& FPart;
  RecordedGraphicsPlayer& FPlayer;
};

// A glyph with its text is complete before the recorder's own override may hand the part on and clear it:
// glyph by glyph, the parts draw what the whole recording draws.
TEST(RecordedGraphicsTextTest, PartsClearedAfterEveryGlyphDrawTheWhole) {
  Bitmap parts(120, 60, PixelFormat::PArgb32);
  {
    Graphics g(parts);
    g.Clear(kWhite);
    RecordedGraphicsPlayer player(g);
    RecordedGraphics part(TRectF{0, 0, 120, 60});
    TGlyphPartRecorder recorder(part, player);
    const Path outline = Outline();
    for (const TGlyph& glyph : kScene) {
      const std::u16string text(1, glyph.Char);
      recorder.FillGlyphText(Brush(glyph.Color), outline, Matrix(0.01, 0, 0, 0.01, glyph.X, glyph.Y),
                             GlyphText{text, u"Liberation Sans", 1000, 600});
      EXPECT_TRUE(part.IsEmpty());
    }
  }
  ExpectSamePixels(parts, Pixels(Record(kScene, true)), 0);
}

TEST(RecordedGraphicsTextTest, GlyphRunsReachTheEmfRecorderAsText) {
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload);
    const RecordedGraphics recording = reload ? Reloaded(Record(kScene, true)) : Record(kScene, true);
    Metafile metafile;
    {
      const auto canvas = CreateMetafileCanvas(metafile);
      recording.Replay(*canvas, Matrix());
    }
    EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"Hell o", u"!", u"x"}));
    EXPECT_EQ(Records(metafile, emr::FILLPATH), 0);
  }
}

// Glyphs without text, devices that keep no text and targets that are no devices draw the outlines as
// before.
TEST(RecordedGraphicsTextTest, WithoutATextDeviceGlyphsAreFilledAsBefore) {
  const RecordedGraphics plain = Record(kScene, false);
  const RecordedGraphics text = Reloaded(Record(kScene, true));
  ExpectSamePixels(Pixels(text), Pixels(plain), 0);
  ExpectSamePixels(DevicePixels(text), DevicePixels(plain), 0);
  // A recorder keeps the text on replay.
  RecordedGraphics copy(text.GetBounds());
  {
    GraphicsRecorder recorder(copy);
    text.Replay(recorder);
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    copy.Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile).size(), 3u);
  // Plain glyphs reach the EMF recorder as paths.
  Metafile paths;
  {
    const auto canvas = CreateMetafileCanvas(paths);
    plain.Replay(*canvas, Matrix());
  }
  EXPECT_TRUE(Texts(paths).empty());
}

TEST(RecordedGraphicsTextTest, AnotherOperationEndsTheRun) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  {
    GraphicsRecorder recorder(recording);
    const Path outline = Outline();
    const GlyphText a{u"a", u"Liberation Sans", 1000, 600}, b{u"b", u"Liberation Sans", 1000, 600};
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 10, 20), a);
    recorder.FillRectangle(Brush(kRed), {0, 0, 2, 2});
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 16, 20), b);
    // A glyph turned differently, another font and an empty outline (its character goes along unseen).
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0, 0.01, -0.01, 0, 22, 20), a);
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 28, 20),
                           GlyphText{u"c", u"Other", 1000, 600});
    recorder.FillGlyphText(Brush(kBlack), Path(), Matrix(0.01, 0, 0, 0.01, 34, 20), a);
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    Reloaded(recording).Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"a", u"b", u"a", u"c", u"a"}));
}

std::vector<std::uint8_t> Bytes(const RecordedGraphics& recording) {
  MemoryStream stream;
  recording.SaveToStream(stream);
  return std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end());
}

TEST(RecordedGraphicsTextTest, DamagedTextLoadsOrRaisesAndReplaysSafely) {
  const std::vector<std::uint8_t> good = Bytes(Record({{u'a', 10, 20}, {u'b', 16, 20}}, true));
  RecordedGraphics r;
  ASSERT_EQ(r.LoadFromBytes(good), good.size());
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    EXPECT_THROW(r.LoadFromBytes(cut), ERecordedGraphicsError) << n;
  }
  for (std::size_t i = 16; i < good.size(); ++i) {
    for (std::uint8_t v : {std::uint8_t(0), std::uint8_t(0xFF), std::uint8_t(good[i] ^ 0x81)}) {
      std::vector<std::uint8_t> bad = good;
      bad[i] = v;
      RecordedGraphics damaged;
      try {
        damaged.LoadFromBytes(bad);
      } catch (const ERecordedGraphicsError&) {
        continue;
      }
      Pixels(damaged);
      Metafile m;
      const auto canvas = CreateMetafileCanvas(m);
      damaged.Replay(*canvas, Matrix());
    }
  }
}

// A recording of the second version: bounds 0 0 4 4, no pools, one call; the text glyph call is not one of
// that version's.
TEST(RecordedGraphicsTextTest, RecordingsOfTheSecondVersionStillLoad) {
  const auto bytes = [](std::uint8_t op) {
    std::vector<std::uint8_t> v = {'K', 'W', 'R', 'G', 2, 0, 0, 0};
    std::vector<std::uint8_t> body;
    for (double d : {0.0, 0.0, 4.0, 4.0}) {
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      for (int i = 0; i < 8; ++i) body.push_back(std::uint8_t(bits >> (8 * i)));
    }
    for (int pool = 0; pool < 7; ++pool) body.insert(body.end(), {0, 0, 0, 0});
    body.insert(body.end(), {1, 0, 0, 0, op});
    const std::uint32_t red = kRed;
    for (int i = 0; i < 4; ++i) body.push_back(std::uint8_t(red >> (8 * i)));
    for (int i = 0; i < 8; ++i) v.push_back(std::uint8_t(std::uint64_t(body.size()) >> (8 * i)));
    v.insert(v.end(), body.begin(), body.end());
    return v;
  };
  RecordedGraphics r;
  const std::vector<std::uint8_t> clear = bytes(8);
  ASSERT_EQ(r.LoadFromBytes(clear), clear.size());
  EXPECT_EQ(r.GetCommandCount(), 1u);
  EXPECT_THROW(r.LoadFromBytes(bytes(13)), ERecordedGraphicsError);
}


// The EXTCREATEFONTINDIRECTW records' weight, italic byte and pitch-and-family byte.
std::vector<std::array<std::uint32_t, 3>> FontTraits(const Metafile& metafile) {
  std::vector<std::array<std::uint32_t, 3>> traits;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTCREATEFONTINDIRECTW) continue;
    const EmfRecordView v(record.Data);
    traits.push_back({v.U32(28), v.U8(32), v.U8(39)});
  }
  return traits;
}

// What a font tells of its face beside its name (weight, slant, pitch and family) goes with its glyphs into
// the recording, through serialising, and into the metafile's fonts; glyphs of other traits make other runs.
TEST(RecordedGraphicsTextTest, FaceTraitsReachTheMetafileFont) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  {
    GraphicsRecorder recorder(recording);
    const Path outline = Outline();
    GlyphText serif{u"A", u"F1", 1000, 600, true, true, 0x12};
    GlyphText plain{u"b", u"F1", 1000, 600};
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 10, 20), serif);
    serif.Text = u"B";
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 16, 20), serif);
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 22, 20), plain);
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    Reloaded(recording).Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"AB", u"b"}));
  const auto traits = FontTraits(metafile);
  ASSERT_EQ(traits.size(), 2u);
  EXPECT_EQ(traits[0], (std::array<std::uint32_t, 3>{700, 1, 0x12}));
  EXPECT_EQ(traits[1], (std::array<std::uint32_t, 3>{400, 0, 0}));
}

// The glyphs' own widths (advances less the spacing set after them) go with their glyphs into the
// recording, through serialising, and into the metafile as the comment before the text, in the record's
// units (sixteenths): a glyph whose width is not known has 0; a run without any known width has no comment.
TEST(RecordedGraphicsTextTest, GlyphWidthsReachTheMetafileBesideTheAdvances) {
  const auto widthsOf = [](const std::vector<double>& widths) {
    RecordedGraphics recording(TRectF{0, 0, 120, 60});
    {
      GraphicsRecorder recorder(recording);
      const Path outline = Outline();
      for (std::size_t i = 0; i < widths.size(); ++i) {
        GlyphText text{u"A", u"F1", 1000, 900};
        text.Width = widths[i];
        recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 10 + 9.0 * double(i), 20), text);
      }
    }
    Metafile metafile;
    {
      const auto canvas = CreateMetafileCanvas(metafile);
      Reloaded(recording).Replay(*canvas, Matrix());
    }
    std::vector<std::vector<std::uint32_t>> comments;
    EmfReader reader(metafile.GetBytes());
    EmfRecord record;
    while (reader.Next(record)) {
      const EmfRecordView v(record.Data);
      if (record.Type != emr::GDICOMMENT || v.U32(12) != emr::kGlyphWidthsComment) continue;
      comments.emplace_back();
      for (std::uint32_t i = 0; i < v.U32(16); ++i) comments.back().push_back(v.U32(20 + 4 * i));
    }
    return comments;
  };
  using TWidths = std::vector<std::vector<std::uint32_t>>;
  EXPECT_EQ(widthsOf({600, 600, 0}), (TWidths{{9600, 9600, 0}}));
  EXPECT_EQ(widthsOf({0, 0}), TWidths{});
}

// A blank drawn between words as a glyph without outline (a space narrower than any gap that reads as a
// word break) reaches the metafile as the blank it is, once, also beside a gap wide enough on its own; it
// draws nothing.
TEST(RecordedGraphicsTextTest, BlankGlyphsWithoutOutlineKeepTheWordBreak) {
  const auto record = [](bool blanks) {
    RecordedGraphics recording(TRectF{0, 0, 120, 60});
    GraphicsRecorder recorder(recording);
    const Path outline = Outline();
    const auto glyph = [&](std::u16string_view text, double x, const Path& shape, double advance = 600) {
      recorder.FillGlyphText(Brush(kBlack), shape, Matrix(0.01, 0, 0, 0.01, x, 20),
                             GlyphText{text, u"Liberation Sans", 1000, advance});
    };
    glyph(u"a", 10, outline);
    glyph(u"b", 16, outline);
    if (blanks) glyph(u" ", 22, Path(), 100);  // a tenth of the em
    glyph(u"c", 23, outline);
    if (blanks) glyph(u"\u00A0", 29, Path(), 300);
    glyph(u"d", 40, outline);  // and 11 pixels further: a gap of its own
    return recording;
  };
  const RecordedGraphics with = record(true), without = record(false);
  for (const bool reload : {false, true}) {
    SCOPED_TRACE(reload);
    Metafile metafile;
    {
      const auto canvas = CreateMetafileCanvas(metafile);
      (reload ? Reloaded(with) : with).Replay(*canvas, Matrix());
    }
    EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"ab c\u00A0d"}));
  }
  Metafile glued;
  {
    const auto canvas = CreateMetafileCanvas(glued);
    without.Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(glued), (std::vector<std::u16string>{u"abc d"}));
  ExpectSamePixels(Pixels(with), Pixels(without), 0);
  ExpectSamePixels(DevicePixels(Reloaded(with)), DevicePixels(without), 0);
}

// A gap reads as a word break only beyond the last glyph's ink as well as its advance where the ink reaches
// far past the advance: glyphs whose advances belong to other glyphs (widths keyed wrongly, the next letter
// moved into place) stay one word, far wider or far narrower than their ink; a gap beyond the ink still
// breaks, and so does a narrow word gap after a letter whose ink only overhangs its advance (an italic f).
TEST(RecordedGraphicsTextTest, GapsCountFromWhereTheInkEnds) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  {
    GraphicsRecorder recorder(recording);
    Path wide(FillMode::Winding);
    wide.AddRectangle({50, -700, 650, 0});  // ink to 0.65 em
    const struct {
      char16_t Char;
      double X, Advance;
    } glyphs[] = {
        {u'T', 10, 1000},     // an advance far past the ink
        {u'H', 16.13, 1000},  // moved back into place
        {u'A', 23.55, 1000},
        {u'N', 30.32, 278},  // an advance far short of the ink, which ends at 36.82
        {u'N', 37.74, 278},  // 0.46 em after the advance, 0.09 em after the ink
        {u'S', 47.24, 530},  // 0.3 em after the ink: a word of its own; its ink overhangs 0.12 em
        {u't', 54.74, 600},  // 0.22 em after the advance, 0.1 em after the ink
    };
    for (const auto& g : glyphs) {
      const std::u16string text(1, g.Char);
      recorder.FillGlyphText(Brush(kBlack), wide, Matrix(0.01, 0, 0, 0.01, g.X, 20),
                             GlyphText{text, u"Liberation Sans", 1000, g.Advance});
    }
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    recording.Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"THANN S t"}));
}

// A letter printed again over itself on its baseline goes on in the run, however much it overlaps, as do
// thousands of glyphs each a hair right of the last: one run each. Printed again off the baseline (a face
// made bold by printing it a little apart) it starts a run of its own, so each print stays in place; so
// does a glyph a little off the baseline of a run that holds such prints, which otherwise stays in it.
TEST(RecordedGraphicsTextTest, OverprintedGlyphsStayInTheirRunOnTheBaselineOnly) {
  const std::vector<TGlyph> scene = {{u'T', 10, 20}, {u'T', 10.2, 20}, {u'e', 16, 20}, {u'e', 16.2, 20.2},
                                     {u's', 21.9, 20}};
  const std::vector<TGlyph> raised = {{u'T', 10, 20}, {u'T', 10.2, 20}, {u'e', 16, 20.3}};
  const std::vector<TGlyph> jitter = {{u'T', 10, 20}, {u'e', 16, 20.3}};
  std::vector<TGlyph> hairs;
  for (int i = 0; i < 2000; ++i) hairs.push_back({u'a', 10 + i * 1e-4, 40});
  struct TCase {
    const std::vector<TGlyph>& Scene;
    std::vector<std::u16string> Texts;
  };
  const TCase cases[] = {{scene, {u"TTe", u"es"}},
                         {raised, {u"TT", u"e"}},
                         {jitter, {u"Te"}},
                         {hairs, {std::u16string(2000, u'a')}}};
  for (const TCase& c : cases) {
    Metafile metafile;
    {
      const auto canvas = CreateMetafileCanvas(metafile);
      Record(c.Scene, true).Replay(*canvas, Matrix());
    }
    EXPECT_EQ(Texts(metafile), c.Texts);
  }
}

// A run gathered from parts cleared after every glyph, as direct drawing hands them on, fills each glyph with
// its own outline on a device that declines text, though a later part's outline may take the address of an
// earlier one's.
TEST(RecordedGraphicsTextTest, RunGatheredAcrossPartsKeepsEachGlyphsOutline) {
  Path triangle(FillMode::Winding);
  const TPointF corners[] = {{50, 0}, {300, -700}, {550, 0}};
  triangle.AddLines(corners);
  triangle.CloseFigure();
  const Path square = Outline();
  RecordedGraphics whole(TRectF{0, 0, 120, 60});
  Bitmap parts(120, 60, PixelFormat::PArgb32);
  {
    Graphics g(parts);
    g.Clear(kWhite);
    GraphicsDevice device(g, &parts);
    RecordedGraphicsPlayer player(device, Matrix(), TRectF{0, 0, 120, 60});
    RecordedGraphics part(TRectF{0, 0, 120, 60});
    TGlyphPartRecorder recorder(part, player);
    GraphicsRecorder all(whole);
    for (int i = 0; i < 12; ++i) {
      const Path& outline = i % 3 == 0 ? triangle : square;
      const Matrix place(0.01, 0, 0, 0.01, 10 + 6 * i, 20);
      const GlyphText text{i % 3 == 0 ? u"v" : u"o", u"Liberation Sans", 1000, 600};
      recorder.FillGlyphText(Brush(kBlack), outline, place, text);
      all.FillGlyphText(Brush(kBlack), outline, place, text);
    }
    player.Finish();
  }
  ExpectSamePixels(parts, DevicePixels(whole), 0);
}

// Glyphs written top to bottom, each hanging from its place down a column at a step of 1.2 em, gather into
// one run (through serialising too) that reaches the metafile in a face named with "@", along a baseline
// that goes down the page from the first glyph's place; glyphs beside the column, or horizontal glyphs of
// the same font, make runs of their own.
TEST(RecordedGraphicsTextTest, VerticalGlyphsGatherDownTheirColumn) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  {
    GraphicsRecorder recorder(recording);
    const Path outline = Outline();
    const auto vertical = [&](char16_t c, double x, double y) {
      const std::u16string text(1, c);
      recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, x, y),
                             GlyphText{text, u"F1", 1000, 1200, false, false, 0, true});
    };
    vertical(u'\u3042', 50, 10);
    vertical(u'\u3044', 50, 22);
    vertical(u'\u3046', 50, 34);
    vertical(u'\u65E5', 30, 10);  // another column
    recorder.FillGlyphText(Brush(kBlack), outline, Matrix(0.01, 0, 0, 0.01, 30, 22),
                           GlyphText{u"x", u"F1", 1000, 600});
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    Reloaded(recording).Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"\u3042\u3044\u3046", u"\u65E5", u"x"}));
  std::vector<std::u16string> faces;
  std::vector<std::array<float, 6>> worlds;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    const EmfRecordView v(record.Data);
    if (record.Type == emr::EXTCREATEFONTINDIRECTW) {
      std::u16string face;
      for (std::size_t i = 0; i < 32 && v.U16(40 + 2 * i) != 0; ++i) face += char16_t(v.U16(40 + 2 * i));
      faces.push_back(face);
    } else if (record.Type == emr::SETWORLDTRANSFORM) {
      worlds.push_back({v.F32(8), v.F32(12), v.F32(16), v.F32(20), v.F32(24), v.F32(28)});
    }
  }
  ASSERT_FALSE(faces.empty());
  EXPECT_EQ(faces.front(), u"@F1");
  EXPECT_EQ(faces.back(), u"F1");
  // The first run's baseline: its x axis goes down the page, from the column's first place.
  ASSERT_FALSE(worlds.empty());
  const std::array<float, 6>& w = worlds.front();
  EXPECT_NEAR(w[0], 0, 1e-6);
  EXPECT_GT(w[1], 0);
  EXPECT_LT(w[2], 0);
  EXPECT_NEAR(w[3], 0, 1e-6);
  EXPECT_NEAR(w[4], 50, 1e-3);
  EXPECT_NEAR(w[5], 10, 1e-3);
}

// Right-to-left letters drawn left to right, as pages show them, reach the metafile in reading order; a run
// with Latin letters in it stays in drawing order.
TEST(RecordedGraphicsTextTest, RightToLeftRunsReadFromTheRight) {
  const std::vector<TGlyph> hebrew = {{u'\u05D5', 10, 20}, {u'\u05DC', 16, 20}, {u'\u05E9', 22, 20}};
  const std::vector<TGlyph> mixed = {{u'\u05D5', 10, 20}, {u'A', 16, 20}};
  for (const auto& [scene, text] : {std::pair{hebrew, std::u16string(u"\u05E9\u05DC\u05D5")},
                                    std::pair{mixed, std::u16string(u"\u05D5A")}}) {
    Metafile metafile;
    {
      const auto canvas = CreateMetafileCanvas(metafile);
      Record(scene, true).Replay(*canvas, Matrix());
    }
    EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{text}));
  }
}

// Text of no opacity (there to be read, as under a scan) is written with the opacity comment and played as
// nothing.
TEST(RecordedGraphicsTextTest, UnseenTextIsWrittenButNotPlayed) {
  RecordedGraphics recording(TRectF{0, 0, 120, 60});
  {
    GraphicsRecorder recorder(recording);
    recorder.FillGlyphText(Brush(0x00000000), Outline(), Matrix(0.01, 0, 0, 0.01, 10, 20),
                           GlyphText{u"H", u"Liberation Sans", 1000, 600});
  }
  Metafile metafile;
  {
    const auto canvas = CreateMetafileCanvas(metafile);
    recording.Replay(*canvas, Matrix());
  }
  EXPECT_EQ(Texts(metafile), (std::vector<std::u16string>{u"H"}));
  EXPECT_EQ(Records(metafile, emr::GDICOMMENT), 1);
  Bitmap played(120, 60, PixelFormat::PArgb32);
  {
    Graphics g(played);
    g.Clear(kWhite);
    PlayMetafile(metafile, g, TRectF{0, 0, 120, 60}, &played);
  }
  Bitmap white(120, 60, PixelFormat::PArgb32);
  {
    Graphics g(white);
    g.Clear(kWhite);
  }
  ExpectSamePixels(played, white, 0);
}

}  // namespace
}  // namespace kw
