// Answers modal dialogs as they appear, in the order the test expects them.
// A dialog that does not appear in time is recorded as a failure, and every
// modal dialog from then on is closed, so a test never hangs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

namespace lockmere::test {

class ModalDriver : public QObject {
 public:
  explicit ModalDriver(int timeoutMs = 10000) : timeoutMs_(timeoutMs) {
    qApp->installEventFilter(this);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll);
    timer_.start(10);
    sinceProgress_.start();
  }
  ~ModalDriver() override { qApp->removeEventFilter(this); }

  // The next modal dialog is of this class (or inherits it); `step` acts on it.
  void Expect(const char* className, std::function<void(QWidget*)> step) {
    steps_.push_back({className, std::move(step)});
    sinceProgress_.restart();
  }
  bool Finished() const { return steps_.empty(); }
  // What went wrong; empty when every expected dialog appeared.
  QStringList failures;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched == previous_) released_ = true;
    return false;
  }

 private:
  struct Step {
    const char* className;
    std::function<void(QWidget*)> act;
  };

  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (steps_.empty()) {
      // A dialog nobody expected, or one a step left open, is closed after the
      // timeout and recorded.
      if (!modal) {
        sinceProgress_.restart();
      } else if (giveUp_ || sinceProgress_.elapsed() > timeoutMs_) {
        if (!giveUp_) {
          failures << QStringLiteral("unexpected %1 left open")
                          .arg(QLatin1String(modal->metaObject()->className()));
        }
        giveUp_ = true;
        Close(modal);
      }
      return;
    }
    if (modal && modal->inherits(steps_.front().className) && (modal != previous_ || released_)) {
      previous_ = modal;
      released_ = false;
      auto act = std::make_shared<std::function<void(QWidget*)>>(std::move(steps_.front().act));
      steps_.pop_front();
      sinceProgress_.restart();
      // Acted on from a timer of its own: a step that opens a nested dialog
      // must not block this poll, which Qt would not run again while inside it.
      QPointer<QWidget> target(modal);
      QTimer::singleShot(0, this, [act, target] {
        if (target) (*act)(target);
      });
      return;
    }
    if (sinceProgress_.elapsed() > timeoutMs_) {
      failures << QStringLiteral("expected a %1, found %2")
                      .arg(QLatin1String(steps_.front().className),
                           modal ? QLatin1String(modal->metaObject()->className())
                                 : QStringLiteral("no dialog"));
      steps_.clear();
      giveUp_ = true;
      if (modal) Close(modal);
    }
  }

  static void Close(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }

  std::deque<Step> steps_;
  QTimer timer_;
  QElapsedTimer sinceProgress_;
  QPointer<QWidget> previous_;
  bool released_ = false;
  bool giveUp_ = false;
  int timeoutMs_;
};

// The text of a message box, and a click on one of its buttons.
inline QString MessageText(QWidget* w) {
  return static_cast<QMessageBox*>(w)->text();
}
inline void Press(QWidget* box, QMessageBox::StandardButton which) {
  static_cast<QMessageBox*>(box)->button(which)->click();
}

}  // namespace lockmere::test
