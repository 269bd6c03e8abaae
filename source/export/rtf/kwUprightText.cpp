#include "kwUprightText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace kw {

namespace {

bool IsGlyphBox(const TkWRectF* box) noexcept {
  return box != nullptr && std::isfinite(box->GetX()) && std::isfinite(box->GetY()) && box->GetWidth() > 0 &&
         box->GetHeight() > 0 && std::isfinite(box->GetWidth()) && std::isfinite(box->GetHeight());
}

// The direction b follows a in as the next glyph of a line (0 right, 1 down, 2 left, 3 up); -1 when it does
// not.
int StepDirection(const TkWRectF& a, const TkWRectF& b) noexcept {
  const double dx = (b.GetX() + b.GetWidth() / 2) - (a.GetX() + a.GetWidth() / 2);
  const double dy = (b.GetY() + b.GetHeight() / 2) - (a.GetY() + a.GetHeight() / 2);
  if (dx == 0 && dy == 0) return -1;
  const bool across = std::abs(dx) >= std::abs(dy);
  const double along = across ? std::abs(dx) : std::abs(dy);
  const double offset = across ? std::abs(dy) : std::abs(dx);
  const double alongA = across ? a.GetWidth() : a.GetHeight();
  const double alongB = across ? b.GetWidth() : b.GetHeight();
  const double sizeA = across ? a.GetHeight() : a.GetWidth();
  const double sizeB = across ? b.GetHeight() : b.GetWidth();
  if (offset > 0.2 * std::min(sizeA, sizeB)) return -1;
  if (along - (alongA + alongB) / 2 > std::max(sizeA, sizeB)) return -1;
  // Letters set upright one below the other are taller than wide; glyphs turned with their line are not.
  if (!across && (alongA > sizeA || alongB > sizeB)) return -1;
  if (across) return dx > 0 ? 0 : 2;
  return dy > 0 ? 1 : 3;
}

struct TTurn {
  int Turns;
  double Width;
  double Height;

  void Point(double x, double y, double& tx, double& ty) const noexcept {
    switch (Turns) {
      case 1: tx = y, ty = Width - x; break;
      case 2: tx = Width - x, ty = Height - y; break;
      case 3: tx = Height - y, ty = x; break;
      default: tx = x, ty = y; break;
    }
  }

  void Box(TkWRectF& box) const noexcept {
    const double x = box.GetX();
    const double y = box.GetY();
    const double w = box.GetWidth();
    const double h = box.GetHeight();
    switch (Turns) {
      case 1: box = TkWRectF(y, Width - (x + w), h, w); break;
      case 2: box = TkWRectF(Width - (x + w), Height - (y + h), w, h); break;
      case 3: box = TkWRectF(Height - (y + h), x, h, w); break;
      default: break;
    }
  }
};

}  // namespace

int TextQuarterTurns(const TkwDocItemList& items) {
  std::array<std::int64_t, 4> votes{};
  for (const TkwDocItem* item : items) {
    const auto* element = dynamic_cast<const TkwTextElement*>(item);
    if (element == nullptr) continue;
    const TkWRectF* previous = nullptr;
    for (const TkWRectF* box : element->GetCharBoundingRect()) {
      if (!IsGlyphBox(box)) continue;
      if (previous != nullptr)
        if (const int direction = StepDirection(*previous, *box); direction >= 0) ++votes[direction];
      previous = box;
    }
  }
  int best = 0;
  for (int direction = 1; direction < 4; ++direction)
    if (votes[direction] > votes[best]) best = direction;
  return best;
}

void TurnText(TkwDocItemList& items, int turns, double& width, double& height) {
  const TTurn turn{((turns % 4) + 4) % 4, width, height};
  if (turn.Turns == 0) return;
  for (TkwDocItem* item : items) {
    auto* element = dynamic_cast<TkwTextElement*>(item);
    if (element == nullptr) continue;
    const TkWRectFList& characters = element->GetCharBoundingRect();
    for (TkWRectF* box : characters)
      if (box != nullptr) turn.Box(*box);
    TkWRectF* box = element->GetBoundingRect();
    if (box == nullptr) continue;
    double x = 0;
    double y = 0;
    turn.Point(box->GetX(), box->GetY(), x, y);
    double w = box->GetWidth();
    double h = box->GetHeight();
    if (turn.Turns % 2 != 0) std::swap(w, h);
    const TkWRectF* last = nullptr;
    double tallest = 0;
    for (const TkWRectF* character : characters) {
      if (character == nullptr) continue;
      last = character;
      tallest = std::max(tallest, character->GetHeight());
    }
    if (last != nullptr) {
      w = last->GetRight() - x;
      h = tallest;
    }
    *box = TkWRectF(x, y, w, h);
  }
  if (turn.Turns % 2 != 0) std::swap(width, height);
}

}  // namespace kw
