#include "kwWordDOMGraphics.h"

#include "ItemCast.h"
#include "Numbers.h"

namespace kw {
namespace {

// Takes pen and brush off the canvas when drawing ends, however it ends.
struct TCanvasAttributesGuard {
  TkwBaseCanvas& Canvas;
  ~TCanvasAttributesGuard() {
    Canvas.SetPen(nullptr);
    Canvas.SetBrush(nullptr);
  }
};

}  // namespace

// TkwVGraphics

TkwVGraphics::TkwVGraphics() : Fpen(std::make_unique<TkwPen>()), FBrush(std::make_unique<TkwBrush>()) {
  Fpen->Color = MakeRGBColor(0, 0, 0);
  FBrush->Color = MakeRGBColor(255, 255, 255);
}

TkwVGraphics::~TkwVGraphics() = default;

void TkwVGraphics::SetPen(std::unique_ptr<TkwPen> value) noexcept {
  if (!value) return;
  Fpen = std::move(value);
  FIsStroke = true;
}

void TkwVGraphics::SetBrush(std::unique_ptr<TkwBrush> value) noexcept {
  if (!value) return;
  FBrush = std::move(value);
  FIsFill = true;
}

void TkwVGraphics::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwVGraphics>(source);
  auto& to = CastItem<TkwVGraphics>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  to.Fpen = CopyAttribute(*from.Fpen);
  to.FBrush = CopyAttribute(*from.FBrush);
  to.FIsFill = from.FIsFill;
  to.FIsStroke = from.FIsStroke;
}

std::unique_ptr<TkwDocItem> TkwVGraphics::Clone() const {
  return CloneItem(*this);
}

// TkwLine

TkwLine::TkwLine(int startX, int startY, int endX, int endY) noexcept
    : FStartX(startX), FstartY(startY), FEndX(endX), FendY(endY) {}

TkwLine::TkwLine(const TkwPoint& startP, const TkwPoint& endP) noexcept
    : FStartX(RoundInt(static_cast<double>(startP.GetX()))),
      FstartY(RoundInt(static_cast<double>(startP.GetY()))),
      FEndX(RoundInt(static_cast<double>(endP.GetX()))),
      FendY(RoundInt(static_cast<double>(endP.GetY()))) {}

void TkwLine::ShiftByOffset(int xOffset, int yOffset) noexcept {
  FStartX += xOffset;
  FEndX += xOffset;
  FstartY += yOffset;
  FendY += yOffset;
  TkwDocItem::ShiftByOffset(xOffset, yOffset);
}

void TkwLine::Draw(TkwBaseCanvas& canvas) {
  TkwPen pen;
  pen.Assign(&GetPen());
  pen.Width = GetWidth();
  TkwBrush brush;
  brush.Assign(&GetBrush());
  const TCanvasAttributesGuard guard{canvas};
  canvas.SetPen(&pen);
  canvas.SetBrush(&brush);
  canvas.DrawLine({FStartX, FstartY}, {FEndX, FendY});
}

void TkwLine::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwLine>(source);
  auto& to = CastItem<TkwLine>(dest);
  if (&from == &to) return;
  TkwVGraphics::Assign(source, dest);
  to.FStartX = from.FStartX;
  to.FstartY = from.FstartY;
  to.FEndX = from.FEndX;
  to.FendY = from.FendY;
}

std::unique_ptr<TkwDocItem> TkwLine::Clone() const {
  return CloneItem(*this);
}

}  // namespace kw
