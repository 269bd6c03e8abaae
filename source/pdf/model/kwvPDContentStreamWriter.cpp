// The writer half of TkwPDContentStream: appends operator lines to a new page stream.
#include "kwvPDContentStream.h"

#include <array>
#include <cmath>

#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

// Dash arrays by pen style; the styles without an entry set no dash.
constexpr std::array<std::string_view, 9> kDashes = {"[]0", "[16 8]0", "[3 4]0", "[8 4 2 4]0", "[8 4 2 4 2 8]0",
                                                     "", "", "", ""};

// A value that is no finite number would put text such as "NAN" into the stream.
AnsiString Number(double value) { return PDFFloatToStr(std::isfinite(value) ? value : 0.0); }

}  // namespace

// Appends at the end of the data, wherever an earlier run of the stream left the position.
void TkwPDContentStream::WriteText(std::string_view text) {
  if (!FIsWritable) return;
  auto* stream = dynamic_cast<TkwPDStream*>(GetBaseObject());
  if (stream == nullptr || stream->GetStream() == nullptr) return;
  stream->SetPosition(0, SeekOrigin::End);
  stream->Write(text);
}

// The page box is the crop box, else the media box; a page without either is written unshifted. True when
// the point was turned for a page rotated by 90.
bool TkwPDContentStream::PagePoint(double& x, double& y) const {
  auto* page = dynamic_cast<TkwPDPage*>(GetParentElement());
  if (page == nullptr) return false;
  const TkwPDRect* box = page->GetCropbox();
  if (box == nullptr) box = page->GetMediabox();
  if (box == nullptr) return false;
  x += box->GetLeft();
  y += box->GetTop();
  int rotate = page->GetRotate() % 360;
  if (rotate < 0) rotate += 360;
  if (rotate != 90) return false;
  const double turnedX = box->GetRight() - y;
  y = x;
  x = turnedX;
  return true;
}

void TkwPDContentStream::WritePoints(std::initializer_list<double> coordinates, std::string_view op) {
  AnsiString line;
  const double* values = coordinates.begin();
  for (std::size_t i = 0; i + 1 < coordinates.size(); i += 2) {
    double x = values[i];
    double y = values[i + 1];
    PagePoint(x, y);
    line += Number(x) + ' ' + Number(y) + ' ';
  }
  line += op;
  line += "\r\n";
  WriteText(line);
}

void TkwPDContentStream::MoveTo(double x, double y) { WritePoints({x, y}, "m"); }
void TkwPDContentStream::LineTo(double x, double y) { WritePoints({x, y}, "l"); }

void TkwPDContentStream::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  WritePoints({x1, y1, x2, y2, x3, y3}, "c");
}

// On a page turned by 90 the rectangle's sides turn with its origin: its width along the page's x axis
// is the height asked for, and the other way round.
void TkwPDContentStream::Rectangle(double x1, double y1, double x2, double y2) {
  double left = x1;
  double bottom = y2;
  double width = x2 - x1;
  double height = y1 - y2;
  if (!PagePoint(left, bottom)) {
    WriteText(Number(left) + ' ' + Number(bottom) + ' ' + Number(width) + ' ' + Number(height) + " re\r\n");
    return;
  }
  left = x1;
  bottom = y1;
  PagePoint(left, bottom);
  WriteText(Number(left) + ' ' + Number(bottom) + ' ' + Number(height) + ' ' + Number(width) + " re\r\n");
}

void TkwPDContentStream::ClosePath() { WriteText("h\r\n"); }
void TkwPDContentStream::FillPath() { WriteText(FEvenOddFillMode ? "f*\r\n" : "f\r\n"); }
void TkwPDContentStream::StrokePath() { WriteText("S\r\n"); }
void TkwPDContentStream::FillAndStrokePath() { WriteText(FEvenOddFillMode ? "B*\r\n" : "B\r\n"); }
void TkwPDContentStream::CloseAndStrokePath() { WriteText("s\r\n"); }
void TkwPDContentStream::CloseFillAndStrokePath() { WriteText(FEvenOddFillMode ? "b*\r\n" : "b\r\n"); }
void TkwPDContentStream::EndPath() { WriteText("n\r\n"); }
void TkwPDContentStream::Save() { WriteText("q\r\n"); }
void TkwPDContentStream::Restore() { WriteText("Q\r\n"); }

void TkwPDContentStream::SetBrushColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  WriteText(FormatRGBColor(r, g, b) + " rg\r\n");
}

void TkwPDContentStream::SetPenColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  WriteText(FormatRGBColor(r, g, b) + " RG\r\n");
}

void TkwPDContentStream::SetPenWidth(double value) { WriteText(Number(value) + " w\r\n"); }

void TkwPDContentStream::SetTextRenderMode(TTextRenderMode value) {
  WriteText(PDFIntToStr(static_cast<int>(value)) + " Tr\r\n");
}

void TkwPDContentStream::SetDashPattern() {
  AnsiString text;
  if (const std::string_view dash = kDashes[static_cast<std::size_t>(FPenStyle)]; !dash.empty()) {
    text += dash;
    text += " d ";
  }
  switch (FPenJoinStyle) {
    case TkwPenJoinStyle::pjsBevel: text += "2 j "; break;
    case TkwPenJoinStyle::pjsMiter: text += "0 j "; break;
    case TkwPenJoinStyle::pjsRound: text += "1 j "; break;
    case TkwPenJoinStyle::pjsNone: break;
  }
  switch (FPenCapStyle) {
    case TkwPenCapStyle::pcsRound: text += "1 J "; break;
    case TkwPenCapStyle::pcsSquare: text += "2 J "; break;
    case TkwPenCapStyle::pcsFlat: text += "0 J "; break;
    case TkwPenCapStyle::pcsNone: break;
  }
  if (!text.empty()) WriteText(text);
}

AnsiString TkwPDContentStream::GetPattern(TkwBrushStyle brushStyle) {
  switch (brushStyle) {
    case TkwBrushStyle::bsHorizontal: return "PH";
    case TkwBrushStyle::bsVertical: return "PV";
    case TkwBrushStyle::bsFDiagonal: return "PFD";
    case TkwBrushStyle::bsBDiagonal: return "PBD";
    case TkwBrushStyle::bsCross: return "PC";
    case TkwBrushStyle::bsDiagCross: return "PDC";
    case TkwBrushStyle::bsSolid:
    case TkwBrushStyle::bsClear: break;
  }
  return {};
}

}  // namespace kw
