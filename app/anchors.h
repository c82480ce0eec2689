// Anchors: keeps child widgets at fixed distances from chosen edges of their parent while it is resized.
//
// Each widget is registered with its design rectangle and the parent's design size. On every resize of the
// parent a widget anchored left and right stretches with the parent's width, one anchored right only moves
// with the right edge, one anchored left only (or neither) keeps its left position; the same holds for top
// and bottom. The rectangles are computed from the design values, never from the previous size, so no
// rounding accumulates.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace app {

// The edges of its parent that a widget keeps its distance from.
enum Anchor : unsigned {
  kAnchorLeft = 1,    // the left edge
  kAnchorTop = 2,     // the top edge
  kAnchorRight = 4,   // the right edge
  kAnchorBottom = 8,  // the bottom edge
  kAnchorDefault = kAnchorLeft | kAnchorTop,
};

class Anchors : public QObject {
 public:
  // Watches parent's resizes; design_size is the parent's size for which the design rectangles hold.
  Anchors(QWidget* parent, QSize design_size);

  // Places widget at its design rectangle (relative to the current parent size) and keeps it anchored.
  void Add(QWidget* widget, QRect design, unsigned anchors);
  // Places every registered widget for the parent's current size.
  void Apply();

 protected:
  // Runs Apply after every resize of the parent.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One anchored widget.
  struct Item {
    QPointer<QWidget> widget;  // the widget; null once destroyed
    QRect design;              // its rectangle at the design size
    unsigned anchors;          // a combination of Anchor values
  };

  // Returns the rectangle of item for a parent of the given size.
  QRect Place(const Item& item, QSize size) const;

  // The watched parent.
  QWidget* parent_;
  // The parent's size for which the design rectangles hold.
  QSize design_size_;
  // The registered widgets.
  std::vector<Item> items_;
};

}  // namespace app
