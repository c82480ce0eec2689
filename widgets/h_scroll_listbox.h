// THScrollListbox: a list of file names whose horizontal scroll range follows its widest entry.
//
// Each entry holds the exact bytes of a name (Qt::UserRole, a QByteArray) and shows them decoded as
// UTF-8; bytes that are not UTF-8 are shown as replacement characters but kept as they are.
// Invariant: FHorzExtent is the greatest entry width over the current entries (0 when there are none),
// where an entry's width is that of its shown text followed by one space, measured with the list's own
// font; the horizontal scroll bar shows exactly when FHorzExtent exceeds the viewport's width.
// The updates hook the model's insertions, removals and resets, so every way of changing the
// entries (AddItem, takeItem, deleting an item, clear) keeps the invariant.
#pragma once

#include <QByteArray>
#include <QListWidget>

namespace widgets {

class THScrollListbox : public QListWidget {
  Q_OBJECT

 public:
  // The role under which each entry keeps its exact bytes.
  static constexpr int kBytesRole = Qt::UserRole;
  // The height of every entry in pixels, unless the font needs more.
  static constexpr int kItemHeight = 12;

  // Creates an empty list with extent 0, extended selection and no type-ahead search.
  explicit THScrollListbox(QWidget* parent = nullptr);

  // Appends an entry holding these bytes; returns its index.
  int AddItem(const QByteArray& bytes);
  // Inserts an entry holding these bytes before the given index (at the end when out of range).
  void InsertItem(int index, const QByteArray& bytes);
  // Removes the entry at the given index; does nothing when there is none.
  void DeleteItem(int index);
  // Returns the exact bytes of the entry at the given index (empty when there is none).
  QByteArray ItemBytes(int index) const;
  // Returns the bytes of every entry, first to last.
  QList<QByteArray> AllBytes() const;

  // Returns the greatest entry width measured so far (the extent in force).
  int HorzExtent() const { return FHorzExtent; }
  // Returns the height of every entry: kItemHeight, or the font's line height where that is greater, so
  // that no line of the font is cut off (an underscore sits at the very bottom of it).
  int ItemHeight() const;
  // Returns the width of a text as an entry: the text followed by one space, in the list's font.
  int EntryWidth(const QString& text) const;
  // Takes width as the new extent when it is greater than the current one.
  void WidenExtent(int width);
  // Measures every entry anew and applies the greatest width, also when it is 0 or unchanged.
  void RecalcExtent();

  // Returns how entries are shown: the bytes decoded as UTF-8.
  static QString DisplayText(const QByteArray& bytes);

  // Does nothing: selecting an entry by typing its first letters is switched off.
  void keyboardSearch(const QString& search) override;

 protected:
  // Measures the inserted entries and widens the extent.
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  // Notes whether a widest entry is about to go, so that the extent is measured anew afterwards.
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  // Sets the extent to 0 after the list was cleared.
  void reset() override;
  // Measures every entry with the new font after a font change.
  void changeEvent(QEvent* event) override;
  // Applies the extent after Qt has laid out the entries (resizes, vertical bar changes).
  void updateGeometries() override;

 private:
  // Runs after rows were removed: measures anew when a widest entry went.
  void AfterRowsRemoved();
  // Gives the horizontal scroll bar the range that FHorzExtent asks for.
  void ApplyExtent();

  // The greatest entry width measured so far, in pixels; 0 at creation.
  int FHorzExtent = 0;
  // Set when a removal took a widest entry and the extent must be measured anew.
  bool recalc_after_removal_ = false;
};

}  // namespace widgets
