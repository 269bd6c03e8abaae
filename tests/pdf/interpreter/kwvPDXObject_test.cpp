/*
 * Checks how an XObject becomes an image or a form by its /Subtype, what a form reads from its
 * entries, and what reaches a device when page content paints with Do or with an inline image. The
 * first two tests question the objects directly; the others draw a one-page document on a
 * TImageDevice and compare the images, forms and calls it recorded. Objects count from 1 in an
 * ObjectFile, while in OnePage the content stream is object 4 and the extras start at 5.
 */
#include "kwvPDXObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../content/ImageTestUtil.h"
#include "InterpreterTestUtil.h"
#include "kwvPDForm.h"
#include "kwvPDImage.h"
#include "kwvPDResource.h"

namespace kw::test {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

// Gray values as the RGB triples a device reads.
Bytes GrayRGB(const Bytes& grays) {
  Bytes out;
  for (const std::uint8_t g : grays) out.insert(out.end(), {g, g, g});
  return out;
}

// Draws page 1 on an image device; answers the calls as DrawnCalls does.
std::string Draw(std::string_view bytes, TImageDevice& device) {
  // The document is destroyed when this function returns, so the tests may only look at what the
  // device has stored itself.
  TModelDoc m(bytes);
  m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  return DrawnCalls(device);
}

TEST(TkwPDXObjectTest, MakeXObjectBySubtype) {
  ObjectFile file({"<< /Subtype /Image /Width 3 /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /Form /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /PS /Length 0 >>\nstream\n\nendstream", "<< /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /Image /Width 3 >>", "42"});
  const auto image = TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(1), "Im1");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetSubType(), TkwXObjectType::xtImage);
  EXPECT_TRUE(image->IsName("Im1"));
  EXPECT_FALSE(image->IsName("im1"));
  EXPECT_EQ(static_cast<TkwPDImage&>(*image).GetWidth(), 3);
  const auto form = TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(2), "Fm1");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetSubType(), TkwXObjectType::xtForm);
  EXPECT_NE(dynamic_cast<TkwPDForm*>(form.get()), nullptr);
  // Another subtype, a missing one, an object that is no dictionary and a null object all give
  // null, so callers have to expect it.
  EXPECT_EQ(TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(3), "P"), nullptr);
  EXPECT_EQ(TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(4), "N"), nullptr);
  EXPECT_EQ(TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(6), "X"), nullptr);
  EXPECT_EQ(TkwPDXObject::MakeXObject(nullptr, nullptr, nullptr, "X"), nullptr);
  // A bare dictionary is made but answers as no stream.
  const auto bare = TkwPDXObject::MakeXObject(nullptr, nullptr, file.Get(5), "B");
  ASSERT_NE(bare, nullptr);
  auto& bareImage = static_cast<TkwPDImage&>(*bare);
  // The dictionary does hold /Width 3; -1 shows that it isn't read without a stream, though the
  // image object exists.
  EXPECT_EQ(bareImage.GetWidth(), -1);
  EXPECT_EQ(bareImage.GetHeight(), -1);
  EXPECT_EQ(bareImage.GetImageType(), TkwStreamType::stWeird);
  EXPECT_EQ(bareImage.GetImageStream(), nullptr);
}

TEST(TkwPDXObjectTest, FormEntries) {
  ObjectFile file({"<< /Subtype /Form /BBox [0 0 50 60] /Matrix [2 0 0 3 4 5] /FormType 1 /Resources << /XObject "
                   "<< /I 2 0 R >> >> /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /Image /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /Form /BBox 7 /Matrix [2 0 0] /FormType 1.5 /Length 0 >>\nstream\n\nendstream",
                   "<< /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 0 0] /Resources << >> >>"});
  TkwPDForm full(nullptr, nullptr, file.Get(1));
  ASSERT_NE(full.GetBBox(), nullptr);
  EXPECT_EQ(full.GetBBox()->GetRight(), 50);
  EXPECT_EQ(full.GetBBox()->GetBottom(), 60);
  ASSERT_NE(full.GetMatrix(), nullptr);
  EXPECT_EQ(TRecordingDevice::Matrix(*full.GetMatrix()), "[2 0 0 3 4 5]");
  EXPECT_EQ(full.GetFormType(), 1);
  ASSERT_NE(full.GetResources(), nullptr);
  // The form is the parent element of its resources, not the page or whatever else draws it.
  EXPECT_EQ(full.GetResources()->GetParentElement(), &full);
  EXPECT_NE(dynamic_cast<TkwPDImage*>(full.GetResources()->LookUpXObject("I")), nullptr);
  EXPECT_EQ(full.GetResources()->LookUpXObject("J"), nullptr);
  // Mistyped entries; a short matrix is the identity.
  TkwPDForm odd(nullptr, nullptr, file.Get(3));
  EXPECT_EQ(odd.GetBBox(), nullptr);
  ASSERT_NE(odd.GetMatrix(), nullptr);
  EXPECT_TRUE(odd.GetMatrix()->IsIdentity());
  // The real 1.5 is not cut to 1; a form type that is no integer answers -1.
  EXPECT_EQ(odd.GetFormType(), -1);
  EXPECT_EQ(odd.GetResources(), nullptr);
  // No stream: nothing is read.
  TkwPDForm bare(nullptr, nullptr, file.Get(4));
  EXPECT_EQ(bare.GetBBox(), nullptr);
  // Object 4 has a valid box, matrix and resources, so the missing stream alone causes the nulls.
  // A form can thus have a null matrix, as here, or the identity, as with the short array above.
  EXPECT_EQ(bare.GetMatrix(), nullptr);
  EXPECT_EQ(bare.GetResources(), nullptr);
}

// "Do" hands images and forms to the device; forms nest with their own matrix, box and resources, and a
// form drawing itself stops at the nesting bound.
TEST(TkwPDXObjectTest, DoDrawsImagesAndNestedForms) {
  // The extras become Im1 as 5, Fm1 as 6, Fm2 as 7, the /PS object as 8 and Me as 9. Fm2 and the
  // inner use of Im1 are named only in the resources of the form that draws them. The pixel data
  // holds NUL bytes, so its literal needs the s suffix to keep its length.
  const std::string bytes = OnePage(
      {"/Im1 Do /Fm1 Do /PS Do /None Do /Me Do 0 0 5 5 re f"},
      "/XObject << /Im1 5 0 R /Fm1 6 0 R /PS 8 0 R /Me 9 0 R >>", {},
      {StreamObject("/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceRGB",
                    "\xff\x00\x00\x00\x00\xff"s),
       StreamObject("/Subtype /Form /Matrix [2 0 0 2 10 10] /BBox [0 0 5 5] /Resources << /XObject << /Fm2 7 0 R >> >>",
                    "/Fm2 Do"),
       StreamObject("/Subtype /Form /BBox [1 1 2 2] /Resources << /XObject << /Im1 5 0 R >> >>", "/Im1 Do 0 0 1 1 re f"),
       StreamObject("/Subtype /PS", "x"),
       StreamObject("/Subtype /Form /Resources << /XObject << /Me 9 0 R >> >>", "/Me Do")});
  TImageDevice device;
  const std::string calls = Draw(bytes, device);
  // One image comes from the page's own /Im1 Do and one through Fm1 and Fm2; /PS and the unknown
  // /None draw nothing.
  ASSERT_EQ(device.Images.size(), 2U);
  for (const TReadImage& image : device.Images) {
    EXPECT_FALSE(image.Inline);
    EXPECT_EQ(image.Pixels, (Bytes{255, 0, 0, 0, 0, 255}));
  }
  ASSERT_GE(device.Forms.size(), 3U);
  // Each entry is name, matrix and box, with "none" for what the form doesn't give. The outer form
  // is recorded before the one nested in it.
  EXPECT_EQ(device.Forms[0], "Fm1 [2 0 0 2 10 10] 0 0 5 5");
  EXPECT_EQ(device.Forms[1], "Fm2 none 1 1 2 2");
  EXPECT_EQ(device.Forms[2], "Me none none");
  // The three are Fm1, Fm2 and the first Me; the rest of the list can only be Me drawing itself
  // again, up to the nesting bound.
  EXPECT_LE(device.Forms.size(), 3U + TkwPDContentStream::kMaxNesting);
  // The image in Fm2 is drawn under Fm1's matrix; the page's fill still runs after the forms.
  EXPECT_NE(calls.find("DrawImage ctm=[2 0 0 2 10 10]"), std::string::npos) << calls;
  // The last place where the fill is found has to be the length of its text before the end, which
  // makes it the final call.
  EXPECT_EQ(calls.rfind("Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n"),
            calls.size() - std::string("Fill m 0 0 l 5 0 l 5 5 l 0 5 l 0 0 h fill=0,0,0\n").size())
      << calls;
}

// An image whose soft mask is the content stream being run: restarting the mask's data before drawing
// must not restart the run, which would then draw the image again without end.
TEST(TkwPDXObjectTest, ImageMadeOfTheRunningContentEnds) {
  // /SMask 4 0 R names the page's content stream, the one that is executing /Im0 Do while the mask
  // is read.
  const std::string bytes = OnePage(
      {"/Im0 Do 0 0 5 5 re f"}, "/XObject << /Im0 5 0 R >>", {},
      {StreamObject("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 4 0 R",
                    "\x80")});
  TImageDevice device;
  const std::string calls = Draw(bytes, device);
  // The exact number of draws is left open between one and two; what counts is that it is bounded
  // and that the fill after Do is still reached.
  EXPECT_GE(device.Images.size(), 1U);
  EXPECT_LE(device.Images.size(), 2U);
  EXPECT_NE(calls.find("Fill"), std::string::npos) << calls;
}

// Inline images: the abbreviated keys and filters, data read through the decoder chain, the operators
// after "EI" still run.
TEST(TkwPDXObjectTest, InlineImagesAreDrawnFromTheirData) {
  struct TCase {
    const char* Name;
    // A std::string, built from literals with the s suffix, because several cases hold NUL bytes
    // that would cut a plain C string short.
    std::string Content;
    // Three bytes for each sample of a coloured or gray image, but a single byte for each sample
    // of the stencil mask.
    Bytes Pixels;
  };
  // The stencil byte a0 starts with the bits 1010, read as 255, 0, 255, 0. In the RunLength data
  // 01 announces two literal bytes, 10 and 20, and 80 ends it. Predictor 2 stores differences from
  // the left neighbour, starting afresh in each row: 10 and 5 give 10, 15, then 20 and 1 give 20,
  // 21. In the case holding EI, one space after ID is the separator and the next four bytes are
  // samples, as width 4 at 8 bits asks; ending at the first EI would lose data.
  const TCase cases[] = {
      {"RGB", "BI /W 2 /H 1 /BPC 8 /CS /RGB ID \xff\x00\x00\x00\xff\x00 EI"s, {255, 0, 0, 0, 255, 0}},
      {"full keys", "BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray ID \x10\x20 EI"s,
       GrayRGB({16, 32})},
      {"decode", "BI /W 2 /H 1 /BPC 8 /CS /G /D [1 0] ID \x00\xff EI"s, GrayRGB({255, 0})},
      {"CMYK", "BI /W 1 /H 1 /BPC 8 /CS /CMYK ID \x00\x00\x00\x00 EI"s, {255, 255, 255}},
      // Samples 0, 2 and 1 at 2 bits; 2 is past hival and reads entry 1.
      {"indexed", "BI /W 3 /H 1 /BPC 2 /CS [/I /RGB 1 <FF0000 0000FF>] ID \x24 EI"s,
       {255, 0, 0, 0, 0, 255, 0, 0, 255}},
      {"named space", "BI /W 1 /H 1 /BPC 8 /CS /CS0 ID \x00 EI"s, {0, 255, 0}},
      {"stencil mask", "BI /IM true /W 4 /H 1 ID \xa0 EI"s, {255, 0, 255, 0}},
      {"ASCIIHex", "BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 00ff> EI"s, GrayRGB({0, 255})},
      {"ASCII85", "BI /W 3 /H 1 /BPC 8 /CS /G /F /A85 ID !<7Q~> EI"s, GrayRGB({0, 255, 128})},
      {"RunLength", "BI /W 2 /H 1 /BPC 8 /CS /G /F /RL ID \x01\x10\x20\x80 EI"s, GrayRGB({16, 32})},
      {"filter array", "BI /W 2 /H 1 /BPC 8 /CS /G /F [/AHx /RL] ID 01102080> EI"s, GrayRGB({16, 32})},
      {"Flate with predictor",
       "BI /W 2 /H 2 /BPC 8 /CS /G /F /Fl /DP << /Predictor 2 /Colors 1 /Columns 2 >> ID "
       "\x78\x9c\xe3\x62\x15\x61\x04\x00\x00\x64\x00\x25 EI"s,
       GrayRGB({10, 15, 20, 21})},
      // The samples spell " EI ".
      {"data holding EI", "BI /W 4 /H 1 /BPC 8 /CS /G ID  EI  EI"s, GrayRGB({32, 69, 73, 32})},
      {"cut off", "BI /W 4 /H 1 /BPC 8 /CS /G ID \x01\x02"s, GrayRGB({1, 2, 0, 0})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TImageDevice device;
    // The one case without EI has its data run to the end of the content, so no operators can
    // follow it and none are added.
    const bool cutOff = c.Content.find("EI") == std::string::npos;
    const std::string calls =
        Draw(OnePage({cutOff ? c.Content : c.Content + " 0 0 5 5 re f"},
                     "/ColorSpace << /CS0 [/Indexed /DeviceRGB 0 <00FF00>] >>"),
             device);
    // Must stop the case on failure, as the lines below read entry 0.
    ASSERT_EQ(device.Images.size(), 1U);
    EXPECT_TRUE(device.Images[0].Inline);
    EXPECT_TRUE(device.Images[0].MapOk);
    EXPECT_EQ(device.Images[0].Pixels, c.Pixels);
    // The added fill has to show up after a complete image, which proves that reading resumed
    // right after EI; in the cut-off case there must be no fill.
    EXPECT_EQ(calls.find("Fill") != std::string::npos, !cutOff) << calls;
  }
}

}  // namespace
}  // namespace kw::test
