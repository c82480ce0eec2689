/*
 * Moves and resizes of the edit box lead to one placement routine, which computes the label's
 * geometry in the coordinates of the parent they share.
 */
#include "widgets/labeled_edit.h"

#include <QEvent>

namespace widgets {

LabeledEdit::LabeledEdit(const QString& caption, LabelPosition position, QWidget* parent)
    : QLineEdit(parent), label_(new QLabel(caption, parent)), position_(position) {
  label_->setBuddy(this);
  label_->installEventFilter(this);
  PlaceLabel();
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  PlaceLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceLabel();
}

void LabeledEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) label_->setEnabled(isEnabled());
}

bool LabeledEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && event->type() == QEvent::FontChange) PlaceLabel();
  // Passing the base result on, rather than true, lets the label still receive its event.
  return QLineEdit::eventFilter(watched, event);
}

void LabeledEdit::PlaceLabel() {
  const int width = label_->sizeHint().width();
  // An edit at (100, 20) sized 80x22 gives top 20 + (22 - 12) / 2 = 25.
  const int top = y() + (height() - kLabelHeight) / 2;
  // The local width hides the member function, hence this->width().
  const int left =
      position_ == LabelPosition::kLeft ? x() - kLabelSpacing - width : x() + this->width() + kLabelSpacing;
  label_->setGeometry(left, top, width, kLabelHeight);
}

}  // namespace widgets
