// The packages' icons are rendered from packaging/zorvan.svg, while the window draws its own in app_icon.cpp:
// a change to one drawing that is not made to the other shows here.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>

#include "app/app_icon.h"

namespace {

// The mean difference of two images' colour and alpha channels, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    for (int column = 0; column < x.width(); ++column) {
      const QRgb p = x.pixel(column, row);
      const QRgb q = y.pixel(column, row);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
             std::abs(qAlpha(p) - qAlpha(q));
    }
  }
  return sum / (4.0 * x.width() * x.height());
}

TEST(AppIcon, PackagedIconsShowTheWindowsDrawing) {
  for (const int size : {16, 32, 256}) {
    SCOPED_TRACE(size);
    const QString path = QStringLiteral(ZORVAN_ICON_DIR "/%1x%1/apps/zorvan.png").arg(size);
    const QImage packaged(path);
    ASSERT_FALSE(packaged.isNull()) << path.toStdString();
    ASSERT_EQ(packaged.size(), QSize(size, size));
    const QImage drawn = app::DrawAppIcon(size).toImage();
    // Two renderers smooth edges a little differently; a changed colour or a moved shape costs far more.
    EXPECT_LT(MeanDifference(packaged, drawn), 3.0);
    // The check itself: a plain tile of the icon's blue is far from the drawing.
    QImage plain(size, size, QImage::Format_ARGB32);
    plain.fill(QColor(0x2f, 0x7b, 0xd0));
    EXPECT_GT(MeanDifference(packaged, plain), 20.0);
  }
}

}  // namespace
