/*
 * Checks how pattern objects are made from PDF dictionaries, how resources hand them out beside
 * the extended graphics states, and how content operators choose them for fills. The first tests
 * question the objects directly, the next ones run page content and compare what a recording
 * device saw, and the last compares a real file's patterns with qpdf's output. Objects count from
 * 1 in an ObjectFile and from 5 among the extras of OnePage, so references in the strings depend
 * on list order.
 */
#include "kwvPDPattern.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>

#include "CorpusTestUtil.h"
#include "InterpreterTestUtil.h"
#include "../writer/WriterTestUtil.h"
#include "kwvPDContentStream.h"
#include "kwvPDGState.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace kw::test {
namespace {

// A tiling pattern stream object with the given entries and cell content.
std::string Tiling(const std::string& entries, const std::string& cell = "0 0 5 5 re f") {
  return StreamObject("/PatternType 1 " + entries, cell);
}

// Records, for every fill, the pattern the state holds ("-" for none) with its inner mark and, when it
// has one, its first colour component. Runs the cell of every tiling pattern chosen on the page once, over
// a state without fill pattern, the way a device that tiles would.
class TPatternDevice : public TRecordingDevice {
 public:
  void Fill(TkwPDState& state) override {
    TkwPDPattern* pattern = state.GetFillPattern();
    if (pattern == nullptr) {
      Fills += "- ";
      return;
    }
    Fills += pattern->GetTag() + ":" + (pattern->GetIsInnerPattern() ? "inner" : "page");
    // A first component of 0 is left out, so a pattern without a colour of its own reads "T:page",
    // while U with gray 0.5 reads "U:page:32768".
    if (const int comp = pattern->GetFillColor().Comps[0]; comp != 0) Fills += ":" + std::to_string(comp);
    Fills += " ";
    // Stopping at inner patterns is what ends the recursion: T's cell fills with Self, which is
    // T's own object again, and running that cell too would never finish.
    if (pattern->GetPatternType() != TkwPatternType::ptTiling || pattern->GetIsInnerPattern()) return;
    // The cell chooses colour spaces and patterns of its own; on a copy these do not reach the
    // page's state, which is still in use when Fill returns.
    std::shared_ptr<TkwPDState> cellState = state.Copy();
    // Without this a cell that fills without choosing a pattern, as U's does, would report the
    // pattern being tiled instead of "-".
    cellState->SetFillPattern(nullptr);
    TkwPDContentStream* cell = pattern->GetContent();
    // The cell runs in the middle of the page's own f operator, so it is marked as nested before
    // it starts. It gets the pattern's resources, where names used in the cell, such as /Self, are
    // found.
    cell->SetIsNestedCall(true);
    cell->DispalyObject(*this, cellState, pattern->GetResources());
  }

  std::string Fills;
};

TEST(TkwPDPatternTest, MakePatternByType) {
  struct TCase {
    const char* Object;
    TkwPatternType Expected;
  };
  // Among these, just the integer 1 makes a tiling pattern. The real 1.0, an unknown number, a
  // missing entry and even an object that is no dictionary all end as shading patterns.
  const TCase cases[] = {
      {"<< /PatternType 1 /Length 0 >>\nstream\n\nendstream", TkwPatternType::ptTiling},
      {"<< /PatternType 2 /Shading << >> >>", TkwPatternType::ptShading},
      {"<< /PatternType 1.0 >>", TkwPatternType::ptShading},
      {"<< /PatternType 7 >>", TkwPatternType::ptShading},
      {"<< >>", TkwPatternType::ptShading},
      {"42", TkwPatternType::ptShading},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Object);
    ObjectFile file({c.Object});
    auto pattern = TkwPDPattern::MakePattern(nullptr, nullptr, "P0", file.Get(1));
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetPatternType(), c.Expected);
    EXPECT_EQ(pattern->GetTag(), "P0");
  }
  // A null object is different from an unsuitable one such as 42: here no pattern is made at all.
  EXPECT_EQ(TkwPDPattern::MakePattern(nullptr, nullptr, "P0", nullptr), nullptr);
}

TEST(TkwPDPatternTest, TilingEntries) {
  ObjectFile file({Tiling("/PaintType 2 /BBox [0 0 10 20] /XStep 12 /YStep 22.5 /Matrix [2 0 0 2 5 6.5] "
                          "/Resources << /ExtGState << /G << /ca 0.5 >> >> >>"),
                   Tiling("/BBox 5 /XStep /Wide"), Tiling("/PaintType /Two /Matrix [1 0 0]"),
                   "<< /PatternType 1 /XStep 3 /Resources << >> >>"});
  auto full = TkwPDPattern::MakePattern(nullptr, nullptr, "A", file.Get(1));
  // The cast is unchecked and holds because /PatternType 1 makes a TkwPDTilingPattern.
  auto& tiling = static_cast<TkwPDTilingPattern&>(*full);
  ASSERT_NE(tiling.GetBBox(), nullptr);
  EXPECT_EQ(tiling.GetBBox()->GetRight(), 10);
  // Bottom is the fourth number of the box, 20, which in PDF's upward coordinates is the upper
  // edge.
  EXPECT_EQ(tiling.GetBBox()->GetBottom(), 20);
  EXPECT_EQ(tiling.GetCellXSpacing(), 12);
  EXPECT_EQ(tiling.GetCellYSpacing(), 22.5);
  EXPECT_EQ(tiling.GetMatrix().GetM11(), 2);
  EXPECT_EQ(tiling.GetMatrix().GetDy(), 6.5);
  EXPECT_EQ(tiling.GetPaintType(), 2);
  ASSERT_NE(tiling.GetResources(), nullptr);
  EXPECT_NE(tiling.GetResources()->LookUpGState("G"), nullptr);
  ASSERT_NE(tiling.GetContent(), nullptr);
  EXPECT_TRUE(tiling.GetContent()->GetIsPatternStream());
  EXPECT_EQ(tiling.GetContent()->GetParentElement(), full.get());

  // Wrong kinds of entry: no box, no spacing, the identity, and a pattern without a usable /PaintType
  // counts as coloured.
  auto poor = TkwPDPattern::MakePattern(nullptr, nullptr, "B", file.Get(2));
  auto& poorTiling = static_cast<TkwPDTilingPattern&>(*poor);
  EXPECT_EQ(poorTiling.GetBBox(), nullptr);
  // -1 stands for a spacing that can't be used: /XStep holds a name here and /YStep is absent, and
  // both answer alike.
  EXPECT_EQ(poorTiling.GetCellXSpacing(), -1);
  EXPECT_EQ(poorTiling.GetCellYSpacing(), -1);
  EXPECT_EQ(poorTiling.GetMatrix().GetM11(), 1);
  EXPECT_EQ(poorTiling.GetMatrix().GetDx(), 0);
  EXPECT_EQ(poorTiling.GetPaintType(), 1);
  EXPECT_EQ(poorTiling.GetResources(), nullptr);
  auto shortMatrix = TkwPDPattern::MakePattern(nullptr, nullptr, "C", file.Get(3));
  EXPECT_EQ(static_cast<TkwPDTilingPattern&>(*shortMatrix).GetPaintType(), 1);
  // A matrix of three numbers is not filled up from what is there; the fourth value, which the
  // array lacks, comes from the identity.
  EXPECT_EQ(static_cast<TkwPDTilingPattern&>(*shortMatrix).GetMatrix().GetM22(), 1);

  // A pattern dictionary that is no stream has neither cell nor resources.
  auto noStream = TkwPDPattern::MakePattern(nullptr, nullptr, "D", file.Get(4));
  EXPECT_EQ(noStream->GetPatternType(), TkwPatternType::ptTiling);
  EXPECT_EQ(noStream->GetContent(), nullptr);
  EXPECT_EQ(noStream->GetResources(), nullptr);
  // The dictionary does say /XStep 3; the -1 shows that the entries are not read when the object
  // has no stream.
  EXPECT_EQ(static_cast<TkwPDTilingPattern&>(*noStream).GetCellXSpacing(), -1);
}

TEST(TkwPDPatternTest, ResourceMakesPatternsAndStates) {
  ObjectFile file({"<< /Pattern << /T 2 0 R /S << /PatternType 2 >> /N null >> /ExtGState << /G1 << /CA 0.25 >> "
                   "/G2 3 0 R >> >>",
                   Tiling("/PaintType 1"), "<< /ca 2 /CA -1 >>"});
  TkwPDResource resource(nullptr, nullptr, file.Get(1));
  ASSERT_NE(resource.LookUpPattern("T"), nullptr);
  EXPECT_EQ(resource.LookUpPattern("T")->GetPatternType(), TkwPatternType::ptTiling);
  EXPECT_EQ(resource.LookUpPattern("S")->GetPatternType(), TkwPatternType::ptShading);
  EXPECT_EQ(resource.LookUpPattern("Missing"), nullptr);
  EXPECT_EQ(resource.GetGStateCount(), 2);
  ASSERT_NE(resource.LookUpGState("G1"), nullptr);
  EXPECT_EQ(resource.LookUpGState("G1")->GetStrokeAlpha(), 0.25);
  // G1 gives only /CA, the stroke alpha. -1 marks the other one as not given, which differs from a
  // given 0.
  EXPECT_EQ(resource.LookUpGState("G1")->GetNonStrokeAlpha(), -1);
  // Alphas outside 0..1 are limited to it.
  EXPECT_EQ(resource.GetGState(1)->GetNonStrokeAlpha(), 1);
  // The /CA -1 of object 3 is limited to 0, so a value from the file can't be confused with the -1
  // that means not given.
  EXPECT_EQ(resource.GetGState(1)->GetStrokeAlpha(), 0);
  // Two states make 0 and 1 the valid indexes; the one after them answers null.
  EXPECT_EQ(resource.GetGState(2), nullptr);

  ObjectFile empty({"<< >>"});
  TkwPDResource none(nullptr, nullptr, empty.Get(1));
  EXPECT_EQ(none.LookUpPattern("T"), nullptr);
  EXPECT_EQ(none.LookUpGState("G1"), nullptr);
  EXPECT_EQ(none.GetGStateCount(), 0);
}

TEST(TkwPDPatternTest, ExtGStateAppliesOnlyAlphas) {
  const std::string resources =
      "/ExtGState << /Fill << /ca 0.5 >> /Stroke << /CA 0.25 >> /Width << /LW 3 /LC 2 >> /Over << /CA 7 /ca -3 >> "
      "/Both << /CA 0.75 /ca 0 >> >>";
  struct TCase {
    const char* Content;
    const char* Expected;
  };
  // A known state reports both alphas, stroke first, even if it names one or none; the one not
  // named keeps its value, 1 at the start of the page. /Over gives 7 and -3, limited to 1 and 0,
  // and /Width leaves the line width at 1 in spite of /LW 3. In the q and Q case, /Both sets 0.75
  // and 0, /Fill raises the fill alpha to 0.5, and Q takes it back, so /Stroke then reports 0.25
  // with 0, not with 0.5.
  const TCase cases[] = {
      {"/Fill gs", "UpdateStrokeOpacity 1\nUpdateFillOpacity 0.5\n"},
      {"/Stroke gs", "UpdateStrokeOpacity 0.25\nUpdateFillOpacity 1\n"},
      {"/Width gs 0 0 m 5 0 l S", "UpdateStrokeOpacity 1\nUpdateFillOpacity 1\n"
                                  "Stroke m 0 0 l 5 0 stroke=0,0,0 width=1 dash=[] 0\n"},
      {"/Over gs", "UpdateStrokeOpacity 1\nUpdateFillOpacity 0\n"},
      // Q brings back the alphas saved by q.
      {"/Both gs q /Fill gs Q /Stroke gs", "UpdateStrokeOpacity 0.75\nUpdateFillOpacity 0\nSaveState\n"
                                           "UpdateStrokeOpacity 0.75\nUpdateFillOpacity 0.5\nRestoreState "
                                           "ctm=[1 0 0 1 0 0]\nUpdateStrokeOpacity 0.25\nUpdateFillOpacity 0\n"},
      {"/Unknown gs /Fill", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Content);
    std::string calls = DrawPage(OnePage({c.Content}, resources));
    // Only the opacity updates, the saves and the strokes matter here.
    std::istringstream lines(calls);
    std::string kept;
    // Drops just the lines that start with "Update" and don't mention opacity, so an unexpected
    // call of another kind stays in and fails the comparison.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Update", 0) != 0 || line.find("Opacity") != std::string::npos) kept += line + "\n";
    EXPECT_EQ(kept, c.Expected);
  }
}

TEST(TkwPDPatternTest, ScnSelectsFillPattern) {
  const std::string resources =
      "/Pattern << /T 5 0 R /S << /PatternType 2 >> /U 6 0 R >> /ColorSpace << /PG [/Pattern /DeviceGray] >>";
  // These become objects 5 and 6, as /T and /U in the page's resources expect. /Self 5 0 R inside
  // the first makes the cell of T refer to T itself.
  const std::vector<std::string> patterns = {
      Tiling("/PaintType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5 /Resources << /Pattern << /Self 5 0 R >> >>",
             "/Pattern cs /Self scn 0 0 1 1 re f"),
      Tiling("/PaintType 2 /BBox [0 0 5 5] /XStep 5 /YStep 5", "0 0 5 5 re f")};
  TModelDoc m(OnePage({"/Pattern cs /T scn 0 0 10 10 re f /S scn 0 0 5 5 re f /PG cs 0.5 /U scn 0 0 5 5 re f "
                       "/Missing scn 0 0 5 5 re f /DeviceGray cs 0 0 5 5 re f"},
                      resources, {}, patterns));
  TPatternDevice device;
  m.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  // T's cell selects Self, an inner pattern; the shading pattern S is selected like any other; U takes
  // the colour given with it; an unknown name and a plain space leave no pattern.
  EXPECT_EQ(device.Fills, "T:page Self:inner S:page U:page:32768 - - - ");
  TkwPDResource* res = m.Doc.GetPage(1)->GetResource();
  EXPECT_EQ(res->LookUpPattern("S")->GetPatternType(), TkwPatternType::ptShading);
  // The colour given to scn is kept in the pattern object that the resources hand out, so it can
  // still be read there after the page has been drawn.
  EXPECT_EQ(res->LookUpPattern("U")->GetFillColor().Comps[0], 32768);
}

// The values a device tiles with equal what qpdf reads from the same pattern objects.
TEST(TkwPDPatternTest, CorpusTilingPatternsMatchQpdf) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  const std::string file = CorpusFile("pdf/tiling-pattern-box.pdf");
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(file);
  TkwPDResource* resource = doc.GetPage(1)->GetResource();
  ASSERT_NE(resource, nullptr);
  auto* patterns = dynamic_cast<TkwPDDictionary*>(resource->GetDictionary()->LookUp("Pattern"));
  ASSERT_NE(patterns, nullptr);
  int checked = 0;
  for (int i = 0; i < patterns->GetLength(); ++i) {
    const AnsiString name = patterns->GetKey(i);
    auto* pattern = dynamic_cast<TkwPDTilingPattern*>(resource->LookUpPattern(name));
    ASSERT_NE(pattern, nullptr) << name;
    std::string shown;
    // qpdf is asked by object number, so each pattern has to be an indirect object of the file.
    RunTool("qpdf --show-object=" + std::to_string(pattern->GetBaseObject()->GetObjNumber()) + " '" + file + "'",
            &shown);
    // Holds positions in shown, not copies of the text, so shown must stay unchanged while a match
    // is read. The lambda and the XObject search below both overwrite it.
    std::smatch match;
    // Answers the numbers after a key, for one number as for an array: "/XStep 12" gives {12} and
    // "/BBox [ 0 0 10 20 ]" gives {0, 0, 10, 20} once the brackets have become spaces. A key that
    // isn't found gives an empty list, which fails the comparisons below.
    const auto numbers = [&](const char* key) {
      std::vector<double> values;
      const std::regex entry(std::string("/") + key + " (\\[[^\\]]*\\]|[-0-9.]+)");
      if (!std::regex_search(shown, match, entry)) return values;
      std::istringstream in(std::regex_replace(match[1].str(), std::regex("[\\[\\]]"), " "));
      for (double v; in >> v;) values.push_back(v);
      return values;
    };
    SCOPED_TRACE(name);
    const TkwPDRect* box = pattern->GetBBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(numbers("BBox"), (std::vector<double>{box->GetLeft(), box->GetTop(), box->GetRight(), box->GetBottom()}));
    // Braces make a list of this one value; parentheses would take it as a length and give that
    // many zeros.
    EXPECT_EQ(numbers("XStep"), std::vector<double>{pattern->GetCellXSpacing()});
    EXPECT_EQ(numbers("YStep"), std::vector<double>{pattern->GetCellYSpacing()});
    const TkwPDMatrix& m = pattern->GetMatrix();
    const std::vector<double> matrix = numbers("Matrix");
    // Stops the test before the loop below reads six values from a shorter list.
    ASSERT_EQ(matrix.size(), 6u);
    const std::array<double, 6> ours = {m.GetM11(), m.GetM12(), m.GetM21(), m.GetM22(), m.GetDx(), m.GetDy()};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(matrix[k], ours[k], 1e-9);
    // The cast is needed because a braced list of doubles does not accept an int variable.
    EXPECT_EQ(numbers("PaintType"), std::vector<double>{static_cast<double>(pattern->GetPaintType())});
    // The cell's resources name the same XObjects.
    ASSERT_NE(pattern->GetResources(), nullptr);
    // Matches references such as "/x12 34 0 R"; the first one found is taken and looked up by its
    // name.
    const std::regex xObject("/(x[0-9]+) [0-9]+ 0 R");
    ASSERT_TRUE(std::regex_search(shown, match, xObject));
    EXPECT_NE(pattern->GetResources()->LookUpXObject(match[1].str()), nullptr);
    ++checked;
  }
  // Without a lower bound, an empty pattern dictionary would pass with nothing compared.
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace kw::test
