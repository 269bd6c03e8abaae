#include "GraphicsTarget.h"

namespace kw {

void GraphicsTarget::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  Path placed = outline;
  placed.Transform(place);
  FillPath(brush, placed);
}

void GraphicsTarget::MultiplyTransform(const Matrix& m, MatrixOrder order) {
  Matrix t = GetTransform();
  t.Multiply(m, order);
  SetTransform(t);
}

void GraphicsTarget::TranslateTransform(double dx, double dy, MatrixOrder order) {
  Matrix t = GetTransform();
  t.Translate(dx, dy, order);
  SetTransform(t);
}

void GraphicsTarget::ScaleTransform(double sx, double sy, MatrixOrder order) {
  Matrix t = GetTransform();
  t.Scale(sx, sy, order);
  SetTransform(t);
}

void GraphicsTarget::RotateTransform(double angle, MatrixOrder order) {
  Matrix t = GetTransform();
  t.Rotate(angle, order);
  SetTransform(t);
}

void GraphicsTarget::SetClip(const TRectF& rect, CombineMode mode) {
  Path path;
  path.AddRectangle(rect);
  SetClip(path, mode);
}

void GraphicsTarget::FillRectangle(const Brush& brush, const TRectF& rect) {
  Path path;
  path.AddRectangle(rect);
  FillPath(brush, path);
}

void GraphicsTarget::DrawRectangle(const Pen& pen, const TRectF& rect) {
  Path path;
  path.AddRectangle(rect);
  DrawPath(pen, path);
}

void GraphicsTarget::DrawImage(const Bitmap& image, const TRectF& dest, const TRectF& src, double alpha) {
  const TPointF corners[3] = {{dest.Left, dest.Top}, {dest.Right, dest.Top}, {dest.Left, dest.Bottom}};
  DrawImage(image, corners, src, alpha);
}

}  // namespace kw
