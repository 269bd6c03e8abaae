#include "kwvPDResource.h"

#include <gtest/gtest.h>

#include "ModelTestUtil.h"
#include "kwvPDColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDFont.h"
#include "kwvPDGState.h"
#include "kwvPDPage.h"

namespace kw::test {
namespace {

TEST(TkwPDResourceTest, ColourSpacesAreMadeOnceAndKeptByTheirUsers) {
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         Page(2, "/Resources << /ColorSpace << /A /DeviceGray /Bad (x) /C [/Indexed /DeviceRGB 1 "
                                 "<000000FFFFFF>] >> >>")}));
  TkwPDResource& res = *m.Doc.GetPage(1)->GetResource();
  // An entry that cannot be made keeps its slot.
  EXPECT_EQ(res.GetColorSpaceCount(), 3);
  EXPECT_EQ(res.GetColorSpace(1), nullptr);
  EXPECT_EQ(res.GetColorSpace(3), nullptr);
  const std::shared_ptr<const TkwPDColorSpace> gray = res.LookUpColorSpace("A");
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(gray->GetNoOfComps(), 1);
  EXPECT_EQ(res.LookUpColorSpace("C")->GetMode(), TkwColorSpaceMode::csIndexed);
  EXPECT_EQ(res.LookUpColorSpace("Bad"), nullptr);
  EXPECT_EQ(res.LookUpColorSpace("a"), nullptr);
  // Update drops the list; the space stays valid for whoever holds it, and the next look-up makes a new one.
  res.Update();
  EXPECT_EQ(gray->GetNoOfComps(), 1);
  EXPECT_NE(res.LookUpColorSpace("A"), gray);
  EXPECT_EQ(res.AddColorSpace(gray), 3);
  EXPECT_EQ(res.GetColorSpace(3), gray);
}

TEST(TkwPDResourceTest, FontsAreMadeTogetherAndFoundByTag) {
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         Page(2, "/Resources << /Font << /F1 4 0 R /NoSub << /Type /Font >> /F2 5 0 R "
                                 "/Bad (x) >> >>"),
                         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         "<< /Type /Font /Subtype /TrueType /BaseFont /Foo >>"}));
  TkwPDResource& res = *m.Doc.GetPage(1)->GetResource();
  TkwPDFont* second = res.LookUpFont("F2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetTag(), "F2");
  // Entries that make no font are skipped.
  EXPECT_EQ(res.GetFontCount(), 2);
  EXPECT_EQ(res.GetFont(1), second);
  EXPECT_EQ(res.GetFont(2), nullptr);
  EXPECT_EQ(res.GetFont(-1), nullptr);
  EXPECT_EQ(res.LookUpFont("NoSub"), nullptr);
  EXPECT_EQ(res.LookUpFont(""), nullptr);
  EXPECT_EQ(res.GetFontByName("Arial"), res.LookUpFont("F1"));
  EXPECT_EQ(res.GetFontByName("Helvetica"), nullptr);
  EXPECT_EQ(res.AddFont(nullptr), -1);
  // Update makes new font objects on the next look-up.
  res.Update();
  TkwPDFont* again = res.LookUpFont("F2");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetTag(), "F2");
  EXPECT_EQ(res.GetFontCount(), 2);
}

// /BM: a name, or the first known name of an array; Compatible is Normal; an unknown or mistyped entry, or
// none, leaves the mode in force.
TEST(TkwPDResourceTest, GraphicsStateBlendModes) {
  struct TCase {
    const char* Entry;
    bool Read;
    BlendMode Mode;
  } cases[] = {
      {"/BM /Multiply", true, BlendMode::Multiply},
      {"/BM /Luminosity", true, BlendMode::Luminosity},
      {"/BM /Compatible", true, BlendMode::Normal},
      {"/BM [/Unheard /Screen /Darken]", true, BlendMode::Screen},
      {"/BM [/Unheard]", false, BlendMode::Normal},
      {"/BM /multiply", false, BlendMode::Normal},
      {"/BM (Multiply)", false, BlendMode::Normal},
      {"/ca 0.5", false, BlendMode::Normal},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/Resources << /ExtGState << /G << " + std::string(c.Entry) + " >> >> >>")}));
    const TkwPDGState* state = m.Doc.GetPage(1)->GetResource()->LookUpGState("G");
    ASSERT_NE(state, nullptr);
    BlendMode mode = BlendMode::Normal;
    EXPECT_EQ(state->GetBlendMode(mode), c.Read);
    EXPECT_EQ(mode, c.Mode);
  }
}

TEST(TkwPDResourceTest, MissingOrMistypedCategoriesFindNothing) {
  for (const char* resources : {"<< >>", "<< /ColorSpace 5 /Font 7 /XObject [1] /Pattern (p) /ExtGState null >>",
                                "(not a dictionary)"}) {
    SCOPED_TRACE(resources);
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/Resources " + std::string(resources))}));
    TkwPDResource& res = *m.Doc.GetPage(1)->GetResource();
    EXPECT_EQ(res.GetColorSpaceCount(), 0);
    EXPECT_EQ(res.LookUpColorSpace("A"), nullptr);
    EXPECT_EQ(res.LookUpFont("F1"), nullptr);
    EXPECT_EQ(res.LookUpXObject("X"), nullptr);
    EXPECT_EQ(res.LookUpPattern("P"), nullptr);
    EXPECT_EQ(res.LookUpGState("G"), nullptr);
  }
}

TEST(TkwPDResourceTest, NewNamesAvoidExistingKeys) {
  const auto doc = [](const std::string& fonts) {
    return BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, "/Resources << /Font << " + fonts + " >> >>")});
  };
  TModelDoc empty(doc(""));
  TkwPDResource& probe = *empty.Doc.GetPage(1)->GetResource();
  probe.SetRandomSeed(7);
  const AnsiString first = probe.GetResourceName(TkwPDResourceType::resFont);
  ASSERT_EQ(first.rfind("KNFnt", 0), 0u);
  EXPECT_EQ(first.find_first_not_of("0123456789", 5), std::string::npos);
  EXPECT_EQ(probe.GetResourceName(TkwPDResourceType::resProperties).rfind("KNProp", 0), 0u);
  // The same draw against a dictionary that already holds that name gives another.
  TModelDoc taken(doc("/" + first + " 5 0 R"));
  TkwPDResource& res = *taken.Doc.GetPage(1)->GetResource();
  res.SetRandomSeed(7);
  const AnsiString second = res.GetResourceName(TkwPDResourceType::resFont);
  EXPECT_NE(second, first);
  EXPECT_EQ(second.rfind("KNFnt", 0), 0u);
}

}  // namespace
}  // namespace kw::test
