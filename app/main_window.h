// TfrmMain: the program's one window, with the file list, its three buttons, the extension filter for
// drops and one page per batch operation plus an about page.
//
// Every control carries its own name as objectName, so tests find them. The file list lstFile is the only
// store of the list: handlers read its entries (exact bytes) and write them back. Every message box goes
// through ShowMessage, whose presentation can be replaced (SetMessageSeam) so that tests see and answer
// the boxes. Click handlers run through RunHandler: EAbort ends one silently, any other exception reaches
// the general error report.
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QWidget>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/file_list.h"
#include "batch/operations.h"
#include "regex/regex.h"
#include "widgets/h_scroll_listbox.h"
#include "widgets/labeled_edit.h"

namespace app {

// The silent abort: ends a click handler after its message has been shown, without any report.
class EAbort : public std::runtime_error {
 public:
  // Makes the abort; its text is never shown.
  EAbort() : std::runtime_error("Operation aborted") {}
};

// Which buttons a message box offers.
enum class MessageButtons {
  kOk,        // OK only
  kOkCancel,  // OK and Cancel, Cancel being the default so that Enter does not go ahead
};

// Which icon a message box shows.
enum class MessageIcon {
  kNone,  // no icon
  kStop,  // the stop sign of the general error report
};

// How a message box was closed.
enum class MessageAnswer {
  kOk,      // with OK
  kCancel,  // with Cancel or the close box
};

// Shows one message box and returns the answer; text may hold CR LF line breaks.
using MessageSeam =
    std::function<MessageAnswer(const QString& text, const QString& caption, MessageButtons, MessageIcon)>;

class TfrmMain : public QWidget {
  Q_OBJECT

 public:
  // The client size at start, which is also the smallest one.
  static constexpr QSize kDesignSize{406, 240};

  // Creates the window and every control (FormCreate); args are the command-line paths, which the first
  // showing adds to the list.
  explicit TfrmMain(std::vector<std::string> args = {}, QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Replaces how message boxes are presented; an empty seam restores real message boxes.
  void SetMessageSeam(MessageSeam seam);
  // Shows one message box through the seam and returns the answer.
  MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageButtons buttons,
                            MessageIcon icon);
  // The general error report: the exception's message (with "." appended when its last character sorts
  // after "."), the application title, a stop icon and OK.
  void ShowException(const std::exception& error);
  // Returns the text that the general error report shows for message.
  static QString ErrorReportText(const std::string& message);
  // Runs a handler: EAbort ends it silently, any other exception goes to the general error report.
  void RunHandler(const std::function<void()>& handler);

  // The entries of lstFile, exact bytes, first to last.
  batch::FileList FileListEntries() const;
  // Replaces the entries of lstFile.
  void SetFileListEntries(const batch::FileList& entries);

  // Adds dropped files and folders, filtered by the extension box.
  void WMDropFiles(const std::vector<std::string>& names);
  // Adds files picked in the open-file dialog, which opens in the folder of the last file added to the
  // list (by any way) or, before the first one or when that folder is gone, in the home folder.
  void btnReferClick();
  // Adds the command-line paths; runs once, at the first showing.
  void FormShow();
  // Removes the selected entries when key is the Delete key.
  void lstFileKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // Toggles always-on-top and the caption of btnTop.
  void btnTopClick();
  // Closes the window, which ends the program.
  void btnEndClick();
  // Turns the link red.
  void Label3MouseEnter();
  // Turns the link blue.
  void Label3MouseLeave();
  // Opens the home page with the desktop's URL handler.
  void Label3Click();

  // The input check of an operation kind (batch::OperationKind): on a failed condition shows its message,
  // moves the focus to the named control and throws EAbort.
  void ValidateInput(int kind);
  // Text replacement over the list.
  void btnReplaceClick();
  // Numbered renaming and extension change over the list.
  void btnChangeClick();
  // Time stamps over the list.
  void btnTimeClick();
  // Overwrite-and-delete over the list, after a confirmation.
  void btnDeleteClick();

 protected:
  // Runs FormShow at the first showing only (btnTopClick shows the window again).
  void showEvent(QShowEvent* event) override;
  // Accepts drags that carry local files or folders.
  void dragEnterEvent(QDragEnterEvent* event) override;
  // Accepts the drag while it moves over the window.
  void dragMoveEvent(QDragMoveEvent* event) override;
  // Hands dropped local paths to WMDropFiles.
  void dropEvent(QDropEvent* event) override;
  // Routes the link label's mouse events and the list's key presses to their handlers.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // FormCreate: builds the layout, sets the dialog's folder and the pickers' moment.
  void FormCreate();
  // Builds the controls directly on the window.
  void CreateWindowControls();
  // Builds the pages of PageControl1.
  void CreatePages();
  // Sets the keyboard focus order.
  void SetTabOrder();
  // Appends the entries of list from index `from` on to lstFile.
  void AppendEntries(const batch::FileList& list, std::size_t from);
  // Appends the entries that a drop, the dialog or the command line added (from index `from` on) and
  // remembers the folder of the last one for the open-file dialog.
  void AppendAdded(const batch::FileList& list, std::size_t from);
  // Returns the folder in which the open-file dialog opens.
  QString DialogFolder() const;
  // Runs work on the entries of lstFile and puts the entries back, also when work throws.
  void WithFileList(const std::function<void(batch::FileList&)>& work);
  // Returns the inputs of text replacement as typed (texts still UTF-8).
  batch::ReplaceOptions ReplaceInputs() const;
  // Returns the inputs of renaming as typed.
  batch::RenameOptions RenameInputs() const;
  // Returns the inputs of time stamps: a moment for each ticked row.
  batch::TimeOptions TimeInputs() const;
  // Returns the control that gets the focus after a failed input check.
  QWidget* FocusTarget(batch::ValidationFailure failure) const;
  // Shows the closing summary of a run.
  void ShowSummary(const std::string& summary);

  // The regular-expression component of text replacement: CR LF line ends, no dictionaries.
  regex::TAWKStr AWKStr;

  // How message boxes are presented.
  MessageSeam message_seam_;
  // The command-line paths for FormShow.
  std::vector<std::string> args_;
  // Whether FormShow has run.
  bool shown_once_ = false;
  // The folder of the last file added to the list, exact bytes; empty until a file is added.
  std::string last_added_folder_;

 private:
  // The controls, named as their objectName; owned by the window through Qt's parents.
  widgets::THScrollListbox* lstFile = nullptr;
  QPushButton* btnRefer = nullptr;
  QPushButton* btnTop = nullptr;
  QPushButton* btnEnd = nullptr;
  QLabel* Label5 = nullptr;
  QLineEdit* edtExt = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QFileDialog* OpenDialog1 = nullptr;

  QWidget* TabSheet1 = nullptr;
  widgets::LabeledEdit* lbledtBefore = nullptr;
  widgets::LabeledEdit* lbledtAfter = nullptr;
  QCheckBox* chkBackup = nullptr;
  widgets::LabeledEdit* lbledtBackup = nullptr;
  QPushButton* btnReplace = nullptr;
  QCheckBox* chkRegExp = nullptr;

  QWidget* TabSheet2 = nullptr;
  QCheckBox* chkFilename = nullptr;
  widgets::LabeledEdit* lbledtFilename = nullptr;
  QCheckBox* chkExtension = nullptr;
  widgets::LabeledEdit* lbledtExtension = nullptr;
  QPushButton* btnChange = nullptr;

  QWidget* TabSheet3 = nullptr;
  QCheckBox* chkCreatetime = nullptr;
  QDateEdit* DTCreateDate = nullptr;
  QTimeEdit* DTCreateTime = nullptr;
  QCheckBox* chkModifytime = nullptr;
  QDateEdit* DTModifyDate = nullptr;
  QTimeEdit* DTModifyTime = nullptr;
  QCheckBox* chkAccesstime = nullptr;
  QDateEdit* DTAccessDate = nullptr;
  QTimeEdit* DTAccessTime = nullptr;
  QPushButton* btnTime = nullptr;

  QWidget* TabSheet5 = nullptr;
  QPushButton* btnDelete = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;

  QWidget* TabSheet4 = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label3 = nullptr;
};

}  // namespace app
