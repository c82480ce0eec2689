#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

QPixmap DrawAppIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Everything below is drawn on a 32 x 32 grid and scaled to the requested size.
  painter.scale(size / 32.0, size / 32.0);

  QLinearGradient tile(0, 0, 0, 32);
  tile.setColorAt(0, QColor(0x2f, 0x7b, 0xd0));
  tile.setColorAt(1, QColor(0x17, 0x44, 0x8a));
  painter.setPen(Qt::NoPen);
  painter.setBrush(tile);
  painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);

  // The page behind, then the front page with its folded corner.
  painter.setBrush(QColor(0xc9, 0xdc, 0xf2));
  painter.drawRect(QRectF(10, 4, 16, 20));
  QPainterPath page;
  page.moveTo(6, 8);
  page.lineTo(17, 8);
  page.lineTo(22, 13);
  page.lineTo(22, 28);
  page.lineTo(6, 28);
  page.closeSubpath();
  painter.setBrush(Qt::white);
  painter.drawPath(page);
  QPainterPath fold;
  fold.moveTo(17, 8);
  fold.lineTo(17, 13);
  fold.lineTo(22, 13);
  fold.closeSubpath();
  painter.setBrush(QColor(0xb0, 0xc4, 0xde));
  painter.drawPath(fold);

  // Lines of text on the front page.
  painter.setBrush(QColor(0x3a, 0x4a, 0x5e));
  for (int row = 0; row < 4; ++row) painter.drawRect(QRectF(9, 15 + row * 3, row == 3 ? 7 : 10, 1.6));

  // The orange mark: one operation applied to every page.
  painter.setBrush(QColor(0xf5, 0x8a, 0x1f));
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawEllipse(QPointF(24, 24), 6.5, 6.5);
  painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  QPainterPath arrow;
  arrow.moveTo(20.8, 24);
  arrow.lineTo(26.8, 24);
  arrow.moveTo(24.4, 21.4);
  arrow.lineTo(27, 24);
  arrow.lineTo(24.4, 26.6);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(arrow);
  return pixmap;
}

QIcon AppIcon() {
  QIcon icon;
  icon.addPixmap(DrawAppIcon(16));
  icon.addPixmap(DrawAppIcon(32));
  return icon;
}

}  // namespace app
