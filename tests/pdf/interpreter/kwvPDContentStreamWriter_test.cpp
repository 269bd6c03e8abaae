/*
 * Checks the text that the drawing calls of TkwPDContentStream append to a page's content stream.
 * Most tests go through Written, which builds a one-page document, adds an empty stream to it,
 * runs the calls and returns only what they added. The expected strings are exact, down to the
 * spaces and line ends between operators. The last two tests use TWriterDoc directly, since they
 * need the document to stay alive between writing, drawing and reading back.
 */
#include <gtest/gtest.h>

#include "InterpreterTestUtil.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDModelUtils.h"
#include "kwvPDStream.h"

namespace kw::test {
namespace {

// A one-page document with the given page entries (a box at least) and one content stream.
struct TWriterDoc {
  // The object references depend on list order: the pages node is object 2, the page 3 and its
  // content stream 4, so a new object may only go at the end.
  explicit TWriterDoc(const std::string& pageEntries)
      : Model(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, pageEntries + " /Contents 4 0 R"),
                         StreamObject("", "0 0 m")})) {}

  // The initial text is a PDF comment, so it draws nothing but gives each added stream a known
  // first line. The page's own stream stays in front of it.
  TkwPDContentStream& NewStream() { return *Model.Doc.GetPage(1)->AddNewContentStream("% new"); }

  // Owns the document, so a stream obtained from NewStream must not be used after this object is
  // gone.
  TModelDoc Model;
};

// The cast is unchecked: the wrapper's base object has to be a TkwPDStream.
std::string DataOf(TkwPDContentStream& stream) {
  const std::vector<std::uint8_t> data = ReadDecodedData(*static_cast<TkwPDStream*>(stream.GetBaseObject()), 1 << 20);
  return std::string(data.begin(), data.end());
}

// What one call appends after the stream's first line.
template <typename TCall>
std::string Written(const std::string& pageEntries, TCall call) {
  // Each call gets its own document, so pen styles or fill mode set by one case cannot reach the
  // next.
  TWriterDoc doc(pageEntries);
  TkwPDContentStream& stream = doc.NewStream();
  call(stream);
  // Drops the seven characters of "% new" and its line end. A call that writes nothing leaves
  // exactly those, giving an empty string.
  return DataOf(stream).substr(std::string("% new\r\n").size());
}

TEST(TkwPDContentStreamWriterTest, PointsAreShiftedAndTurned) {
  struct TCase {
    const char* Page;
    const char* Expected;
  };
  // The first case has both boxes and shows that the crop box wins: its corner 10 20 is the shift,
  // not 0 0. For /Rotate 90, LineTo(2.5, 4) is shifted to (12.5, 24) and written as 600 - 24 = 576
  // and 12.5. -270 is the same turn as 90.
  const TCase cases[] = {
      {"/CropBox [10 20 600 800] /MediaBox [0 0 700 900]", "10 20 m\r\n12.5 24 l\r\n11 22 13 24 15 26 c\r\n"},
      {"/MediaBox [10 20 600 800]", "10 20 m\r\n12.5 24 l\r\n11 22 13 24 15 26 c\r\n"},
      // (x, y) is written as (right - y, x), after the shift.
      {"/CropBox [10 20 600 800] /Rotate 90", "580 10 m\r\n576 12.5 l\r\n578 11 576 13 574 15 c\r\n"},
      {"/MediaBox [10 20 600 800] /Rotate -270", "580 10 m\r\n576 12.5 l\r\n578 11 576 13 574 15 c\r\n"},
      // Other turns are written as for an upright page.
      {"/MediaBox [10 20 600 800] /Rotate 180", "10 20 m\r\n12.5 24 l\r\n11 22 13 24 15 26 c\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    EXPECT_EQ(Written(c.Page,
                      [](TkwPDContentStream& s) {
                        s.MoveTo(0, 0);
                        s.LineTo(2.5, 4);
                        s.CurveTo(1, 2, 3, 4, 5, 6);
                      }),
              c.Expected);
  }
}

// (x1, y1) is the upper-left and (x2, y2) the lower-right corner of the rectangle as seen on the page.
TEST(TkwPDContentStreamWriterTest, RectangleCoversWhatWasAsked) {
  // The first y is the larger one, so the "re" origin comes from x1 and y2, with width 50 - 0 and
  // height 100 - 0.
  const auto rectangle = [](TkwPDContentStream& s) { s.Rectangle(0, 100, 50, 0); };
  EXPECT_EQ(Written("/MediaBox [0 0 200 300]", rectangle), "0 0 50 100 re\r\n");
  // Only the origin takes the shift; width and height stay as they were.
  EXPECT_EQ(Written("/MediaBox [5 7 200 300]", rectangle), "5 7 50 100 re\r\n");
  // Turned by 90 the sides are exchanged: the shape covers displayed x 0..50 and y 0..100, that is
  // page x 200-100..200 and page y 0..50.
  EXPECT_EQ(Written("/MediaBox [0 0 200 300] /Rotate 90", rectangle), "100 0 100 50 re\r\n");
}

TEST(TkwPDContentStreamWriterTest, OperatorsAndStyles) {
  struct TCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*Call)(TkwPDContentStream&);
    const char* Expected;
  };
  // Colour bytes are divided by 255 and written with four decimals: 128 gives 0.5020 and 51 gives
  // 0.2000. Even-odd mode adds a star to the filling operators only, so "S" stays as it is.
  const TCase cases[] = {
      {"paths", [](TkwPDContentStream& s) { s.ClosePath(); s.FillPath(); s.StrokePath(); s.FillAndStrokePath();
                                            s.CloseAndStrokePath(); s.CloseFillAndStrokePath(); s.EndPath(); },
       "h\r\nf\r\nS\r\nB\r\ns\r\nb\r\nn\r\n"},
      {"even-odd", [](TkwPDContentStream& s) { s.SetEvenOddFillMode(true); s.FillPath(); s.FillAndStrokePath();
                                               s.CloseFillAndStrokePath(); s.StrokePath(); },
       "f*\r\nB*\r\nb*\r\nS\r\n"},
      {"state", [](TkwPDContentStream& s) { s.Save(); s.SetPenWidth(0.25); s.SetTextRenderMode(TTextRenderMode::trmFillStroke);
                                            s.Restore(); },
       "q\r\n0.25 w\r\n2 Tr\r\nQ\r\n"},
      {"colours", [](TkwPDContentStream& s) { s.SetBrushColor(255, 0, 128); s.SetPenColor(0, 51, 255); },
       "1.0000 0.0000 0.5020 rg\r\n0.0000 0.2000 1.0000 RG\r\n"},
      {"dot round flat", [](TkwPDContentStream& s) { s.SetPenStyle(TkwPenStyle::psDot);
                                                     s.SetPenJoinStyle(TkwPenJoinStyle::pjsRound);
                                                     s.SetPenCapStyle(TkwPenCapStyle::pcsFlat); s.SetDashPattern();
                                                     // SetDashPattern ends its output with a space
                                                     // instead of a line end, so the next operator lands
                                                     // on the same line.
                                                     s.EndPath(); },
       "[3 4]0 d 1 j 0 J n\r\n"},
      {"clear none none", [](TkwPDContentStream& s) { s.SetPenStyle(TkwPenStyle::psClear); s.SetDashPattern(); },
       ""},
      {"solid bevel square", [](TkwPDContentStream& s) { s.SetPenJoinStyle(TkwPenJoinStyle::pjsBevel);
                                                         s.SetPenCapStyle(TkwPenCapStyle::pcsSquare);
                                                         s.SetDashPattern(); },
       "[]0 d 2 j 2 J "},
      {"dash miter round", [](TkwPDContentStream& s) { s.SetPenStyle(TkwPenStyle::psDashDotDot);
                                                       s.SetPenJoinStyle(TkwPenJoinStyle::pjsMiter);
                                                       s.SetPenCapStyle(TkwPenCapStyle::pcsRound);
                                                       s.SetDashPattern(); },
       "[8 4 2 4 2 8]0 d 0 j 1 J "},
      {"dash dot", [](TkwPDContentStream& s) { s.SetPenStyle(TkwPenStyle::psDashDot); s.SetDashPattern();
                                               // No join or cap was set here, so neither "j" nor
                                               // "J" is written. The last style, psInsideFrame,
                                               // adds no dash text either.
                                               s.SetPenStyle(TkwPenStyle::psDash); s.SetDashPattern();
                                               s.SetPenStyle(TkwPenStyle::psInsideFrame); s.SetDashPattern(); },
       "[8 4 2 4]0 d [16 8]0 d "},
      {"no number text", [](TkwPDContentStream& s) { s.MoveTo(std::nan(""), 1e300 * 1e300); },
       "0 0 m\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The box starts at 0 0 and is not turned, so coordinates come out unchanged. In the last case
    // 1e300 * 1e300 overflows to infinity; it and the NaN are both written as 0.
    EXPECT_EQ(Written("/MediaBox [0 0 200 300]", c.Call), c.Expected);
  }
}

TEST(TkwPDContentStreamWriterTest, HatchPatternNames) {
  const std::pair<TkwBrushStyle, const char*> cases[] = {
      {TkwBrushStyle::bsHorizontal, "PH"}, {TkwBrushStyle::bsVertical, "PV"}, {TkwBrushStyle::bsFDiagonal, "PFD"},
      {TkwBrushStyle::bsBDiagonal, "PBD"}, {TkwBrushStyle::bsCross, "PC"},    {TkwBrushStyle::bsDiagCross, "PDC"},
      {TkwBrushStyle::bsSolid, ""},        {TkwBrushStyle::bsClear, ""}};
  // Solid and clear brushes have no hatch, hence the empty names.
  for (const auto& [style, name] : cases) EXPECT_EQ(TkwPDContentStream::GetPattern(style), name);
}

// Writing goes to the end of the data even after the page was drawn (which reads the stream), and a
// clone writes into the same stream.
TEST(TkwPDContentStreamWriterTest, AppendsAfterDrawing) {
  TWriterDoc doc("/MediaBox [0 0 200 100]");
  TkwPDContentStream& stream = doc.NewStream();
  stream.MoveTo(1, 2);
  TRecordingDevice device;
  // This run reads the stream to its end between two writes; the line added next must still follow
  // "1 2 m".
  doc.Model.Doc.GetPage(1)->Display(device, 72, 72, 0, false, false, false, false);
  stream.LineTo(3, 4);
  stream.Clone()->StrokePath();
  EXPECT_EQ(DataOf(stream), "% new\r\n1 2 m\r\n3 4 l\r\nS\r\n");
  TRecordingDevice again;
  doc.Model.Doc.GetPage(1)->Display(again, 72, 72, 0, false, false, false, false);
  // The second drawing sees the operators added after the first one. The "0 0 m" of the page's own
  // stream leaves no trace, as "1 2 m" replaces it before any segment is added.
  EXPECT_EQ(DrawnCalls(again), "Stroke m 1 2 l 3 4 stroke=0,0,0 width=1 dash=[] 0\n");
}

// A wrapper over a stream read from the file must not write: the bytes there are the file's.
TEST(TkwPDContentStreamWriterTest, StreamFromFileIsNotWritten) {
  TWriterDoc doc("/MediaBox [0 0 200 100]");
  // Index 0 is the stream the document was built with; no stream is added in this test.
  TkwPDContentStream* original = doc.Model.Doc.GetPage(1)->GetContents()->GetStream(0);
  ASSERT_NE(original, nullptr);
  original->MoveTo(5, 5);
  original->StrokePath();
  // A clone has to refuse writing just as the wrapper it came from does.
  original->Clone()->FillPath();
  // Not even a line end may be added.
  EXPECT_EQ(DataOf(*original), "0 0 m");
}

}  // namespace
}  // namespace kw::test
