// LabeledEdit: a single-line edit box with its own caption label beside it.
//
// The label is a sibling in the edit's parent, sized to its text, 12 pixels high, 3 pixels from the edit
// box and centred on it vertically; it follows every move and resize of the edit box, so anchoring the
// edit box anchors its label too.
#pragma once

#include <QLabel>
#include <QLineEdit>

namespace widgets {

class LabeledEdit : public QLineEdit {
  Q_OBJECT

 public:
  // On which side of the edit box the label stands.
  enum class LabelPosition {
    kLeft,   // the label ends 3 pixels left of the edit box
    kRight,  // the label begins 3 pixels right of the edit box
  };

  // The gap between label and edit box in pixels.
  static constexpr int kLabelSpacing = 3;
  // The label's height in pixels.
  static constexpr int kLabelHeight = 12;

  // Creates the edit box and its label (with the given caption) in parent.
  LabeledEdit(const QString& caption, LabelPosition position, QWidget* parent);

  // Returns the caption label.
  QLabel* EditLabel() const { return label_; }

 protected:
  // Moves the label along with the edit box.
  void moveEvent(QMoveEvent* event) override;
  // Moves the label when the edit box changes its size.
  void resizeEvent(QResizeEvent* event) override;
  // Keeps the label's enabled state in step with the edit box.
  void changeEvent(QEvent* event) override;
  // Places the label anew when its font changes (its width follows the font).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Sizes the label to its text and places it beside the edit box.
  void PlaceLabel();

  // The caption label; a child of the same parent, so it lives as long as the window.
  QLabel* label_;
  // The side on which the label stands.
  LabelPosition position_;
};

}  // namespace widgets
