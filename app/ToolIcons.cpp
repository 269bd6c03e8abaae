#include "ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace kw {

namespace {

constexpr int kSize = 24;
const QColor kInk(0x2f, 0x4f, 0x7f);
const QColor kPaper(0xfa, 0xfa, 0xfa);

QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(kInk);
  paint(painter);
  painter.end();
  return QIcon(pixmap);
}

void Triangle(QPainter& p, double tipX, double baseX) {
  p.drawPolygon(QPolygonF({QPointF(tipX, 12), QPointF(baseX, 5), QPointF(baseX, 19)}));
}

void Magnifier(QPainter& p, bool plus) {
  p.setBrush(kPaper);
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(QPen(kInk, 2));
  p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
  if (plus) p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

void Sheet(QPainter& p, const QRectF& r) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawRect(r);
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kInk);
}

}  // namespace

QIcon ViewerToolIcon(int imageIndex) {
  switch (imageIndex) {
    case 0: return Draw([](QPainter& p) { p.drawLine(QPointF(5, 5), QPointF(5, 19)); Triangle(p, 7, 18); });
    case 1: return Draw([](QPainter& p) { Triangle(p, 6, 17); });
    case 2: return Draw([](QPainter& p) { Triangle(p, 18, 7); });
    case 3: return Draw([](QPainter& p) { p.drawLine(QPointF(19, 5), QPointF(19, 19)); Triangle(p, 17, 6); });
    case 4: return Draw([](QPainter& p) { Magnifier(p, false); });
    case 5: return Draw([](QPainter& p) { Magnifier(p, true); });
    case 6:
      return Draw([](QPainter& p) {
        Sheet(p, QRectF(3.5, 3.5, 17, 17));
        QFont font = p.font();
        font.setPixelSize(9);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(3.5, 3.5, 17, 17), Qt::AlignCenter, QStringLiteral("1:1"));
      });
    case 7:
      return Draw([](QPainter& p) {
        Sheet(p, QRectF(6.5, 2.5, 11, 19));
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        p.drawPolygon(QPolygonF({QPointF(12, 5), QPointF(9.5, 8.5), QPointF(14.5, 8.5)}));
        p.drawPolygon(QPolygonF({QPointF(12, 19), QPointF(9.5, 15.5), QPointF(14.5, 15.5)}));
      });
    case 8:
      return Draw([](QPainter& p) {
        Sheet(p, QRectF(2.5, 5.5, 19, 13));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        p.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(8.5, 9.5), QPointF(8.5, 14.5)}));
        p.drawPolygon(QPolygonF({QPointF(19, 12), QPointF(15.5, 9.5), QPointF(15.5, 14.5)}));
      });
    case 9:
      return Draw([](QPainter& p) {
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 160);
        arc.arcTo(QRectF(4, 4, 16, 16), 160, -250);
        p.drawPath(arc);
        p.setBrush(kInk);
        p.drawPolygon(QPolygonF({QPointF(20, 3), QPointF(20, 10), QPointF(13, 10)}));
      });
    default: return {};
  }
}

QIcon FileToolIcon(int imageIndex) {
  if (imageIndex != 0) return {};
  return Draw([](QPainter& p) {
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x1a), 1.5));
    p.setBrush(QColor(0xf2, 0xc9, 0x4c));
    p.drawPolygon(QPolygonF({QPointF(2.5, 5.5), QPointF(9, 5.5), QPointF(11, 8), QPointF(21.5, 8),
                             QPointF(21.5, 19.5), QPointF(2.5, 19.5)}));
    p.setBrush(QColor(0xf8, 0xdc, 0x7a));
    p.drawPolygon(QPolygonF({QPointF(5, 11), QPointF(22.5, 11), QPointF(20.5, 19.5), QPointF(2.5, 19.5)}));
  });
}

}  // namespace kw
