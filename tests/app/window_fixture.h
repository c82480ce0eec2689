// A shown main window whose message boxes are recorded and answered by the test, helpers to find its
// controls by name and to put files into its list, and a way to act inside a dialog's modal loop.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_window.h"

// Prints a QString in test failures as its UTF-8 text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace apptest {

// One message box as the window asked for it.
struct Shown {
  QString text;                 // the message, CR LF line breaks as given
  QString caption;              // the box's caption
  app::MessageButtons buttons;  // the buttons offered
  app::MessageIcon icon;        // the icon shown
};

// Lets Qt finish posted events and delayed layouts.
inline void Settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

// Runs act once dialog is shown (its modal loop runs), checking every few milliseconds; a dialog that act
// leaves open is cancelled a little later, so that a failing test ends instead of waiting for ever.
inline void WhenShown(QDialog* dialog, std::function<void()> act) {
  auto* timer = new QTimer(dialog);
  QObject::connect(timer, &QTimer::timeout, dialog, [timer, dialog, act] {
    if (!dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act();
    QTimer::singleShot(2000, dialog, [dialog] {
      if (dialog->isVisible()) dialog->reject();
    });
  });
  timer->start(10);
}

class WindowTest : public testing::Test {
 protected:
  // Creates and shows the window with these command-line paths, and makes it the active window.
  void Open(std::vector<std::string> args = {}) {
    window_ = std::make_unique<app::TfrmMain>(std::move(args));
    window_->SetMessageSeam([this](const QString& text, const QString& caption, app::MessageButtons buttons,
                                   app::MessageIcon icon) {
      shown_.push_back({text, caption, buttons, icon});
      if (on_message_) on_message_(shown_.back());
      if (answers_.empty()) return app::MessageAnswer::kOk;
      const app::MessageAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    Settle();
  }

  void TearDown() override { window_.reset(); }

  // Returns the window's control of the given name and type; fails the test when there is none.
  template <typename T = QWidget>
  T* Find(const char* name) const {
    T* widget = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // Returns the entries of the file list as UTF-8 strings.
  std::vector<std::string> Entries() const { return window_->FileListEntries(); }

  // Brings the page that holds widget to the front.
  void ShowPageOf(QWidget* widget) {
    auto* pages = Find<QTabWidget>("PageControl1");
    for (int i = 0; i < pages->count(); ++i) {
      if (pages->widget(i)->isAncestorOf(widget)) pages->setCurrentIndex(i);
    }
    Settle();
  }

  std::unique_ptr<app::TfrmMain> window_;
  // Every message box shown so far.
  std::vector<Shown> shown_;
  // Answers for the coming boxes, first to last; OK when empty.
  std::deque<app::MessageAnswer> answers_;
  // Runs while a box is "open", after it was recorded.
  std::function<void(const Shown&)> on_message_;
};

}  // namespace apptest
