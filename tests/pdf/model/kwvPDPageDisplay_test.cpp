/*
 * Draws pages of small PDFs built in memory into a recording device and compares the recorded
 * calls with expected text. Drawn runs a page through Display, and StartMatrix cuts the first
 * matrix out of the result, so that a rotation can be checked against a second, unrotated page.
 * The remaining tests ask the page directly for its contents, resources and boxes. In each tree
 * the /Pages dictionary is object 2 and the entries after it are 3, 4 and so on, so changing their
 * order breaks the references in the strings.
 */
#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "kwvPDContents.h"
#include "kwvPDContentStream.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "pdf/content/ContentTestUtil.h"
#include "pdf/content/RecordingDevice.h"

namespace kw::test {
namespace {

// At 72 dpi a point is one pixel, so the numbers in the recorded text can be compared with those
// in the PDF.
std::string Drawn(TkwPDPage& page, int rotate = 0) {
  TRecordingDevice device;
  page.Display(device, 72, 72, rotate, false, false, false, false);
  return device.GetText();
}

// The device matrix StartPage receives.
std::string StartMatrix(TkwPDPage& page, int rotate) {
  const std::string text = Drawn(page, rotate);
  const std::size_t at = text.find("ctm=");
  return text.substr(at, text.find('\n') - at);
}

TEST(TkwPDPageDisplayTest, RotationIsReducedModulo360) {
  // Drawn is the angle to ask of the page without /Rotate for the same matrix. It is the sum of
  // /Rotate and Asked, brought into 0 to 359: 630 + 270 = 900 gives 180, and -450 gives 270. The
  // last sum doesn't fit into 32 bits: 2147483647 leaves 127, and 127 + 90 = 217.
  struct TRotation {
    const char* Entry;
    int Asked;
    int Drawn;
  };
  const TRotation cases[] = {
      {"/Rotate 90", 270, 0},   {"", -90, 270},          {"/Rotate 630", 0, 270},
      {"/Rotate 630", 270, 180}, {"/Rotate -450", 0, 270}, {"/Rotate 2147483647", 90, 217},
  };
  for (const TRotation& c : cases) {
    SCOPED_TRACE(std::string(c.Entry) + " at " + std::to_string(c.Asked));
    const std::string stream = StreamObject("", "0 0 1 1 re f");
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           Page(2, "/MediaBox [0 0 200 100] /Contents 5 0 R " + std::string(c.Entry)),
                           Page(2, "/MediaBox [0 0 200 100] /Contents 5 0 R"), stream}));
    EXPECT_EQ(StartMatrix(*m.Doc.GetPage(1), c.Asked), StartMatrix(*m.Doc.GetPage(2), c.Drawn));
  }
}

TEST(TkwPDPageDisplayTest, ContentsShapes) {
  struct TShape {
    const char* Contents;
    const char* Expected;
  };
  const TShape cases[] = {
      // Without /Contents the device hears nothing after CheckPageSlice.
      {"", ""},
      {"/Contents []", "StartPage 1 ctm=[1 0 0 1 0 0]\nEndPage\n"},
      // A non-stream element is skipped; the streams around it run.
      {"/Contents [5 0 R 6 0 R 5 0 R]", "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n"
                                        "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\n"},
  };
  for (const TShape& c : cases) {
    SCOPED_TRACE(c.Contents);
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/MediaBox [0 0 200 100] " + std::string(c.Contents)), "<< >>",
                           StreamObject("", "0 0 1 1 re f"), "(not a stream)"}));
    std::string text = Drawn(*m.Doc.GetPage(1));
    // Only the case with streams expects text starting with "Fill"; the others are compared with
    // everything the device recorded.
    if (c.Expected[0] == 'F') {
      // Only the drawing calls.
      std::string fills;
      // The search goes on one character behind the last match, and each piece includes its
      // newline.
      for (std::size_t at = text.find("Fill m"); at != std::string::npos; at = text.find("Fill m", at + 1))
        fills += text.substr(at, text.find('\n', at) + 1 - at);
      text = fills;
    }
    EXPECT_EQ(text, c.Expected);
  }
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, "/Contents [4 0 R 5 0 R 4 0 R]"),
                         StreamObject("", ""), "7"}));
  TkwPDContents* contents = m.Doc.GetPage(1)->GetContents();
  ASSERT_NE(contents, nullptr);
  // Streams are counted, not array elements: the integer is left out and the stream named twice
  // counts twice.
  EXPECT_EQ(contents->GetStreamCount(), 2);
  EXPECT_NE(contents->GetStream(1), nullptr);
  // An index past the last stream gives null.
  EXPECT_EQ(contents->GetStream(2), nullptr);
}

TEST(TkwPDPageDisplayTest, OnlyACopiedCropBoxClips) {
  // The parent's crop box reaches the page as a copy, which clips; the page's own box does not.
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /CropBox [10 10 50 60] >>",
                         Page(2, "/MediaBox [0 0 200 100] /Contents 5 0 R"),
                         Page(2, "/MediaBox [0 0 200 100] /CropBox [10 10 50 60] /Contents 5 0 R"),
                         StreamObject("", "")}));
  // The box from (10, 10) to (50, 60) is 40 wide and 50 high, and its corner becomes the origin.
  EXPECT_NE(Drawn(*m.Doc.GetPage(1)).find("Clip m 0 0 l 40 0 l 40 50 l 0 50 l 0 0 h"), std::string::npos);
  EXPECT_EQ(Drawn(*m.Doc.GetPage(2)).find("Clip"), std::string::npos);
}

TEST(TkwPDPageDisplayTest, ResourcesAreOwnOrInherited) {
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /ColorSpace << /A "
                         "/DeviceRGB >> >> >>",
                         Page(2), Page(2), Page(2, "/Resources << /ColorSpace << /B /DeviceCMYK >> >>")}));
  TkwPDResource* first = m.Doc.GetPage(1)->GetResource();
  ASSERT_NE(first, nullptr);
  // Pages that inherit share one resource object, not equal copies.
  EXPECT_EQ(first, m.Doc.GetPage(2)->GetResource());
  EXPECT_NE(first->LookUpColorSpace("A"), nullptr);
  TkwPDResource* own = m.Doc.GetPage(3)->GetResource();
  // A page's own /Resources replace the inherited ones as a whole, so the parent's colour space is
  // not found.
  EXPECT_EQ(own->LookUpColorSpace("A"), nullptr);
  EXPECT_NE(own->LookUpColorSpace("B"), nullptr);
}

TEST(TkwPDPageDisplayTest, MakeBox) {
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         Page(2, "/MediaBox [0 0 200 100] /CropBox [10 20 110 70]")}));
  TkwPDPage& page = *m.Doc.GetPage(1);
  // Upside down mirrors y in the height of 100: 18 to 36 becomes 64 to 82. A quarter turn
  // exchanges the axes, so at 90 the slice's y range is mirrored in the width of 200 and becomes x
  // from 164 to 182.
  struct TBox {
    int Rotate;
    bool UpsideDown;
    double Left, Top, Right, Bottom;
  };
  // A slice of 144 x 72 pixels at 144 dpi from (72, 36): 36 x 18 points of the media box from (36, 18).
  const TBox cases[] = {{0, false, 36, 18, 72, 36},    {0, true, 36, 64, 72, 82},     {90, false, 164, 36, 182, 72},
                        {90, true, 18, 36, 36, 72},    {180, false, 128, 64, 164, 82}, {270, true, 164, 28, 182, 64}};
  for (const TBox& c : cases) {
    SCOPED_TRACE(std::to_string(c.Rotate) + (c.UpsideDown ? " upside down" : ""));
    TkwPDRect box;
    bool crop = false;
    page.MakeBox(144, 144, c.Rotate, true, c.UpsideDown, 72, 36, 72, 36, box, crop);
    EXPECT_EQ(box.GetLeft(), c.Left);
    EXPECT_EQ(box.GetTop(), c.Top);
    EXPECT_EQ(box.GetRight(), c.Right);
    EXPECT_EQ(box.GetBottom(), c.Bottom);
    EXPECT_FALSE(crop);
  }
  TkwPDRect whole;
  // Starts as false so that the true expected below can only come from the call. With negative
  // slice values the whole crop box is returned.
  bool crop = false;
  page.MakeBox(72, 72, 0, false, false, -1, -1, -1, -1, whole, crop);
  EXPECT_TRUE(crop);
  EXPECT_EQ(whole.GetLeft(), 10);
  EXPECT_EQ(whole.GetBottom(), 70);
}

}  // namespace
}  // namespace kw::test
