/*
 * Plays enhanced metafiles through TkwMetafileProcessor and checks the drawing state, object table
 * and coordinate mapping left behind when playback ends. The input is either a recorded .emf file
 * from the test data folder or a byte buffer assembled in memory, and both reach the processor as
 * a plain vector of bytes. Most tests are tables of cases: a loop runs one metafile per row on a
 * fresh processor, while the logging engine behind it is shared by the rows of a test. Expected
 * sizes assume a screen resolution of 96, which the test fixture sets first. The last test goes
 * through the engine's own PlayMetafile calls instead.
 */
#include "kwvMetafileProcessor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EmfRecords.h"
#include "EmfRecorder.h"
#include "LoggingWriter.h"
#include "MetafileItems.h"
#include "Streams.h"

namespace kw::writer {
namespace {

using test::TLoggingWriter;
using A = TkwEMFAlignments;

// Returns a copy of the bytes because the memory stream is local and ends with the call. The two
// GetBytes calls must view the same storage, as their iterators are used as one range.
std::vector<std::uint8_t> Fixture(const std::string& name) {
  MemoryStream stream;
  FileStream file(std::string(KW_TEST_DATA_DIR) + "/export/engine/metafile/" + name + ".emf", FileMode::OpenRead);
  stream.CopyFrom(file, 0);
  return std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end());
}

// Small EMFs built in place: records of 32-bit fields after a header with 8 handles.
class EmfBuilder {
 public:
  // The size word counts bytes and includes the type and size words themselves, so a record with
  // one field is 12 bytes long. Fields are 64-bit so that negative values and values with the top
  // bit set both fit in the braces without narrowing; the cast then keeps the low 32 bits, turning
  // -50 into 0xFFFFFFCE.
  EmfBuilder& Record(std::uint32_t type, std::initializer_list<std::int64_t> fields) {
    Put(type);
    Put(8 + 4 * fields.size());
    for (std::int64_t f : fields) Put(std::uint32_t(f));
    return *this;
  }
  // A negative mode means that no mode word is written. Six floats therefore give a record of 32
  // bytes, or 36 with a mode, and the size word has to follow the same condition as the last Put.
  EmfBuilder& XForm(std::uint32_t type, std::initializer_list<float> values, int mode = -1) {
    Put(type);
    Put(8 + 4 * values.size() + (mode >= 0 ? 4 : 0));
    for (float f : values) {
      std::uint32_t bits;
      // Copies the bit pattern of the float; a cast would convert the value and store 0.5 as 0.
      std::memcpy(&bits, &f, 4);
      Put(bits);
    }
    if (mode >= 0) Put(std::uint32_t(mode));
    return *this;
  }
  // The 96 bytes after the type and size are 24 words: the index, the height, three zeros, the
  // weight 400, two words of zero flags and 16 words of face name. Adding or dropping a Put here
  // means changing the size word too.
  EmfBuilder& Font(std::uint32_t index, int height) {
    Put(emr::EXTCREATEFONTINDIRECTW);
    Put(8 + 96);
    Put(index);
    Put(std::uint32_t(height));
    for (int i = 0; i < 3; ++i) Put(0);
    Put(400);
    Put(0);
    Put(0);
    const char16_t name[] = u"Arial";
    // The face name fills 32 UTF-16 units, packed two to a word with the earlier unit in the low
    // half. Comparing with 5, the length of the name, keeps the reads inside the array and pads
    // the rest with zeros: for i = 2 the low half is the final "l" and the high half is 0.
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t lo = 2 * i < 5 ? name[2 * i] : 0, hi = 2 * i + 1 < 5 ? name[2 * i + 1] : 0;
      Put(lo | hi << 16);
    }
    return *this;
  }
  // Can be called once the records are in place, since the total size in the header is computed
  // from the body: 108 bytes of header, the body, and 20 bytes for the closing record. FBody
  // itself is left unchanged.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out;
    const auto put = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    // These 27 words make up the 108 bytes announced in the second one. The device of 1920 by 1440
    // pixels on 508 by 381 mm is 20 by 15 inches, which gives 96 pixels per inch and so agrees
    // with the resolution set by the test fixture.
    const std::uint32_t fields[] = {1, 108, 0, 0, 99, 99, 0, 0, 2646, 2646, emr::kHeaderSignature, 0x10000,
                                    std::uint32_t(108 + FBody.size() + 20), 0, 8, 0, 0, 0, 1920, 1440, 508, 381,
                                    0, 0, 0, 508000, 381000};
    for (std::uint32_t f : fields) put(f);
    out[52] = 8;  // nHandles (16 bits) and the reserved word
    out[53] = out[54] = out[55] = 0;
    out.insert(out.end(), FBody.begin(), FBody.end());
    // The end record repeats its own size, 20, in its last word, as the format requires.
    for (std::uint32_t f : {emr::EOF_, 20u, 0u, 16u, 20u}) put(f);
    return out;
  }

 private:
  // Appends the low 32 bits in little-endian order whatever the host's byte order. The wide
  // parameter lets size computations be passed without a cast.
  void Put(std::uint64_t v) {
    for (int i = 0; i < 4; ++i) FBody.push_back(std::uint8_t(v >> (8 * i)));
  }
  std::vector<std::uint8_t> FBody;
};

// FProcessor is constructed on FEngine and declared after it, so it is destroyed first. Engine
// settings made for one row of a table, such as the items to render, stay in force for later rows
// unless they are set again.
class TkwMetafileProcessorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineScreenResolution(96);
    FEngine.BeginDoc();
  }
  // The resolution is set through a free function and is not part of the fixture object, so it is
  // put back for whichever test runs next.
  void TearDown() override { SetEngineScreenResolution(96); }

  // Each call replaces the processor, so no state leaks from one metafile to the next. The
  // returned reference, and anything that refers into it, is valid only until the next Run.
  TkwMetafileProcessor& Run(const std::vector<std::uint8_t>& emf) {
    FProcessor = std::make_unique<TkwMetafileProcessor>(FEngine);
    FProcessor->Execute(emf, 0, 0);
    return *FProcessor;
  }
  std::vector<std::string> Items() const { return test::DescribeItems(*FEngine.GetCurrentDocumentItemList()); }

  TLoggingWriter FEngine;
  std::unique_ptr<TkwMetafileProcessor> FProcessor;
};

// --- State records ---

TEST_F(TkwMetafileProcessorTest, StateRecordsSetTheirFields) {
  using Check = std::function<void(const TkwMetafileProcessor&)>;
  const struct {
    const char* Fixture;
    Check Expect;
  } cases[] = {
      {"state_window_ext",
       [](auto& p) {
         EXPECT_EQ(p.GetWindowExtent(), (TSize{2000, 1000}));
         EXPECT_DOUBLE_EQ(p.GetMapMXmul(), 0.5);
         EXPECT_DOUBLE_EQ(p.GetMapMYmul(), 1.0);
       }},
      {"state_window_org", [](auto& p) { EXPECT_EQ(p.GetWindowOrigin(), (TPoint{10, 20})); }},
      {"state_viewport_org", [](auto& p) { EXPECT_EQ(p.GetViewPortOrigin(), (TPoint{30, 40})); }},
      {"state_mapmode_text",
       [](auto& p) {
         // Mode 1 is MM_TEXT, where one logical unit is one pixel, so extents, origins and factors
         // must all be at their neutral values.
         EXPECT_EQ(p.GetMapMode(), 1u);
         EXPECT_EQ(p.GetWindowExtent(), (TSize{1, 1}));
         EXPECT_EQ(p.GetViewPortExtent(), (TSize{1, 1}));
         EXPECT_EQ(p.GetWindowOrigin(), (TPoint{}));
         EXPECT_EQ(p.GetViewPortOrigin(), (TPoint{}));
         EXPECT_DOUBLE_EQ(p.GetMapMXmul(), 1.0);
         EXPECT_DOUBLE_EQ(p.GetMapMYmul(), 1.0);
       }},
      {"state_bkmode", [](auto& p) { EXPECT_EQ(p.GetBKMode(), 1); }},
      {"state_polyfill", [](auto& p) { EXPECT_EQ(p.GetPolyFillMode(), 2u); }},
      {"state_rop2", [](auto& p) { EXPECT_EQ(p.GetROP2(), 11u); }},
      {"state_stretch", [](auto& p) { EXPECT_EQ(p.GetStretchMode(), 4u); }},
      {"state_textalign",
       [](auto& p) {
         EXPECT_EQ(p.GetTextAlignment(),
                   (TkwEMFAlignment{A::TA_UPDATECP, A::TA_CENTER, A::TA_BASELINE, A::TA_RTLREADING}));
       }},
      {"state_textcolor", [](auto& p) { EXPECT_EQ(p.GetTextColor(), 0x123456u); }},
      {"state_textcolor_palette", [](auto& p) { EXPECT_EQ(p.GetTextColor(), 0u); }},
      {"state_bkcolor", [](auto& p) { EXPECT_EQ(p.GetBKColor(), 0xABCDEFu); }},
      {"state_moveto", [](auto& p) { EXPECT_EQ(p.GetCurrentPathPoint(), (TPoint{5, 7})); }},
      {"state_scale_viewport", [](auto& p) { EXPECT_EQ(p.GetViewPortExtent(), (TSize{500, 400})); }},
      {"state_scale_window", [](auto& p) { EXPECT_EQ(p.GetWindowExtent(), (TSize{-3, 4})); }},
      // A zero denominator skips the record instead of dividing by it.
      {"state_scale_zero", [](auto& p) { EXPECT_EQ(p.GetViewPortExtent(), (TSize{1000, 600})); }},
      {"state_world", [](auto& p) { EXPECT_EQ(p.GetXForm(), (TkwXForm{2, 0, 0, 3, 10, 20})); }},
      {"state_modify_identity", [](auto& p) { EXPECT_EQ(p.GetXForm(), TkwXForm{}); }},
      // Left multiply: the record's transform first, so the translation is scaled too.
      {"state_modify_left", [](auto& p) { EXPECT_EQ(p.GetXForm(), (TkwXForm{2, 0, 0, 2, 10, 0})); }},
      {"state_modify_right", [](auto& p) { EXPECT_EQ(p.GetXForm(), (TkwXForm{2, 0, 0, 2, 20, 0})); }},
      {"state_modify_set", [](auto& p) { EXPECT_EQ(p.GetXForm(), (TkwXForm{2, 0, 0, 2, 0, 0})); }},
      {"state_ignored", [](auto& p) { EXPECT_EQ(p.GetMapMode(), 0u); }},
      {"state_truncated",
       [](auto& p) {
         // Records cut short must be skipped whole: the colour and point stay at zero and the
         // transform stays the identity.
         EXPECT_EQ(p.GetTextColor(), 0u);
         EXPECT_EQ(p.GetCurrentPathPoint(), (TPoint{}));
         EXPECT_EQ(p.GetXForm(), TkwXForm{});
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    c.Expect(Run(Fixture(c.Fixture)));
    // An empty list passes as well; any description other than "eof" fails.
    for (const std::string& item : Items()) EXPECT_EQ(item, "eof");  // state records make no items
  }
}

TEST(TkwMetafileProcessorAlign, TextAlignToSet) {
  // Alignment values are not independent bits: 6 (centre) contains 2 (right), and 24 (baseline)
  // contains 8 (bottom). Testing single bits would report centre as right, so the rows cover both
  // pairs. The set names a member for each group even when the input is 0.
  const struct {
    std::uint32_t Align;
    TkwEMFAlignment Expected;
  } cases[] = {
      {0, {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_TOP}},
      {8, {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_BOTTOM}},
      {24, {A::TA_NOUPDATECP, A::TA_LEFT, A::TA_BASELINE}},
      {2, {A::TA_NOUPDATECP, A::TA_RIGHT, A::TA_TOP}},
      {6, {A::TA_NOUPDATECP, A::TA_CENTER, A::TA_TOP}},
      {1 | 2 | 256, {A::TA_UPDATECP, A::TA_RIGHT, A::TA_TOP, A::TA_RTLREADING}},
  };
  for (const auto& c : cases) EXPECT_EQ(TextAlignToSet(c.Align), c.Expected) << c.Align;
}

// --- Saved states ---

TEST_F(TkwMetafileProcessorTest, RestoreTakesTheNamedStateAndDropsLaterOnes) {
  // A successful restore removes the named state along with those saved after it: restoring the
  // second of three leaves 1. The last two rows are refused restores, where the colour in force
  // stays 9 and both saved states remain.
  const struct {
    const char* Fixture;
    TColor TextColor;  // marks the state in force
    int Saved;
  } cases[] = {
      {"restore_last", 2, 1},
      {"restore_save_restore", 7, 1},
      {"restore_drops_later", 1, 0},
      {"restore_second_of_three", 2, 1},
      {"restore_absolute", 1, 0},
      {"restore_empty", 5, 0},
      {"restore_zero", 9, 2},
      {"restore_too_far", 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    const auto& p = Run(Fixture(c.Fixture));
    EXPECT_EQ(p.GetTextColor(), c.TextColor);
    EXPECT_EQ(p.GetSavedStateCount(), c.Saved);
  }
}

TEST_F(TkwMetafileProcessorTest, RestoreBringsBackTheMapping) {
  const auto& p = Run(Fixture("restore_mapping"));
  EXPECT_EQ(p.GetMapMode(), 8u);
  EXPECT_EQ(p.GetWindowExtent(), (TSize{200, 100}));
  // The factors have to come back in step with the extents, or later coordinates would be scaled
  // by the mapping that was just dropped.
  EXPECT_DOUBLE_EQ(p.GetMapMXmul(), 0.5);
  EXPECT_DOUBLE_EQ(p.GetMapMYmul(), 1.0);
  EXPECT_TRUE(p.GetIsRestoredDC());
}

// --- Object table ---

TEST_F(TkwMetafileProcessorTest, ObjectsAreKeptAtTheirIndex) {
  // The font-then-pen metafile runs both with and without text, because leaving out the font must
  // not shift the pen to another index.
  const struct {
    const char* Fixture;
    bool Text;
    TColor PenColor;
  } cases[] = {
      {"objects_out_of_order_5", true, 0x0000FF},
      {"objects_out_of_order_3", true, 0xFF0000},
      {"objects_beyond_table", true, 0},
      {"objects_index_zero", true, 0},
      {"objects_deleted", true, 0},
      {"objects_replaced", true, 0x00FF00},
      {"objects_font_then_pen", false, 0x00FF00},
      {"objects_font_then_pen", true, 0x00FF00},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Fixture) + (c.Text ? " text" : " no text"));
    FEngine.SetItemsToRender(c.Text ? TkwItemsToRender{TkwItemsToRenderKind::irText, TkwItemsToRenderKind::irShape}
                                    : TkwItemsToRender{TkwItemsToRenderKind::irShape});
    const auto& p = Run(Fixture(c.Fixture));
    EXPECT_EQ(p.GetCurrentPen().Color, c.PenColor);
    // The size is the same even when a record names an index beyond the table, so creating objects
    // must not grow it. Handle 0 of an EMF stands for the metafile itself, which is why a count of
    // 8 handles leaves 7 slots.
    EXPECT_EQ(p.GetObjectTableSize(), 7u);
  }
}

TEST_F(TkwMetafileProcessorTest, FontsAreSkippedWhileTextIsOff) {
  FEngine.SetItemsToRender({TkwItemsToRenderKind::irShape});
  EXPECT_EQ(Run(Fixture("objects_font_then_pen")).GetObject(1), nullptr);
  FEngine.SetItemsToRender({TkwItemsToRenderKind::irText});
  const auto& p = Run(Fixture("objects_font_then_pen"));
  // Stops the test here if the slot is empty, before the font is examined.
  ASSERT_NE(p.GetObject(1), nullptr);
  EXPECT_EQ(p.GetCurrentFont().GetHeight(), -16);
  // At 96 pixels per inch a height of 16 pixels is 16 * 72 / 96 = 12 points; the negative sign of
  // the height does not reach the size.
  EXPECT_EQ(p.GetCurrentFont().GetSize(), 12);
}

TEST_F(TkwMetafileProcessorTest, BrushAndPaletteObjects) {
  // This may refer into the processor, so the brush is checked before the next Run destroys it.
  // The palette below is held by value.
  const auto& brush = Run(Fixture("objects_brush")).GetCurrentBrush();
  EXPECT_EQ(brush.Color, 0xFF0000u);
  EXPECT_EQ(brush.Style, CanvasBrushStyle::BDiagonal);
  const TkwPalette palette = Run(Fixture("objects_palette")).GetCurrentPalette();
  const std::uint8_t expected[8] = {0, 3, 1, 0, 10, 20, 30, 0};
  EXPECT_EQ(0, std::memcmp(palette.FLogPalette, expected, 8));
}

TEST_F(TkwMetafileProcessorTest, StockObjects) {
  // A stock object replaces the pen or the brush but never both, so each row also shows that the
  // other one keeps its created value. Index 9 names neither and must leave both alone.
  const struct {
    std::uint32_t Index;
    CanvasBrush Brush;
    CanvasPen Pen;
  } cases[] = {
      {0, {0xFFFFFF, CanvasBrushStyle::Solid}, {0x123456, 3, CanvasPenStyle::Dash}},
      {1, {0xC0C0C0, CanvasBrushStyle::Solid}, {0x123456, 3, CanvasPenStyle::Dash}},
      {3, {0x808080, CanvasBrushStyle::Solid}, {0x123456, 3, CanvasPenStyle::Dash}},
      {4, {0, CanvasBrushStyle::Solid}, {0x123456, 3, CanvasPenStyle::Dash}},
      {5, {0xFFFFFF, CanvasBrushStyle::Clear}, {0x123456, 3, CanvasPenStyle::Dash}},
      {6, {0x654321, CanvasBrushStyle::Cross}, {0xFFFFFF, 1, CanvasPenStyle::Solid}},
      {7, {0x654321, CanvasBrushStyle::Cross}, {0, 1, CanvasPenStyle::Solid}},
      {8, {0x654321, CanvasBrushStyle::Cross}, {0, 1, CanvasPenStyle::Clear}},
      {9, {0x654321, CanvasBrushStyle::Cross}, {0x123456, 3, CanvasPenStyle::Dash}},
      {18, {0xFFFFFF, CanvasBrushStyle::Solid}, {0x123456, 3, CanvasPenStyle::Dash}},
      {19, {0x654321, CanvasBrushStyle::Cross}, {0, 1, CanvasPenStyle::Solid}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    // The pen and brush are created and selected first so that an untouched one can be told from a
    // default. The top bit in the last SELECTOBJECT marks a stock object; without it the index
    // would be looked up in the metafile's own table.
    const auto& p = Run(EmfBuilder()
                            .Record(emr::CREATEPEN, {1, 1, 3, 0, 0x123456})
                            .Record(emr::CREATEBRUSHINDIRECT, {2, 2, 0x654321, 4})
                            .Record(emr::SELECTOBJECT, {1})
                            .Record(emr::SELECTOBJECT, {2})
                            .Record(emr::SELECTOBJECT, {0x80000000 | c.Index})
                            .Bytes());
    EXPECT_EQ(static_cast<const CanvasBrush&>(p.GetCurrentBrush()), c.Brush);
    EXPECT_EQ(p.GetCurrentPen(), c.Pen);
  }
}

// --- Mapping, pen widths and font sizes ---

TEST_F(TkwMetafileProcessorTest, PenWidthsAndFontHeightsFollowTheLinearMapping) {
  // The widths agree with 10 times the square root of the transform's determinant, and the font
  // heights with the length of the vertical axis. For "world half height" that is 10 * sqrt(0.5) =
  // 7.07, so 7, and 16 * 0.5 = 8. Using only the diagonal entries would give 0 for the turned
  // case.
  const struct {
    const char* Name;
    std::function<void(EmfBuilder&)> Setup;
    int PenWidth;   // from width 10
    int FontHeight; // from lfHeight -16
  } cases[] = {
      {"text", [](EmfBuilder&) {}, 10, -16},
      {"anisotropic halves",
       [](EmfBuilder& b) {
         b.Record(emr::SETMAPMODE, {8}).Record(emr::SETWINDOWEXTEX, {2000, 2000}).Record(emr::SETVIEWPORTEXTEX, {1000, 1000});
       },
       5, -8},
      // A viewport smaller than a pixel per unit used to divide by zero.
      {"small viewport",
       [](EmfBuilder& b) {
         // The scale is 1/100, so the pen comes to 0.1 and rounds to 0, while the font's 0.16 is
         // held at a height of 1 so that it does not vanish.
         b.Record(emr::SETMAPMODE, {8}).Record(emr::SETWINDOWEXTEX, {100, 100}).Record(emr::SETVIEWPORTEXTEX, {1, 1});
       },
       0, -1},
      {"world half height", [](EmfBuilder& b) { b.XForm(emr::SETWORLDTRANSFORM, {1, 0, 0, 0.5f, 0, 0}); }, 7, -8},
      // Turned by 90 degrees: neither a hairline nor a font of size 0.
      {"world turned", [](EmfBuilder& b) { b.XForm(emr::SETWORLDTRANSFORM, {0, 1, -1, 0, 0, 0}); }, 10, -16},
      // Mirrored: sizes stay positive.
      {"world mirrored", [](EmfBuilder& b) { b.XForm(emr::SETWORLDTRANSFORM, {-1, 0, 0, -1, 5, 5}); }, 10, -16},
      // Sixteenths, as the recorder writes device drawing: a translation changes nothing.
      {"recorder", [](EmfBuilder& b) { b.XForm(emr::SETWORLDTRANSFORM, {0.0625f, 0, 0, 0.0625f, 300, 400}); }, 1,
       -1},
      // 0.1 mm per unit, y up: 10 units are 1 mm.
      {"lometric", [](EmfBuilder& b) { b.Record(emr::SETMAPMODE, {2}); }, 4, -6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EmfBuilder builder;
    c.Setup(builder);
    // The objects come after Setup so that the mapping is already in force when they are created
    // and selected.
    builder.Record(emr::CREATEPEN, {1, 0, 10, 0, 0}).Font(2, -16).Record(emr::SELECTOBJECT, {1}).Record(emr::SELECTOBJECT, {2});
    const auto& p = Run(builder.Bytes());
    EXPECT_EQ(p.GetCurrentPen().Width, c.PenWidth);
    EXPECT_EQ(p.GetCurrentFont().GetHeight(), c.FontHeight);
    // The height from the record is kept unscaled beside the mapped one, whatever the mapping.
    EXPECT_EQ(p.GetCurrentFont().FActualHieght, -16);
  }
}

TEST_F(TkwMetafileProcessorTest, LargeFontsKeepTheirSizeUnderATransform) {
  // 120 points in sixteenths of a pixel, as device text comes from the recorder.
  const auto& p = Run(EmfBuilder()
                          .XForm(emr::SETWORLDTRANSFORM, {0.0625f, 0, 0, 0.0625f, 0, 0})
                          .Record(emr::SETWINDOWEXTEX, {100, 100})
                          .Font(1, -160 * 16)
                          .Record(emr::SELECTOBJECT, {1})
                          .Bytes());
  // 2560 units times 0.0625 are 160 pixels, and 160 * 72 / 96 = 120 points. The window extent is
  // set without a mapping mode that uses it, so it must not change the result.
  EXPECT_EQ(p.GetCurrentFont().GetSize(), 120);
}

TEST_F(TkwMetafileProcessorTest, MappingModes) {
  // A point takes part in the origins and a vector does not: with window origin 10 and viewport
  // origin 5, the point's x is 100 - 10 + 5 = 95 while the vector's stays 100. The metric rows
  // follow from 96 pixels per inch: 100 units of 0.1 mm are 10 / 25.4 * 96 = 37.8 pixels.
  const struct {
    const char* Name;
    std::function<void(EmfBuilder&)> Setup;
    TkwPoint Point;   // of logical (100, 50)
    TkwPoint Vector;  // of logical size (100, 50)
  } cases[] = {
      {"none", [](EmfBuilder&) {}, {100, 50}, {100, 50}},
      {"text with origins",
       [](EmfBuilder& b) { b.Record(emr::SETWINDOWORGEX, {10, 10}).Record(emr::SETVIEWPORTORGEX, {5, 5}); },
       {95, 45},
       {100, 50}},
      // Metric and English modes count y upwards in their unit.
      {"lometric", [](EmfBuilder& b) { b.Record(emr::SETMAPMODE, {2}); }, {37.8, -18.9}, {37.8, -18.9}},
      {"himetric", [](EmfBuilder& b) { b.Record(emr::SETMAPMODE, {3}); }, {3.78, -1.89}, {3.78, -1.89}},
      {"loenglish", [](EmfBuilder& b) { b.Record(emr::SETMAPMODE, {4}); }, {96, -48}, {96, -48}},
      {"twips", [](EmfBuilder& b) { b.Record(emr::SETMAPMODE, {6}); }, {6.67, -3.33}, {6.67, -3.33}},
      {"anisotropic",
       [](EmfBuilder& b) {
         b.Record(emr::SETMAPMODE, {8}).Record(emr::SETWINDOWEXTEX, {100, 100}).Record(emr::SETVIEWPORTEXTEX, {200, 50});
       },
       {200, 25},
       {200, 25}},
      // Isotropic keeps one scale for both axes: the smaller one.
      {"isotropic",
       [](EmfBuilder& b) {
         // The axis scales are 2 and 0.5 in size, so 0.5 is used for both, but the negative
         // viewport height still flips y: (100, 50) becomes (50, -25).
         b.Record(emr::SETMAPMODE, {7}).Record(emr::SETWINDOWEXTEX, {100, 100}).Record(emr::SETVIEWPORTEXTEX, {200, -50});
       },
       {50, -25},
       {50, -25}},
      // A vector ignores the translation of the world transform.
      {"world translation",
       [](EmfBuilder& b) { b.XForm(emr::SETWORLDTRANSFORM, {1, 0, 0, 1, 300, 400}); },
       {400, 450},
       {100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EmfBuilder builder;
    c.Setup(builder);
    const auto& p = Run(builder.Bytes());
    const TkwPoint point = p.LogicalToPage(100, 50);
    const TkwPoint vector = p.LogicalToPageVector(100, 50);
    // The table holds rounded values, such as 37.8 for 37.795, hence the tolerance.
    EXPECT_NEAR(point.X, c.Point.X, 0.01);
    EXPECT_NEAR(point.Y, c.Point.Y, 0.01);
    EXPECT_NEAR(vector.X, c.Vector.X, 0.01);
    EXPECT_NEAR(vector.Y, c.Vector.Y, 0.01);
  }
}

// --- The engine's calls ---

// Keeps the items: processes metafiles as the base engine does instead of logging them.
class TItemWriter : public TLoggingWriter {
 protected:
  // The bytes are copied before the metafile is handed on, so the record does not depend on what
  // processing does to it. The qualified call bypasses the logging override of the parent class
  // and runs the base engine's processing.
  void ProcessMetafile(Metafile& metafile, double x, double y) override {
    Processed.emplace_back(metafile.GetBytes().begin(), metafile.GetBytes().end());
    TkwCustomDocumentEngine::ProcessMetafile(metafile, x, y);
  }

 public:
  std::vector<std::vector<std::uint8_t>> Processed;
};

TEST(TkwEngineMetafile, PlayMetafileNeedsADocument) {
  TItemWriter engine;
  Metafile metafile;
  metafile.LoadFromBytes(Fixture("state_world"));
  // Without an open document the call must return quietly and never reach ProcessMetafile. After
  // BeginDoc both overloads, with and without a position, have to reach it, which gives the count
  // of 2.
  engine.PlayMetafile(metafile);
  EXPECT_TRUE(engine.Processed.empty());
  engine.BeginDoc();
  engine.PlayMetafile(metafile);
  engine.PlayMetafile(1, 2, metafile);
  EXPECT_EQ(engine.Processed.size(), 2u);
}

}  // namespace
}  // namespace kw::writer
