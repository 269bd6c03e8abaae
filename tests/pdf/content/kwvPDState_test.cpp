/*
 * Checks the graphics state of a PDF page together with the matrices and paths it is built on and
 * the export device that reads it. MakeState builds most of the states from two resolutions, a
 * rotation and a box. Expected matrices are compared as text through TRecordingDevice, which also
 * logs the calls a state causes. Save and restore are tested as a chain of linked states, where
 * each save returns a new top and a restore hands back the one below. The last test runs mutool as
 * an outside reference for the page transform and is skipped when that program is absent.
 */
#include "kwvPDState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <unistd.h>
#include <string>
#include <vector>

#include "ContentTestUtil.h"
#include "RecordingDevice.h"
#include "kwvPDArray.h"
#include "kwvPDColorSpace.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDExportDevice.h"
#include "kwvPDInteger.h"
#include "kwvPDMatrix.h"
#include "kwvPDPath.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDSubPath.h"

namespace kw::test {
namespace {

std::string Ctm(const TkwPDState& state) { return TRecordingDevice::Matrix(state.GetCTM()); }

struct TBox {
  // Holds the four box numbers in PDF order, x0 y0 x1 y1. With y pointing up, Top is therefore the
  // lower edge of an ordinary box such as {0, 0, 612, 792}.
  double Left, Top, Right, Bottom;
};

// The rectangle is a local, so its address is good only while the constructor runs. The state
// comes as a shared_ptr because saves link states together, and a restore is checked to return the
// very same pointer.
std::shared_ptr<TkwPDState> MakeState(double h, double v, int rotate, const TBox& b) {
  const TkwPDRect box(b.Left, b.Top, b.Right, b.Bottom);
  return std::make_shared<TkwPDState>(h, v, rotate, &box);
}

TEST(TkwPDMatrixTest, ArraysProductsAndInverses) {
  TkwPDArray six(nullptr);
  for (const double v : {2.0, 0.0, 0.0, 3.0, 10.0, 20.0}) six.Add(std::make_unique<TkwPDReal>(v));
  six.Add(std::make_unique<TkwPDInteger>(9));  // more than six: the first six count
  EXPECT_EQ(TRecordingDevice::Matrix(TkwPDMatrix(&six)), "[2 0 0 3 10 20]");
  TkwPDArray five(nullptr);
  // Five numbers are too few for a matrix, so the result is the identity and not a partly filled
  // matrix.
  for (int i = 0; i < 5; ++i) five.Add(std::make_unique<TkwPDInteger>(7));
  EXPECT_TRUE(TkwPDMatrix(&five).IsIdentity());

  const TkwPDMatrix scale(2, 0, 0, 3, 10, 20);
  // Worked by rows: (0, 1) becomes (0, 3), (-1, 0) becomes (-2, 0), and the offset (5, 0) becomes
  // (2·5 + 10, 3·0 + 20) = (20, 20). The opposite order would give [0 2 -3 0 -15 10], so the check
  // tells the two apart.
  const TkwPDMatrix turn(0, 1, -1, 0, 5, 0);
  // turn × scale: turn applied first.
  EXPECT_EQ(TRecordingDevice::Matrix(scale.PreMultiply(turn)), "[0 3 -2 0 20 20]");
  const TkwPDMatrix inverse = scale.GetInverse();
  double x = 0, y = 0;
  scale.Transform(4, 5, x, y);
  // Takes (18, 35) back to (4, 5). The same variables serve as input and output, so both
  // coordinates must be read before either is written.
  inverse.Transform(x, y, x, y);
  EXPECT_DOUBLE_EQ(x, 4);
  EXPECT_DOUBLE_EQ(y, 5);

  // The determinant is 1·4 - 2·2 = 0. The two calls treat this differently: GetInverse returns the
  // identity, while Inverse works in place and leaves the matrix as it was.
  TkwPDMatrix singular(1, 2, 2, 4, 7, 8);
  EXPECT_TRUE(singular.GetInverse().IsIdentity());
  singular.Inverse();
  EXPECT_EQ(TRecordingDevice::Matrix(singular), "[1 2 2 4 7 8]");
  EXPECT_EQ(TRecordingDevice::Matrix(*scale.Copy()), "[2 0 0 3 10 20]");
  EXPECT_EQ(scale.GetArray()->GetLength(), 6);
}

TEST(TkwPDPathTest, SegmentsFlagsAndClosing) {
  TkwPDPath lines;
  EXPECT_FALSE(lines.IsCurrentPoint());
  lines.MoveTo(0, 0);
  EXPECT_TRUE(lines.IsCurrentPoint());
  // A move alone is only pending: there is a current point, but no subpath until a segment or a
  // close follows.
  EXPECT_FALSE(lines.IsPath());
  lines.LineTo(10, 0);
  lines.LineTo(10, 10);
  const TkwPDSubPath& sub = *lines.GetSubPath(0);
  // Three points are stored at indexes 0 to 2, yet the result is 2, so index 2 is still a valid
  // point here.
  EXPECT_EQ(sub.GetNumPoints(), 2);
  EXPECT_EQ(sub.GetX(2), 10);
  EXPECT_EQ(sub.GetY(99), 10);  // past the end: the last point
  EXPECT_FALSE(sub.GetCurve(1));
  // The end (10, 10) differs from the start, so closing adds the start point again as index 3.
  lines.Close();
  EXPECT_EQ(sub.GetNumPoints(), 3);
  EXPECT_EQ(sub.GetLastX(), 0);
  EXPECT_TRUE(sub.IsClosed());
  EXPECT_EQ(lines.GetSubPath(1), nullptr);

  TkwPDPath curve;
  curve.MoveTo(0, 0);
  curve.CurveTo(1, 1, 2, 2, 3, 0);
  const TkwPDSubPath& c = *curve.GetSubPath(0);
  // One curve gives 1 here although its points take indexes 0 to 3. Only the two control points, 1
  // and 2, carry the curve flag; the end point does not, and an index past the end reads as false.
  EXPECT_EQ(c.GetNumPoints(), 1);
  EXPECT_TRUE(c.GetCurve(1));
  EXPECT_TRUE(c.GetCurve(2));
  EXPECT_FALSE(c.GetCurve(3));
  EXPECT_FALSE(c.GetCurve(4));

  TkwPDPath bare;
  bare.MoveTo(5, 6);
  // Closing turns the pending move into a closed subpath of a single point, without adding the
  // start a second time.
  bare.Close();
  ASSERT_EQ(bare.GetSubPathCount(), 1);
  EXPECT_EQ(bare.GetSubPath(0)->GetNumPoints(), 1);
  EXPECT_EQ(bare.GetSubPath(0)->GetPointCount(), 1);
  EXPECT_TRUE(bare.GetSubPath(0)->IsClosed());

  // A second move replaces a pending one; copies are deep and keep the pending move.
  TkwPDPath pending;
  pending.MoveTo(1, 1);
  pending.MoveTo(2, 2);
  auto copy = pending.Copy();
  copy->LineTo(3, 3);
  EXPECT_FALSE(pending.IsPath());
  EXPECT_EQ(copy->GetSubPath(0)->GetX(0), 2);
  // Appending drops the pending move at (2, 2): just the one subpath of the other path is there
  // afterwards.
  pending.Append(lines);
  EXPECT_FALSE(pending.GetJustMoved());
  EXPECT_EQ(pending.GetSubPathCount(), 1);
  // Appending a path to itself must stop at the count it had at the start, or the loop would chase
  // its own additions.
  pending.Append(pending);
  EXPECT_EQ(pending.GetSubPathCount(), 2);
  // The first y of the second subpath goes from 0 to 2. If both subpaths shared their points, the
  // offset would be applied twice and give 4; the source path must stay at 0 as well.
  pending.AddOffset(1, 2);
  EXPECT_EQ(pending.GetSubPath(1)->GetY(0), 2);
  EXPECT_EQ(lines.GetSubPath(0)->GetY(0), 0);
}

TEST(TkwPDStateTest, DeviceSpaceOfEveryRotation) {
  struct TCase {
    double H, V;
    int Rotate;
    TBox Box;
    std::string Ctm;
    double Width, Height;
  };
  // The scale is resolution / 72 for each device axis. At 90 degrees with 144 by 72, the page is
  // 792·2 = 1584 wide and 612 high, and the box origin lands at (0, 612), the upper left corner.
  // At 270 degrees the corner (10, 220) goes to (-2·220 + 440, 2·10 - 20) = (0, 0). A box with
  // swapped corners gives the same result as the ordered one.
  const TCase cases[] = {
      {72, 72, 0, {0, 0, 612, 792}, "[1 0 0 1 0 0]", 612, 792},
      {144, 72, 90, {0, 0, 612, 792}, "[0 -1 2 0 0 612]", 1584, 612},
      {72, 72, 0, {612, 792, 0, 0}, "[1 0 0 1 0 0]", 612, 792},
      {72, 72, 180, {10, 20, 110, 220}, "[-1 0 0 -1 110 220]", 100, 200},
      {144, 144, 270, {10, 20, 110, 220}, "[0 2 -2 0 440 -20]", 400, 200},
      {72, 72, 45, {10, 20, 110, 220}, "[1 0 0 1 -10 -20]", 100, 200},  // other angles: upright
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ctm);
    const auto state = MakeState(c.H, c.V, c.Rotate, c.Box);
    EXPECT_EQ(Ctm(*state), c.Ctm);
    EXPECT_DOUBLE_EQ(state->GetPageWidth(), c.Width);
    EXPECT_DOUBLE_EQ(state->GetPageHeight(), c.Height);
    EXPECT_LE(state->GetX1(), state->GetX2());
    EXPECT_LE(state->GetY1(), state->GetY2());
  }
  const TkwPDState noBox(72, 72, 0, nullptr);
  EXPECT_EQ(noBox.GetX2(), 850);
  EXPECT_EQ(noBox.GetY2(), 1191);
}

TEST(TkwPDStateTest, Defaults) {
  const TkwPDState state(72, 72, 0, nullptr);
  EXPECT_EQ(state.GetLineWidth(), 1);
  EXPECT_EQ(state.GetMiterLimit(), 10);
  EXPECT_EQ(state.GetFlatness(), 1);
  EXPECT_EQ(state.GetHorizScaling(), 1);
  EXPECT_EQ(state.GetFillOpacity(), 1);
  EXPECT_EQ(state.GetStrokeOpacity(), 1);
  EXPECT_TRUE(state.GetTextMatrix().IsIdentity());
  ASSERT_NE(state.GetFillColorSpace(), nullptr);
  EXPECT_EQ(state.GetFillColorSpace()->GetMode(), TkwColorSpaceMode::csDeviceGray);
  EXPECT_TRUE(state.GetFillCSOwned());
  EXPECT_TRUE(state.GetStrokeCSOwned());
  EXPECT_FALSE(state.HasSaves());
  EXPECT_FALSE(state.IsCurrentPoint());
  // Starts at -1 so that a getter that writes nothing can't pass as black.
  int gray = -1;
  state.GetFillGray(gray);
  EXPECT_EQ(gray, 0);
}

TEST(TkwPDStateTest, PathsKeepTheirPointsWhateverTheBox) {
  // A box below y = 0 once moved some points and not others, tearing lines from curves.
  const auto state = MakeState(72, 72, 0, {0, -100, 100, -10});
  state->MoveTo(5, -20);
  state->LineTo(6, -30);
  state->CurveTo(7, -40, 8, -50, 9, -60);
  const TkwPDSubPath& sub = *state->GetPath().GetSubPath(0);
  EXPECT_EQ(sub.GetY(0), -20);
  EXPECT_EQ(sub.GetY(1), -30);
  // Index 0 is the move, 1 the line and 2 to 4 the curve, so 4 is the curve's end point.
  EXPECT_EQ(sub.GetY(4), -60);
  EXPECT_EQ(state->GetCurY(), -60);
  // Moving the text position also moves the current point, though the path keeps its points.
  // Closing then returns the current point to the start of the subpath, (5, -20).
  state->TextMoveTo(1, -5);
  EXPECT_EQ(state->GetLineY(), -5);
  EXPECT_EQ(state->GetCurY(), -5);
  state->ClosePath();
  EXPECT_EQ(state->GetCurX(), 5);
  EXPECT_EQ(state->GetCurY(), -20);
  state->ClearPath();
  EXPECT_FALSE(state->IsCurrentPoint());
}

TEST(TkwPDStateTest, ConcatAndTextMatrices) {
  const auto state = MakeState(72, 72, 0, {0, 0, 612, 792});
  // Entries of the product are limited to a magnitude of 1e10 with their sign kept; the small
  // offset passes unchanged.
  state->ConcatCTM(TkwPDMatrix(1e12, 0, 0, -1e12, 5, 5));
  EXPECT_EQ(state->GetCTM().GetM11(), 1e10);
  EXPECT_EQ(state->GetCTM().GetM22(), -1e10);
  EXPECT_EQ(state->GetCTM().GetDx(), 5);

  const auto text = MakeState(144, 144, 0, {0, 0, 612, 792});
  text->SetTextMatrix(TkwPDMatrix(2, 0, 0, 3, 50, 60));
  text->SetFontSize(10);
  // Text matrix times font size times CTM: 2·10·2 = 40 and 3·10·2 = 60, with the offset (50, 60)
  // left out. The transformed size follows the vertical scale, hence 60.
  EXPECT_EQ(TRecordingDevice::Matrix(text->GetFontTransMatrix()), "[40 0 0 60 0 0]");
  EXPECT_DOUBLE_EQ(text->GetTransformedFontSize(), 60);
  double x = 0, y = 0;
  // A delta goes through the text matrix alone, without its offset or the CTM, so (1, 1) becomes
  // (2, 3).
  text->TextTransformDelta(1, 1, x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
}

TEST(TkwPDStateTest, SaveAndRestore) {
  auto state = MakeState(72, 72, 0, {0, 0, 612, 792});
  state->SetLineDash({3, 1, 4}, 2, 0.5);
  EXPECT_EQ(state->GetLineLength(), 2);
  state->SetLineDash({3}, 5, 0);  // a count beyond the array copies what there is
  EXPECT_EQ(state->GetLineLength(), 1);

  // The returned state is the new current one and keeps the old one below it. The fill colour
  // space is shared, not copied, which is why the new state doesn't count as its owner.
  auto saved = state->Save();
  EXPECT_TRUE(saved->HasSaves());
  EXPECT_FALSE(saved->GetFillCSOwned());
  EXPECT_EQ(saved->GetFillColorSpace(), state->GetFillColorSpace());
  saved->SetLineWidth(3);
  saved->MoveTo(1, 2);
  saved->LineTo(3, 4);
  saved->TextMoveTo(7, 8);
  saved->SetFillColorSpace(std::make_shared<TkwPDDeviceRGBColorSpace>());
  saved->SetFillColor(TkwColorComp{{65536, 0, 65536}});
  TkwRGB fill;
  saved->GetFillRGB(fill);
  EXPECT_EQ(TRecordingDevice::Rgb(fill), "255,0,255");

  auto restored = saved->Restore();
  // Dropping the upper state before the checks shows that the restored one doesn't depend on it
  // for the path it took over.
  saved.reset();
  EXPECT_EQ(restored, state);
  EXPECT_EQ(restored->GetLineWidth(), 1);
  EXPECT_TRUE(restored->IsCurrentPath());  // the path and text position survive "Q"
  EXPECT_EQ(restored->GetCurX(), 7);
  EXPECT_EQ(restored->GetLineY(), 8);
  EXPECT_EQ(restored->GetFillColorSpace()->GetMode(), TkwColorSpaceMode::csDeviceGray);
  EXPECT_EQ(restored->Restore(), restored);  // nothing saved: unchanged
}

TEST(TkwPDStateTest, UnbalancedSaveChainsAreFreed) {
  // Saves never restored, shared by a copy, and a chain far deeper than the stack allows to unwind by
  // recursion: LeakSanitizer and the stack both hold.
  auto state = MakeState(72, 72, 0, {0, 0, 612, 792});
  // Each pass makes the previous state the saved one of the new top, giving a chain of 200000
  // links.
  for (int i = 0; i < 200000; ++i) state = state->Save();
  auto copy = state->Copy();
  EXPECT_TRUE(copy->HasSaves());
  // Releases only one of the two tops; the saves below must live on because the copy still refers
  // to them. The reset of the copy then frees the whole chain.
  state.reset();
  EXPECT_TRUE(copy->GetSaved()->HasSaves());
  copy.reset();
}

TEST(TkwPDExportDeviceTest, BaseBodies) {
  TkwPDExportDevice device;
  EXPECT_EQ(device.GetDefaultCTM(), nullptr);
  EXPECT_TRUE(device.CheckPageSlice(nullptr, 72, 72, 0, true, true, 0, 0, 1, 1));
  const auto state = MakeState(72, 72, 0, {0, 0, 612, 792});
  device.SetDefaultCTM(state->GetCTM());
  double x = 0, y = 0;
  device.ConvertUserToDev(0, 0, x, y);
  // The origin maps to (0.5, 0.5) under an identity matrix: this direction adds half a unit. The
  // way back doesn't take it off: (12 - 10) / 2 = 1 and (24 - 20) / 4 = 1.
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.5);
  TkwPDMatrix scaled(2, 0, 0, 4, 10, 20);
  device.SetDefaultCTM(scaled);
  device.ConvertDevToUser(12, 24, x, y);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  // A zero resolution makes a singular matrix; its inverse is the identity rather than a division by zero.
  const auto flat = MakeState(0, 0, 0, {0, 0, 612, 792});
  device.SetDefaultCTM(flat->GetCTM());
  EXPECT_TRUE(device.GetDefaultInverseCTM()->IsIdentity());
  EXPECT_FALSE(device.BeginType3Char(*state, 0, 0, 0, 0, 65, u"A", 1));
  EXPECT_FALSE(device.GetUseDrawChar());
  EXPECT_FALSE(device.GetUpsideDown());
}

TEST(TkwPDExportDeviceTest, UpdateAllOrder) {
  TRecordingDevice device;
  const auto state = MakeState(72, 72, 0, {0, 0, 612, 792});
  device.UpdateAll(*state);
  std::string names;
  // Keeps just the call name before the first space. A line without a space is kept whole, since
  // find then returns npos.
  for (const std::string& line : device.GetLog()) names += line.substr(0, line.find(' ')) + ";";
  EXPECT_EQ(names,
            "UpdateLineDash;UpdateFlatness;UpdateLineJoin;UpdateLineCap;UpdateMiterLimit;UpdateLineWidth;"
            "UpdateStrokeAdjust;UpdateFillColorSpace;UpdateFillColor;UpdateStrokeColorSpace;UpdateStrokeColor;"
            "UpdateBlendMode;UpdateFillOpacity;UpdateStrokeOpacity;UpdateFillOverPrint;UpdateStrokeOverPrint;"
            "UpdateTransfer;");
  state->MoveTo(10, 20);
  state->CurveTo(1, 2, 3, 4, 5, 6);
  state->ClosePath();
  device.Clear();
  device.Fill(*state);
  // The "l 10 20" before "h" is the start point that ClosePath added, because the curve ended at
  // (5, 6).
  EXPECT_EQ(device.GetText(), "Fill m 10 20 c 1 2 3 4 5 6 l 10 20 h fill=0,0,0\n");
}

// Device space against a renderer: the transform mutool draws a page with, moved so its page starts at 0
// and flipped to y up, equals our CTM. Both turn clockwise.
TEST(TkwPDStateTest, DefaultCTMAgreesWithMutool) {
  if (std::system("command -v mutool >/dev/null 2>&1") != 0) GTEST_SKIP() << "mutool not available";
  const TBox boxes[] = {{100, -50, 400, 250}, {0, 0, 612, 792}, {-20, 30, 200, 500}};
  // Named by process: the same test may run in several builds at once.
  const std::string path = ::testing::TempDir() + "kw_state_ctm_" + std::to_string(getpid()) + ".pdf";
  for (const TBox& box : boxes) {
    char mediaBox[128];
    std::snprintf(mediaBox, sizeof mediaBox, "[%g %g %g %g]", box.Left, box.Top, box.Right, box.Bottom);
    // The triangle overlaps all three boxes, so each page has a visible fill whose transform can
    // be read from the trace.
    const std::string content = "0 0 1 rg 150 0 m 200 0 l 200 100 l f";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before mutool opens it. The next box overwrites it.
    std::ofstream(path, std::ios::binary) << BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + mediaBox + " /Contents 4 0 R >>",
         StreamObject("", content)},
        "/Root 1 0 R");
    for (const int rotate : {0, 90, 180, 270}) {
      for (const int dpi : {72, 144, 50}) {
        SCOPED_TRACE(std::string(mediaBox) + " rotate " + std::to_string(rotate) + " dpi " + std::to_string(dpi));
        const std::string command = "mutool draw -F trace -o - -r " + std::to_string(dpi) + " -R " +
                                    std::to_string(rotate) + " '" + path + "' 2>/dev/null";
        std::string trace;
        // If the pipe can't be opened, the trace stays empty and the first regex assertion fails.
        if (FILE* pipe = popen(command.c_str(), "r")) {
          char buffer[4096];
          while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) trace.append(buffer, got);
          pclose(pipe);
        }
        // The matches point into trace, so it must not change while they are in use.
        std::smatch page, fill;
        ASSERT_TRUE(std::regex_search(trace, page, std::regex(R"(mediabox="(\S+) (\S+) (\S+) (\S+)\")"))) << trace;
        ASSERT_TRUE(std::regex_search(trace, fill, std::regex(R"(transform="(\S+) (\S+) (\S+) (\S+) (\S+) (\S+)\")")));
        const double x0 = std::stod(page[1]), y0 = std::stod(page[2]), y1 = std::stod(page[4]);
        double t[6];
        // Group 0 is the whole match, so the six numbers start at group 1.
        for (int i = 0; i < 6; ++i) t[i] = std::stod(fill[i + 1]);
        // Move by the box origin, then flip: y' = (y1 - y0) - (y - y0) = y1 - y.
        const TkwPDMatrix expected(t[0], -t[1], t[2], -t[3], t[4] - x0, y1 - t[5]);
        const auto state = MakeState(dpi, dpi, rotate, box);
        const TkwPDMatrix& ours = state->GetCTM();
        EXPECT_NEAR(ours.GetM11(), expected.GetM11(), 1e-3);
        EXPECT_NEAR(ours.GetM12(), expected.GetM12(), 1e-3);
        EXPECT_NEAR(ours.GetM21(), expected.GetM21(), 1e-3);
        EXPECT_NEAR(ours.GetM22(), expected.GetM22(), 1e-3);
        EXPECT_NEAR(ours.GetDx(), expected.GetDx(), 1e-2);
        EXPECT_NEAR(ours.GetDy(), expected.GetDy(), 1e-2);
        // The traced box is compared with the page height directly, so it is already scaled and
        // rotated like the device page.
        EXPECT_NEAR(state->GetPageHeight(), y1 - y0, 1e-2);
      }
    }
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace kw::test
