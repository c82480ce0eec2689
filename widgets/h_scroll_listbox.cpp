#include "widgets/h_scroll_listbox.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace widgets {

namespace {

// Draws an entry's text from the left edge of its row, with no margin, so that an entry is exactly as
// wide as the list measures it and the widest one, scrolled fully into view, ends with one space.
class EntryDelegate : public QStyledItemDelegate {
 public:
  explicit EntryDelegate(THScrollListbox* list) : QStyledItemDelegate(list), list_(list) {}

  // Returns the entry's measured width and the list's row height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    (void)option;
    return QSize(list_->EntryWidth(index.data(Qt::DisplayRole).toString()), list_->ItemHeight());
  }

  // Paints the row's background and selection with the style, then the text itself.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const bool enabled = opt.state & QStyle::State_Enabled;
    const QPalette::ColorGroup group =
        !enabled ? QPalette::Disabled
                 : ((opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive);
    const QPalette::ColorRole role =
        (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setPen(opt.palette.color(group, role));
    painter->setFont(opt.font);
    painter->drawText(opt.rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    painter->restore();

    if (opt.state & QStyle::State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(opt);
      focus.rect = opt.rect;
      focus.backgroundColor = opt.palette.color(
          group, (opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
      style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
  }

 private:
  // The list whose font measures the entries.
  THScrollListbox* list_;
};

}  // namespace

THScrollListbox::THScrollListbox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUniformItemSizes(false);
  setItemDelegate(new EntryDelegate(this));
  connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { AfterRowsRemoved(); });
}

int THScrollListbox::AddItem(const QByteArray& bytes) {
  InsertItem(count(), bytes);
  return count() - 1;
}

void THScrollListbox::InsertItem(int index, const QByteArray& bytes) {
  auto* item = new QListWidgetItem(DisplayText(bytes));
  item->setData(kBytesRole, bytes);
  if (index < 0 || index > count()) index = count();
  insertItem(index, item);
}

void THScrollListbox::DeleteItem(int index) {
  if (index < 0 || index >= count()) return;
  delete takeItem(index);
}

QByteArray THScrollListbox::ItemBytes(int index) const {
  const QListWidgetItem* it = item(index);
  if (it == nullptr) return {};
  const QVariant bytes = it->data(kBytesRole);
  // Entries added as plain text by Qt's own operations carry no bytes; their text is the name.
  return bytes.isValid() ? bytes.toByteArray() : it->text().toUtf8();
}

QList<QByteArray> THScrollListbox::AllBytes() const {
  QList<QByteArray> result;
  result.reserve(count());
  for (int i = 0; i < count(); ++i) result.append(ItemBytes(i));
  return result;
}

int THScrollListbox::ItemHeight() const { return std::max(kItemHeight, QFontMetrics(font()).height()); }

int THScrollListbox::EntryWidth(const QString& text) const {
  return QFontMetrics(font()).horizontalAdvance(text + QLatin1Char(' '));
}

void THScrollListbox::WidenExtent(int width) {
  if (width <= FHorzExtent) return;
  FHorzExtent = width;
  ApplyExtent();
}

void THScrollListbox::RecalcExtent() {
  FHorzExtent = 0;
  for (int i = 0; i < count(); ++i) FHorzExtent = std::max(FHorzExtent, EntryWidth(item(i)->text()));
  ApplyExtent();
}

QString THScrollListbox::DisplayText(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

void THScrollListbox::keyboardSearch(const QString& search) { (void)search; }

void THScrollListbox::rowsInserted(const QModelIndex& parent, int start, int end) {
  QListWidget::rowsInserted(parent, start, end);
  if (parent.isValid()) return;
  for (int row = start; row <= end; ++row) {
    if (const QListWidgetItem* it = item(row)) WidenExtent(EntryWidth(it->text()));
  }
}

void THScrollListbox::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  // Read the leaving entries before they go: only a widest one can make the extent shrink.
  if (!parent.isValid()) {
    for (int row = start; row <= end && !recalc_after_removal_; ++row) {
      const QListWidgetItem* it = item(row);
      if (it != nullptr && EntryWidth(it->text()) == FHorzExtent) recalc_after_removal_ = true;
    }
  }
  QListWidget::rowsAboutToBeRemoved(parent, start, end);
}

void THScrollListbox::AfterRowsRemoved() {
  if (!recalc_after_removal_) return;
  recalc_after_removal_ = false;
  RecalcExtent();
}

void THScrollListbox::reset() {
  QListWidget::reset();
  recalc_after_removal_ = false;
  FHorzExtent = 0;
  ApplyExtent();
}

void THScrollListbox::changeEvent(QEvent* event) {
  QListWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // The rows' widths depend on the font; let Qt lay them out again as well.
    scheduleDelayedItemsLayout();
    FHorzExtent = 0;
    RecalcExtent();
  }
}

void THScrollListbox::updateGeometries() {
  QListWidget::updateGeometries();
  ApplyExtent();
}

void THScrollListbox::ApplyExtent() {
  QScrollBar* bar = horizontalScrollBar();
  const int page = viewport()->width();
  bar->setPageStep(page);
  bar->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
  bar->setRange(0, std::max(0, FHorzExtent - page));
}

}  // namespace widgets
