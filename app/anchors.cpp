/*
 * Places each registered widget by applying the parent's difference from its design size to the
 * widget's design rectangle. Registration places a widget at once; later resize events of the
 * parent place them all again through the same calculation.
 */
#include "app/anchors.h"

#include <QEvent>

namespace app {

Anchors::Anchors(QWidget* parent, QSize design_size)
    : QObject(parent), parent_(parent), design_size_(design_size) {
  parent_->installEventFilter(this);
}

void Anchors::Add(QWidget* widget, QRect design, unsigned anchors) {
  items_.push_back({widget, design, anchors});
  widget->setGeometry(Place(items_.back(), parent_->size()));
}

void Anchors::Apply() {
  const QSize size = parent_->size();
  for (const Item& item : items_) {
    // Entries of destroyed widgets stay in the list, so they are skipped here.
    if (item.widget) item.widget->setGeometry(Place(item, size));
  }
}

bool Anchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent_ && event->type() == QEvent::Resize) Apply();
  // The base returns false, so the parent still receives its own resize event.
  return QObject::eventFilter(watched, event);
}

QRect Anchors::Place(const Item& item, QSize size) const {
  // Negative when the parent is smaller than its design size, which shrinks or moves back.
  const int dx = size.width() - design_size_.width();
  const int dy = size.height() - design_size_.height();
  QRect rect = item.design;
  // Anchored on both sides: stretch; on the far side only: move; otherwise stay.
  if ((item.anchors & kAnchorRight) != 0) {
    if ((item.anchors & kAnchorLeft) != 0) {
      rect.setWidth(rect.width() + dx);
    } else {
      // moveLeft keeps the width: with dx 100, a left of 354 becomes 454.
      rect.moveLeft(rect.left() + dx);
    }
  }
  if ((item.anchors & kAnchorBottom) != 0) {
    if ((item.anchors & kAnchorTop) != 0) {
      rect.setHeight(rect.height() + dy);
    } else {
      rect.moveTop(rect.top() + dy);
    }
  }
  return rect;
}

}  // namespace app
