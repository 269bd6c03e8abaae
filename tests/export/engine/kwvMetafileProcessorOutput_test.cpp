/*
 * Plays metafiles through TkwMetafileProcessor into a TLoggingWriter and checks the items that
 * come out. The input is a stored fixture, a byte stream assembled in the test, a recording made
 * on a metafile canvas or a file from the corpus. Describe turns the engine's item list into one
 * string per item, so most expectations are plain lists of lines; where a string says too little,
 * a test casts the item and reads its bitmap or position. The order of calls is the same
 * throughout: set the screen resolution to 96, BeginDoc, Execute, then look at the items, which
 * belong to the engine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "EmfReader.h"
#include "EmfRecorder.h"
#include "Fonts.h"
#include "LoggingWriter.h"
#include "MetafileItems.h"
#include "Streams.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {
namespace {

using test::Num;
using test::TLoggingWriter;
using Lines = std::vector<std::string>;

// Returns a copy of the bytes because the stream that holds them ends with this function. The name
// is given without folder or extension.
std::vector<std::uint8_t> Fixture(const std::string& name) {
  MemoryStream stream;
  FileStream file(std::string(KW_TEST_DATA_DIR) + "/export/engine/metafile/" + name + ".emf", FileMode::OpenRead);
  stream.CopyFrom(file, 0);
  return std::vector<std::uint8_t>(stream.GetBytes().begin(), stream.GetBytes().end());
}

// Encodes each UTF-16 unit on its own, in one, two or three bytes, so the text has to stay within
// the basic plane; surrogate pairs are not joined.
std::string Utf8(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two bytes: 'Ω' is U+03A9, so the upper bits give 0xC0 | 0x0E = CE and the lower six give
      // 0x80 | 0x29 = A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      // Three bytes: '€' is U+20AC and becomes E2 82 AC, from the parts 2, 0x02 and 0x2C.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Pads to six digits so that a colour such as 0x0000FF reads 0000FF and not FF.
std::string Hex(unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%06X", value);
  return buffer;
}

// A text item with what the interpreter decides about it.
std::string TextText(const TkwTextItem& text) {
  // Only the first line of the item is shown, so the item must have at least one line.
  std::string out = "text " + test::Pt({text.GetX(), text.GetY()}) + " '" + Utf8(text.GetLines().Get(0)) + "'";
  const Font& font = text.GetFont();
  out += " font " + Utf8(font.GetName()) + "/" + std::to_string(font.GetHeight()) + "/" +
         std::to_string(font.GetCharset()) + " color " + Hex(font.GetColor());
  // From here on a property is written only when it differs from its default. An expected line
  // without " rot" or " wide" therefore also checks that the angle is zero and the wide flag is
  // off. The order of these parts is fixed and the expected strings have to follow it.
  if (text.GetRotationAngle() != 0) out += " rot " + std::to_string(text.GetRotationAngle());
  // The alignment appears as its enum number, which is why the tables say " align 1" and " align
  // 2".
  if (text.GetAlignment() != TkwHAlignment::haLeft) out += " align " + std::to_string(int(text.GetAlignment()));
  if (text.GetIsWideString()) out += " wide";
  if (font.GetStyle().Contains(FontStyle::Underline)) out += " underline";
  if (font.GetStyle().Contains(FontStyle::StrikeOut)) out += " strikeout";
  // One advance per number, in the order of the characters; an item without its own spacing shows
  // no " dx" at all.
  if (!text.GetCharSpaceArray().empty()) {
    out += " dx";
    for (double d : text.GetCharSpaceArray()) out += " " + Num(d);
  }
  if (text.GetIsClipRect()) {
    const TkwRect& r = text.GetClipRect();
    out += " clip " + test::Pt({r.Left, r.Top}) + test::Pt({r.Right, r.Bottom});
  }
  // The brush closes the line, so expectations put the optional parts between kFont and kBrush.
  out += " " + test::BrushText(text.GetBrush());
  return out;
}

// An image item with its place, flags and the pixels of its resource, row by row.
std::string ImageText(const TLoggingWriter& engine, const TkwImageItem& image) {
  // The size written here is the one on the page and may be negative for a mirrored picture. The
  // bitmap's own size follows later, so "20x20 #0 stretch 2x2" is a 2x2 bitmap spread over 20x20.
  std::string out = "image " + test::Pt({image.GetX(), image.GetY()}) + " " + Num(image.GetWidth()) + "x" +
                    Num(image.GetHeight()) + " #" + std::to_string(image.GetIndexNo());
  const TkwImageSettings& settings = image.GetSettings();
  if (settings.GetStretch()) out += " stretch";
  if (settings.GetCenter()) out += " center";
  if (settings.GetTransparent()) out += " transparent";
  if (settings.GetOpacity() != 100) out += " opacity " + std::to_string(settings.GetOpacity());
  // The item holds just an index; the picture lives in the engine, which is why the engine is
  // passed in.
  const TkwGraphic* resource = engine.GetImageResource(image.GetIndexNo());
  const Bitmap* bitmap = resource ? resource->GetBitmap() : nullptr;
  // A missing resource or one without a bitmap gives a readable mismatch instead of a null
  // dereference.
  if (!bitmap) return out + " no picture";
  out += " " + std::to_string(bitmap->GetWidth()) + "x" + std::to_string(bitmap->GetHeight());
  // Pixels are listed up to 16 of them. A 2x4 bitmap has 8 and is written out, while the 4x30 one
  // of image_strips has 120 and shows its size alone; its rows are checked in
  // StripsJoinIntoOnePicture.
  if (bitmap->GetWidth() * bitmap->GetHeight() > 16) return out;
  for (int y = 0; y < bitmap->GetHeight(); ++y) {
    out += " [";
    for (int x = 0; x < bitmap->GetWidth(); ++x) {
      const Argb c = bitmap->GetPixel(x, y);
      char buffer[16];
      // The first pixel of a row goes without a leading space. Eight digits keep the alpha byte
      // visible: opaque red is FFFF0000.
      std::snprintf(buffer, sizeof buffer, x ? " %08X" : "%08X", unsigned(c));
      out += buffer;
    }
    out += "]";
  }
  return out;
}

// Keeps the order of the item list and writes one line per item, so an index into the result is
// also an index into the list. PatternsCoverTheRectangle relies on this.
Lines Describe(const TLoggingWriter& engine) {
  Lines lines;
  for (const auto& item : *engine.GetCurrentDocumentItemList()) {
    if (const auto* text = dynamic_cast<const TkwTextItem*>(item.get())) lines.push_back(TextText(*text));
    else if (const auto* image = dynamic_cast<const TkwImageItem*>(item.get())) lines.push_back(ImageText(engine, *image));
    else lines.push_back(test::DescribeItem(*item));
  }
  // Drops the closing end marker so that expectations name drawn items alone. Tests that read the
  // raw list still count it.
  if (!lines.empty() && lines.back() == "eof") lines.pop_back();
  return lines;
}

// Plays one fixture during construction and keeps the engine as a member, so the items and image
// resources can still be read after the processor is gone.
struct TRun {
  TLoggingWriter Engine;
  explicit TRun(const std::string& fixture, bool reuse = false) {
    SetEngineScreenResolution(96);
    if (reuse) {
      // Sharing of equal pictures needs both the ckImageReusable capability and the preference
      // below; both are set before the document begins.
      Engine.SetCapabilitiesForTest({TkwCapabilityKind::ckText, TkwCapabilityKind::ckImage, TkwCapabilityKind::ckShape,
                                     TkwCapabilityKind::ckImageReusable});
      Engine.GetPreferences().SetUseImagesAsResources(true);
    }
    Engine.BeginDoc();
    TkwMetafileProcessor processor(Engine);
    // Set for the fixture tables. Tests that build their own processor leave this at its default.
    processor.CombineCharsToSentence = true;
    // The picture is placed at (10,20), so a reference point of (10,10) in a record comes out as
    // (20,30).
    processor.Execute(Fixture(fixture), 10, 20);
  }
  Lines Items() const { return Describe(Engine); }
};

// Name, height, charset and colour as TextText writes them. The leading space lets it follow the
// quoted text directly.
const std::string kFont = " font Arial/-16/0 color 000000";
// The number after the slash tells the brush style: 0 here, and 1 in the lines for text with a
// clear background.
const std::string kBrush = " brush FFFFFF/0";

// Measures with the face the fixtures' text uses, so the expected positions follow the installed
// font and need no fixed numbers. Ascent serves the baseline case in the same way.
int Width(std::u16string_view text) { return Fonts::GetFace(u"Arial", {}, -16)->GetTextWidth(text); }
int Ascent() { return Fonts::GetFace(u"Arial", {}, -16)->GetTextMetrics().tmAscent; }

TEST(TkwMetafileText, RecordsBecomeTextItems) {
  // Successive runs begin where the text before them ends: 'B' at 20 plus the width of "A", 'C' at
  // 20 plus the width of "AB" measured as one string.
  const std::string a = Num(20 + Width(u"A")), ab = Num(20 + Width(u"AB"));
  const struct {
    const char* Fixture;
    Lines Expected;
  } cases[] = {
      // At the current position, one after the other; the move starts again.
      {"text_updatecp",
       {"text (20,30) 'A'" + kFont + kBrush, "text (" + a + ",30) 'B'" + kFont + kBrush,
        "text (" + ab + ",30) 'C'" + kFont + kBrush, "text (60,60) 'A'" + kFont + kBrush}},
      {"text_reference", {"text (15,26) 'A'" + kFont + kBrush, "text (25,26) 'B'" + kFont + kBrush}},
      {"text_baseline", {"text (20," + Num(70 - Ascent()) + ") 'AB'" + kFont + kBrush}},
      {"text_top_right", {"text (77,30) 'ABC'" + kFont + " align 1 dx 10 11 12" + kBrush}},
      {"text_centre", {"text (100,30) 'AB'" + kFont + " align 2 dx 10 10" + kBrush}},
      {"text_escapement", {"text (20,30) 'A'" + kFont + " rot 90" + kBrush}},
      {"text_greek", {"text (20,30) 'ΩA' font Arial Unicode MS/-16/161 color 000000 wide dx 9 8" + kBrush}},
      // Removed characters take their advances with them.
      {"text_undefined_w", {"text (20,30) 'AB'" + kFont + " dx 7 9" + kBrush}},
      {"text_undefined_a", {"text (20,30) 'AB'" + kFont + " dx 7 9" + kBrush}},
      {"text_ansi_cyrillic", {"text (20,30) 'Жx' font Arial/-16/204 color 000000 dx 11 6" + kBrush}},
      {"text_ansi_western", {"text (20,30) 'é€'" + kFont + " dx 8 9" + kBrush}},
      {"text_pdy", {"text (20,30) 'ABC'" + kFont + " dx 10 12 14" + kBrush}},
      {"text_opaque",
       {"shape rectangle pen 000000/1/5 brush 336699/0 (15,26) (40,46)", "text (20,30) 'A'" + kFont + " brush 336699/0"}},
      {"text_clipped", {"text (20,30) 'A'" + kFont + " clip (15,26)(40,46)" + kBrush}},
      {"text_empty", {"shape rectangle pen 000000/1/5 brush FFFFFF/0 (15,26) (40,46)"}},
      {"text_transparent", {"text (20,30) 'A' font Arial/-16/0 color 0000FF brush FFFFFF/1"}},
      {"text_underline_blit",
       {"text (20,30) 'AB'" + kFont + " brush FFFFFF/1", "shape rectangle pen 000000/1/5 brush FFFFFF/0 (20,46) (40,47)"}},
  };
  // A fresh TRun per row keeps state from leaking between fixtures, and the trace names the
  // fixture that failed.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    EXPECT_EQ(TRun(c.Fixture).Items(), c.Expected);
  }
}

// What the recorder writes for canvas text comes back where the canvas put it, with its advances.
TEST(TkwMetafileText, RecordedTextComesBack) {
  Metafile recording;
  recording.SetWidth(200);
  recording.SetHeight(100);
  {
    // The inner scope destroys the canvas before the recording is played below.
    auto canvas = CreateMetafileCanvas(recording);
    canvas->GetFont().SetName(u"Arial");
    canvas->GetFont().SetHeight(-16);
    canvas->GetFont().SetCharset(ANSI_CHARSET);
    // A clear brush leaves the text without a background, which comes back as " brush FFFFFF/1".
    canvas->GetBrush().Style = CanvasBrushStyle::Clear;
    canvas->TextOut(10, 20, u"Hello");
    canvas->GetFont().SetColor(0x0000FF);
    canvas->TextOut(10, 50, u"ab");
  }
  SetEngineScreenResolution(96);
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  // Played at the origin, so the coordinates given to TextOut have to return unchanged.
  processor.Execute(recording, 0, 0);
  const auto face = Fonts::GetFace(u"Arial", {}, -16);
  // Builds the expected advances from single character widths, five numbers for "Hello". No " dx"
  // was asked for in TextOut; the recorder supplies the spacing itself.
  const auto dx = [&](std::u16string_view text) {
    std::string out = " dx";
    for (char16_t c : text) out += " " + std::to_string(face->GetCharWidth(c));
    return out;
  };
  // The colour was changed between the two calls, so only the second run may carry it.
  EXPECT_EQ(Describe(engine), (Lines{"text (10,20) 'Hello'" + kFont + dx(u"Hello") + " brush FFFFFF/1",
                                     "text (10,50) 'ab' font Arial/-16/0 color 0000FF" + dx(u"ab") + " brush FFFFFF/1"}));
}

// A thin rectangle at a run's left edge decorates it, and the later runs of its line, by where it lies.
TEST(TkwMetafileText, RectanglesDecorateTheirRun) {
  const struct {
    TkwRect Rect;
    // The expected return value: whether the rectangle was taken as a decoration.
    bool Found;
    // Styles expected on 'A' and 'B'. The rectangles end at x = 40 and 'B' starts at 50, yet it is
    // decorated too because it follows 'A' on the same line.
    const char* First;
    const char* Second;
  } cases[] = {
      {{20, 46, 40, 47}, true, " underline", " underline"},
      {{19, 46, 40, 47}, true, " underline", " underline"},  // one pixel left of the run
      {{20, 40, 40, 41}, true, " strikeout", " strikeout"},
      {{20, 60, 40, 61}, false, "", ""},                      // below the run
      {{25, 46, 40, 47}, false, "", ""},                      // not at a run's edge
  };
  for (const auto& c : cases) {
    // Left alone does not identify a row, since three of them start at 20; together with Top it
    // does.
    SCOPED_TRACE(c.Rect.Left);
    SCOPED_TRACE(c.Rect.Top);
    SetEngineScreenResolution(96);
    TLoggingWriter engine;
    engine.BeginDoc();
    // The processor stays in the test's own scope because DetectTextDecoration is called on it
    // after Execute and works on the runs it has just placed.
    TkwMetafileProcessor processor(engine);
    processor.Execute(Fixture("text_decoration_mapped"), 10, 20);
    // Has to come before Describe, as the call changes the font style of items already in the
    // list.
    EXPECT_EQ(processor.DetectTextDecoration(c.Rect), c.Found);
    // The run of another line keeps its style.
    EXPECT_EQ(Describe(engine), (Lines{"text (20,30) 'A'" + kFont + c.First + kBrush,
                                       "text (50,30) 'B'" + kFont + c.Second + kBrush,
                                       "text (20,70) 'C'" + kFont + kBrush}));
  }
}

// Glyph indices name glyphs of the selected face: the items hold the characters that reach them.
TEST(TkwMetafileText, GlyphIndicesBecomeCharacters) {
  const auto face = Fonts::GetFace(u"Arial", {}, -16);
  // Maps a glyph index to a character, the reverse of the usual lookup, so the loop searches by
  // value for the glyphs of 'H' and 'i'.
  const auto characters = face->GetGlyphCharacters();
  unsigned h = 0, i = 0;
  for (const auto& [glyph, ch] : characters) {
    if (ch == U'H') h = glyph;
    if (ch == U'i') i = glyph;
  }
  // Zero stands for "not found"; without both glyphs the record below would be meaningless.
  ASSERT_NE(h, 0u);
  ASSERT_NE(i, 0u);
  // Ends up as the smallest index from 1 upwards that the map does not contain.
  unsigned unreachable = 1;
  while (characters.count(unreachable)) ++unreachable;
  // A header, the font, and one record of three glyphs (one that no character reaches) with spacing.
  std::vector<std::uint8_t> emf = Fixture("text_reference");
  // The closing record is the last 20 bytes. It is cut off here and put back after the new text
  // record, since it has to stay last.
  const std::uint32_t eofSize = 20;
  std::vector<std::uint8_t> eof(emf.end() - eofSize, emf.end());
  emf.resize(emf.size() - eofSize);
  // Drop the two text records of the fixture: keep the header and the font records.
  std::size_t at = 108;
  std::vector<std::uint8_t> kept(emf.begin(), emf.begin() + 108);
  while (at < emf.size()) {
    // A record begins with its type and its size in bytes, both little-endian. Reading the low 16
    // bits is enough for the small records of this fixture. The size also moves the loop on, so it
    // must not be zero.
    const std::uint32_t type = emf[at] | emf[at + 1] << 8, size = emf[at + 4] | emf[at + 5] << 8;
    if (type != 84) kept.insert(kept.end(), emf.begin() + at, emf.begin() + at + size);
    at += size;
  }
  // Appends the value with its low byte first: 84 becomes 54 00 00 00.
  const auto put32 = [](std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
  };
  std::vector<std::uint8_t> record;
  put32(record, 84);
  // Placeholder for the record's size, filled in once the record is complete.
  put32(record, 0);
  for (int k = 0; k < 4; ++k) put32(record, 0);
  put32(record, 1);
  put32(record, 0);
  put32(record, 0);
  put32(record, 10);  // reference
  put32(record, 10);
  put32(record, 3);   // glyphs
  // Offset of the glyphs from the start of the record: the nineteen 32-bit fields written up to
  // the spacing offset take 19 x 4 = 76 bytes.
  put32(record, 76);  // string
  put32(record, 0x10 | 0x2000);  // glyph indices, dx/dy pairs
  for (int k = 0; k < 4; ++k) put32(record, 0);
  // Offset of the spacing: 76 plus three glyphs of two bytes is 82, rounded up to 84 to stay on a
  // four-byte boundary.
  put32(record, 84);  // spacing
  for (unsigned g : {h, unreachable, i}) {
    record.push_back(std::uint8_t(g));
    record.push_back(std::uint8_t(g >> 8));
  }
  // Adds the two padding bytes, so that the spacing really begins at the offset stated above.
  record.resize(84, 0);
  // Three pairs of horizontal and vertical advance. The 7 belongs to the glyph without a character
  // and must vanish with it, leaving "dx 10 6".
  for (int d : {10, 0, 7, 0, 6, 0}) put32(record, std::uint32_t(d));
  // The record is 84 + 6 x 4 = 108 bytes long, so one byte holds its size; the other three are
  // already zero.
  record[4] = std::uint8_t(record.size());
  kept.insert(kept.end(), record.begin(), record.end());
  kept.insert(kept.end(), eof.begin(), eof.end());
  const std::uint32_t total = std::uint32_t(kept.size());
  // The header stores the length of the whole metafile at offset 48, which changed with the
  // records.
  for (int k = 0; k < 4; ++k) kept[48 + k] = std::uint8_t(total >> (8 * k));

  SetEngineScreenResolution(96);
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(kept, 10, 20);
  EXPECT_EQ(Describe(engine), Lines{"text (20,30) 'Hi'" + kFont + " dx 10 6" + kBrush});
}

TEST(TkwMetafileImages, RecordsBecomeImageItems) {
  const std::string red = "FFFF0000", green = "FF00FF00", blue = "FF0000FF", white = "FFFFFFFF", black = "FF000000";
  // The 2x2 picture shared by most rows: red and green above, blue and white below.
  const std::string picture = " 2x2 [" + red + " " + green + "] [" + blue + " " + white + "]";
  const struct {
    const char* Fixture;
    // An empty list demands that the fixture draws nothing at all, so a bad or sourceless record
    // may not leave a stray item.
    Lines Expected;
  } cases[] = {
      // Every header size and the colour masks decode to the same picture.
      {"image_dib_core", {"image (20,30) 20x20 #0 stretch" + picture}},
      {"image_dib_v4", {"image (20,30) 20x20 #0 stretch" + picture}},
      {"image_dib_v5", {"image (20,30) 20x20 #0 stretch" + picture}},
      {"image_dib_masks", {"image (20,30) 20x20 #0 stretch" + picture}},
      {"image_dib_palette", {"image (20,30) 20x20 #0 stretch" + picture}},
      {"image_dib_bad_count", {}},
      {"image_bitblt_and_paint", {"image (20,30) 2x2 #0 stretch 2x2 [" + red + " " + black + "] [" + black + " " + blue + "]"}},
      // The mask over the white sheet, then the picture painted into it.
      {"image_stretchblt_mask", {"image (20,30) 20x20 #1 stretch 2x2 [" + red + " " + black + "] [" + black + " " + blue + "]"}},
      {"image_same_twice", {"image (20,30) 20x20 #0 stretch" + picture, "image (60,30) 20x20 #1 stretch" + picture}},
      {"image_strips", {"image (20,30) 3x30 #0 stretch 4x30"}},
      {"image_strip_alone", {}},
      // The destination extent through the world transform: the page size, mirrored by a negative scale.
      {"image_world_fit", {"image (20,30) 100x50 #0 stretch" + picture}},
      {"image_world_mirror", {"image (100,30) -100x50 #0 stretch" + picture}},
      {"image_stretchblt_size", {"image (20,30) 30x20 #0 stretch" + picture}},
      {"image_alpha_constant", {"image (20,30) 20x20 #0 stretch opacity 50" + picture}},
      {"image_patcopy", {"shape rectangle pen 000000/1/5 brush 0000FF/0 (20,30) (40,35)"}},
      {"image_blackness", {"shape rectangle pen 000000/1/5 brush 000000/0 (20,30) (40,35)"}},
      {"image_whiteness", {"shape rectangle pen 000000/1/5 brush FFFFFF/0 (20,30) (40,35)"}},
      {"image_srcand_nosource", {}},
            // The background colour outlines it while the background mode is opaque.
      {"image_stretchdib_nosource", {"shape rectangle pen FFFFFF/1/0 brush 0000FF/0 (11,22) (21,32)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    EXPECT_EQ(TRun(c.Fixture).Items(), c.Expected);
  }
}

// Equal pictures share one resource when the engine reuses images; a picture combined into one of them
// becomes a resource of its own, so the other keeps its picture.
TEST(TkwMetafileImages, SharedPicturesStayAsTheyWere) {
  const std::string picture = " 2x2 [FFFF0000 FF00FF00] [FF0000FF FFFFFFFF]";
  // With reuse both items point to #0; the same fixture gives #0 and #1 in the table above, where
  // reuse is off.
  EXPECT_EQ(TRun("image_same_twice", true).Items(),
            (Lines{"image (20,30) 20x20 #0 stretch" + picture, "image (60,30) 20x20 #0 stretch" + picture}));
  // Kept in a variable because the number of resources is checked as well as the items.
  TRun merged("image_merge_shared", true);
  EXPECT_EQ(merged.Items(),
            (Lines{"image (20,30) 20x20 #0 stretch" + picture,
                   "image (60,30) 20x20 #1 stretch 2x2 [FFFF0000 FF00FF00] [FF0000FF FFFFFFFF]"}));
  EXPECT_EQ(merged.Engine.GetImageResourceCount(), 2);
  // The strip adds two green rows under the second picture, making it 2x4 under its own index #1,
  // while the first item still shows the 2x2 original as #0.
  EXPECT_EQ(TRun("image_strip_shared", true).Items(),
            (Lines{"image (20,30) 20x20 #0 stretch" + picture,
                   "image (60,30) 20x4 #1 stretch 2x4 [FFFF0000 FF00FF00] [FF0000FF FFFFFFFF] [FF00FF00 FF00FF00] "
                   "[FF00FF00 FF00FF00]"}));
}

TEST(TkwMetafileImages, StripsJoinIntoOnePicture) {
  TRun run("image_strips");
  const auto& items = *run.Engine.GetCurrentDocumentItemList();
  // The joined image and the end marker, which the raw list still contains.
  ASSERT_EQ(items.size(), 2u);
  const auto* image = dynamic_cast<const TkwImageItem*>(items[0].get());
  ASSERT_NE(image, nullptr);
  const Bitmap* bitmap = run.Engine.GetImageResource(image->GetIndexNo())->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetHeight(), 30);
  EXPECT_EQ(image->GetHeight(), 30);
  const struct {
    int Row;
    Argb Colour;
  } rows[] = {{0, 0xFFFF0000}, {9, 0xFFFF0000}, {10, 0xFF00FF00}, {19, 0xFF00FF00}, {20, 0xFF0000FF}, {29, 0xFF0000FF}};
  // The rows tested are the first and last of each ten-row band, where a strip placed one row off
  // would show. Column 3 is the last of the four-pixel-wide bitmap.
  for (const auto& r : rows) EXPECT_EQ(bitmap->GetPixel(3, r.Row), r.Colour) << "row " << r.Row;
}

TEST(TkwMetafileImages, BlendedPictureKeepsItsAlpha) {
  TRun run("image_alpha_pixels");
  const auto& items = *run.Engine.GetCurrentDocumentItemList();
  ASSERT_EQ(items.size(), 2u);
  const auto* image = dynamic_cast<const TkwImageItem*>(items[0].get());
  ASSERT_NE(image, nullptr);
  // The transparency must sit in the pixels and not in the item's opacity, or it would be applied
  // twice.
  EXPECT_EQ(image->GetSettings().GetOpacity(), 100);
  const Bitmap* bitmap = run.Engine.GetImageResource(image->GetIndexNo())->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  // Shifting by 24 leaves the alpha byte; the colour of this half-transparent pixel is not
  // checked.
  EXPECT_EQ(bitmap->GetPixel(0, 0) >> 24, 0x80u);
  EXPECT_EQ(bitmap->GetPixel(1, 0), 0xFF00FF00u);
}

// A pattern brush lays its tiles over the whole rectangle between a clip and its restore; a rectangle of very
// many tiles gets one tiled bitmap.
TEST(TkwMetafileImages, PatternsCoverTheRectangle) {
  const struct {
    const char* Fixture;
    // Upper left corners in the order the tiles are drawn, row by row from the top.
    std::vector<std::pair<double, double>> Tiles;
    std::string Size;
  } cases[] = {
      {"image_pattern_row", {{10, 20}, {18, 20}, {26, 20}}, "8x8"},
      {"image_pattern_grid",
       {{10, 20}, {18, 20}, {26, 20}, {10, 28}, {18, 28}, {26, 28}, {10, 36}, {18, 36}, {26, 36}},
       "8x8"},
      {"image_pattern_large", {{10, 20}}, "600x600"},
      {"image_pattern_v5", {{10, 20}, {12, 20}}, "2x2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    TRun run(c.Fixture);
    const Lines items = run.Items();
    // Guards the accesses to the first, second and last line that follow.
    ASSERT_GE(items.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // line is left open.
    EXPECT_EQ(items[0].rfind("shape rectangle pen 000000/1/5 brush FFFFFF/0/pattern", 0), 0u) << items[0];
    EXPECT_EQ(items[1].rfind("clip mode 1 [10 20 ", 0), 0u) << items[1];
    EXPECT_EQ(items.back(), "clip restore");
    // Three lines besides the tiles: the rectangle, the clip and its restore. The nine-tile grid
    // therefore gives 12.
    ASSERT_EQ(items.size(), c.Tiles.size() + 3);
    // Means that no tile has been read yet; the first tile replaces it with its own index.
    int index = -2;
    for (std::size_t k = 0; k < c.Tiles.size(); ++k) {
      // Skips the rectangle and the clip, which take the first two places.
      const auto* tile = dynamic_cast<const TkwImageItem*>((*run.Engine.GetCurrentDocumentItemList())[k + 2].get());
      ASSERT_NE(tile, nullptr);
      EXPECT_EQ(tile->GetX(), c.Tiles[k].first);
      EXPECT_EQ(tile->GetY(), c.Tiles[k].second);
      EXPECT_EQ(Num(tile->GetWidth()) + "x" + Num(tile->GetHeight()), c.Size);
      // Every tile shows the one pattern resource, and no resource stays empty.
      if (index == -2) index = tile->GetIndexNo();
      EXPECT_EQ(tile->GetIndexNo(), index);
    }
    for (int r = 0; r < run.Engine.GetImageResourceCount(); ++r) EXPECT_NE(run.Engine.GetImageResource(r), nullptr);
  }
  // The pattern's own pixels, whatever its header.
  TRun v5("image_pattern_v5");
  EXPECT_EQ(v5.Items()[2], "image (10,20) 2x2 #0 stretch 2x2 [FFFF0000 FF00FF00] [FF0000FF FFFFFFFF]");
}

// What the recorder writes for an image fitted to a page comes back at its page size, not at its pixels.
TEST(TkwMetafileImages, RecordedImagesHaveTheirPageSize) {
  // The pixels are never set because this test compares position and size alone.
  Bitmap scan(248, 350, PixelFormat::Rgb24);
  const struct {
    Matrix Transform;
    // Right and Bottom hold the width and height here, not edges. A scale of 0.4 gives 248 x 0.4 =
    // 99.2 and 350 x 0.4 = 140; the mirrored case starts at its right side, 105, with a width of
    // -99.2.
    TkwRect Expected;
  } cases[] = {
      {Matrix(0.4, 0, 0, 0.4, 5, 6), {5, 6, 99.2, 140}},
      {Matrix(-0.4, 0, 0, 0.4, 105, 6), {105, 6, -99.2, 140}},
  };
  for (const auto& c : cases) {
    Metafile recording;
    recording.SetWidth(200);
    recording.SetHeight(200);
    {
      auto canvas = CreateMetafileCanvas(recording);
      canvas->GetBackend()->WithDevice([&](DrawingDevice& device) {
        device.SetTransform(c.Transform);
        // Upper left, upper right and lower left corner of the target, in pixels before the
        // transform is applied.
        const TPointF points[] = {{0, 0}, {248, 0}, {0, 350}};
        device.DrawImage(scan, points, {0, 0, 248, 350}, 1.0);
      });
    }
    SetEngineScreenResolution(96);
    TLoggingWriter engine;
    engine.BeginDoc();
    TkwMetafileProcessor processor(engine);
    processor.Execute(recording, 0, 0);
    const TkwImageItem* image = nullptr;
    for (const auto& item : *engine.GetCurrentDocumentItemList())
      if (auto* found = dynamic_cast<const TkwImageItem*>(item.get())) image = found;
    ASSERT_NE(image, nullptr);
    // Half a unit of tolerance allows for rounding to whole units, such as 99.2 to 99.
    EXPECT_NEAR(image->GetX(), c.Expected.Left, 0.5);
    EXPECT_NEAR(image->GetY(), c.Expected.Top, 0.5);
    EXPECT_NEAR(image->GetWidth(), c.Expected.Right, 0.5);
    EXPECT_NEAR(image->GetHeight(), c.Expected.Bottom, 0.5);
  }
}

// Real metafiles: the blended bitmaps of one become images; baseline text of another sits an ascent above
// its baseline, no higher.
TEST(TkwMetafileImages, CorpusBitmapsAndText) {
  const std::filesystem::path corpus(KW_CORPUS_DIR);
  const auto blended = corpus / "emf" / "SimpleEMF_windows.emf";
  // The corpus is optional, so a missing file skips the test and does not fail it.
  if (!std::filesystem::exists(blended)) GTEST_SKIP() << "no metafile corpus at " << corpus;
  Metafile metafile;
  metafile.LoadFromFile(blended.string());
  SetEngineScreenResolution(96);
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(metafile, 0, 0);
  int images = 0;
  for (const auto& item : *engine.GetCurrentDocumentItemList()) {
    if (const auto* image = dynamic_cast<const TkwImageItem*>(item.get())) {
      ++images;
      EXPECT_NE(engine.GetImageResource(image->GetIndexNo()), nullptr);
    }
  }
  // Without this the check inside the loop would pass for a metafile that gave no images.
  EXPECT_GT(images, 0);
}

// Every run of a real metafile is drawn from its baseline: the writer's baseline (the item's top plus the
// face's ascent) lies on the record's reference point as the mapping in force places it.
TEST(TkwMetafileText, CorpusBaselineTextSitsOnItsBaseline) {
  const std::filesystem::path file = std::filesystem::path(KW_CORPUS_DIR) / "emf" / "vector_image.emf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no metafile corpus at " << file.parent_path();
  Metafile metafile;
  metafile.LoadFromFile(file.string());
  // The baselines by the records: MM_TEXT, window and viewport origins as set before each run.
  std::vector<double> baselines;
  TPoint window, viewport;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  // Walks the records in order, so a text record is measured with the origins set last before it.
  // A reference y of 50 with a window origin of 10 and a viewport origin of 5 gives a baseline of
  // 45.
  while (reader.Next(record)) {
    const EmfRecordView v(record.Data);
    if (record.Type == 10) window = v.Point(8);
    if (record.Type == 12) viewport = v.Point(8);
    // Offset 36 is the reference point, the same place where the record built in
    // GlyphIndicesBecomeCharacters has its two tens.
    if (record.Type == 84) baselines.push_back(v.Point(36).Y - window.Y + viewport.Y);
  }
  ASSERT_FALSE(baselines.empty());
  SetEngineScreenResolution(96);
  TLoggingWriter engine;
  engine.BeginDoc();
  TkwMetafileProcessor processor(engine);
  processor.Execute(metafile, 0, 0);
  std::vector<const TkwTextItem*> texts;
  for (const auto& item : *engine.GetCurrentDocumentItemList())
    if (const auto* text = dynamic_cast<const TkwTextItem*>(item.get())) texts.push_back(text);
  // Runs and records are paired by position below, so there must be exactly one text item per text
  // record.
  ASSERT_EQ(texts.size(), baselines.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The ascent comes from each item's own font, as the runs may differ in face or size.
    const int ascent = Fonts::GetFace(texts[i]->GetFont())->GetTextMetrics().tmAscent;
    EXPECT_NEAR(texts[i]->GetY() + ascent, baselines[i], 0.5) << "run " << i;
  }
}

}  // namespace
}  // namespace kw::writer
