#include "RTFWriterFixtures.h"

#include "Bitmap.h"
#include "Fonts.h"
#include "kwRTFHeader.h"
#include "kwRTFParagraph.h"
#include "kwRTFPicture.h"

namespace kw::rtf::testing {

namespace {

// 64 x 48 pixels of four coloured quadrants, drawn at 96 x 72: a reader that shows the picture at its own
// size, drops a quadrant or swaps channels is seen.
Bitmap PictureBitmap() {
  Bitmap bitmap(64, 48, PixelFormat::Rgb24);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int quadrant = (x >= 32 ? 1 : 0) + (y >= 24 ? 2 : 0);
      const Argb colours[] = {MakeArgb(255, 220, 20, 30), MakeArgb(255, 10, 200, 40), MakeArgb(255, 30, 40, 210),
                              MakeArgb(255, 240, 200, 0)};
      bitmap.SetPixel(x, y, colours[quadrant]);
    }
  }
  return bitmap;
}

}  // namespace

TkwWriterFixture PicturesFixture() {
  TkwWriterFixture fixture{"pictures", {}, {}, {}};
  TkwRTFHeader header;
  header.SetRandomSeed(6);
  Font serif;
  serif.SetName(u"Liberation Serif");
  header.AddFontInfoToFontTable(serif);
  header.AddColorInfoToColorTable(clBlack);
  const TkwRTFGraphic graphic(PictureBitmap());
  struct TFormat {
    TkwOutputImageFormat Format;
    const char16_t* Caption;
  };
  const TFormat formats[] = {{TkwOutputImageFormat::ifBMP, u"Metafile with a bitmap"},
                             {TkwOutputImageFormat::ifJPEG, u"JPEG picture"},
                             {TkwOutputImageFormat::ifPNG, u"PNG picture"},
                             {TkwOutputImageFormat::ifMetafile, u"Enhanced metafile"}};
  AnsiString body;
  for (const TFormat& f : formats) {
    TkwRTFParagraph paragraph(header, -1, TkwRTFParagraphDestinations{TkwRTFParagraphDestination::pdPage});
    TkwParagraphItem& item = paragraph.GetParagraph();
    item.InsertTextItem(f.Caption, 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
    item.InsertImageItem(graphic, false, {0, 0, kPictureFixtureWidth, kPictureFixtureHeight});
    auto& picture = static_cast<TkwRTFPicture&>(*item.GetDocItems()[item.GetDocItems().GetCount() - 1]);
    picture.GetSettings().SetOutputImageFormat(f.Format);
    body += paragraph.Encode();
    // Room below the caption for the picture, which floats at the paragraph's top.
    for (int i = 0; i < 5; ++i) body += "{\\pard\\par}\r\n";
    fixture.Paragraphs.push_back(f.Caption);
  }
  fixture.RTF = header.Encode() + body + "}";
  return fixture;
}

}  // namespace kw::rtf::testing
