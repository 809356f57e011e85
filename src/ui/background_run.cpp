#include "ui/background_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <exception>
#include <future>
#include <thread>

#include "common/interruption.h"
#include "common/run_error.h"
#include "ui/program_settings.h"
#include "ui/texts.h"

namespace simensayo::ui {
namespace {

int& progressDelay() {
  static int delay = 500;
  return delay;
}

// Calls f on the window thread and waits for it; at once when already there.
// The handshake is ours rather than the toolkit's blocking call, so that what
// orders the two threads is in view of the thread sanitizer: everything the
// worker did before posting (the posted call included) comes before f, and f
// before everything the worker does after.
template <class F>
void onWindowThread(F&& f) {
  if (QThread::currentThread() == qApp->thread()) {
    f();
    return;
  }
  std::atomic<bool> posted{false};
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        while (!posted.load(std::memory_order_acquire)) std::this_thread::yield();
        f();
        done.set_value();
      },
      Qt::QueuedConnection);
  posted.store(true, std::memory_order_release);
  finished.wait();
}

// The texts passed in are borrowed for the call only; the call waits until the
// window thread is done with them.
class WindowThreadScreen final : public Screen {
 public:
  // heldBack(text), on the window thread, says whether a message is kept from
  // the user.
  WindowThreadScreen(Screen& screen, std::function<void()> beforeMessage, std::function<bool(TextView)> heldBack)
      : screen_(screen), beforeMessage_(std::move(beforeMessage)), heldBack_(std::move(heldBack)) {}
  int mousePointer() const override {
    int pointer = 0;
    onWindowThread([&] { pointer = screen_.mousePointer(); });
    return pointer;
  }
  void setMousePointer(int pointer) override {
    onWindowThread([&] { screen_.setMousePointer(pointer); });
  }
  void showMessage(TextView text) override {
    onWindowThread([&] {
      if (heldBack_(text)) return;
      beforeMessage_();
      screen_.showMessage(text);
    });
  }
  void showFailure(TextView text, TextView control) override {
    onWindowThread([&] {
      if (heldBack_(text)) return;
      beforeMessage_();
      screen_.showFailure(text, control);
    });
  }

 private:
  Screen& screen_;
  std::function<void()> beforeMessage_;
  std::function<bool(TextView)> heldBack_;
};

class WindowThreadOutputs final : public OutputFields {
 public:
  explicit WindowThreadOutputs(OutputFields& outputs) : outputs_(outputs) {}
  void setText(TextView control, TextView text) override {
    onWindowThread([&] { outputs_.setText(control, text); });
  }

 private:
  OutputFields& outputs_;
};

// Holds back the user's input to every window but the progress box and the
// message boxes while a run works; the close box included.
class InputHold final : public QObject {
 public:
  // progress: the box once it is shown, null before.
  explicit InputHold(const QPointer<QProgressDialog>& progress) : progress_(progress) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!isUserInput(event->type())) return false;
    // Input reaches a window first and its widgets after; the widgets decide.
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget) return false;
    QWidget* window = widget->window();
    if (progress_ && window == progress_.data()) return false;
    if (qobject_cast<QMessageBox*>(window)) return false;
    if (event->type() == QEvent::Close) event->ignore();
    return true;
  }

 private:
  static bool isUserInput(QEvent::Type t) {
    switch (t) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
  const QPointer<QProgressDialog>& progress_;
};

QString sizeText(qint64 bytes) {
  if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg(groupedCount(bytes / 1024));
  return QStringLiteral("%1 MB").arg(decimalText(bytes / (1024.0 * 1024.0), 1));
}

QString durationText(qint64 seconds) {
  if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
  return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

}  // namespace

void setProgressDelay(int milliseconds) { progressDelay() = milliseconds; }

QString progressText(const RunCount& count, int64_t done, int64_t total, qint64 elapsedMs) {
  const int percent = int(done * 100 / total);
  QString text = QStringLiteral("%1: %2 de %3 %4 (%5 %)")
                     .arg(count.heading, groupedCount(done),
                          (count.atMost ? QStringLiteral("hasta ") : QString()) + groupedCount(total), count.unit)
                     .arg(percent);
  text += QStringLiteral("\n%1").arg(durationText(elapsedMs / 1000));
  // The pace needs a moment and a little work done before it says anything.
  if (done > 0 && done < total && elapsedMs >= 1000) {
    const double left = double(elapsedMs) / 1000.0 * double(total - done) / double(done);
    text += (count.atMost ? QStringLiteral("; quedan como mucho unos %1") : QStringLiteral("; quedan unos %1"))
                .arg(durationText(qint64(left + 0.5)));
  }
  return text;
}

BackgroundOutcome runInBackground(QWidget* window, const QString& watchedFile, Screen& screen, OutputFields& outputs,
                                  const std::function<bool(Screen&, OutputFields&)>& body, const RunCount* count) {
  BackgroundOutcome outcome;
  QPointer<QProgressDialog> progress;
  bool running = true;
  auto closeProgress = [&] {
    if (progress) progress->hide();
  };
  // Once the user has cancelled, the run's report of its interruption is no
  // failure to show: the caller says what the cancel left.
  const QString interrupted = toQString(describe(ErrorKind::Interrupted));
  auto heldBack = [&](TextView text) {
    if (!outcome.cancelled || !toQString(text).contains(interrupted)) return false;
    outcome.interruptionHeld = true;
    return true;
  };
  WindowThreadScreen threadScreen(screen, closeProgress, heldBack);
  WindowThreadOutputs threadOutputs(outputs);
  std::exception_ptr failure;
  bool succeeded = false;
  InputHold hold(progress);
  QEventLoop loop;
  auto work = [&] {
    try {
      succeeded = body(threadScreen, threadOutputs);
    } catch (...) {
      failure = std::current_exception();
    }
    // The last word of the worker: the window thread's loop ends.
    onWindowThread([&] { loop.quit(); });
  };

  // The progress box: the work done of the work expected with the time left
  // at the pace so far, or the time so far alone while the run cannot tell
  // its total; for a data file, its size.
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  tick.setInterval(250);
  auto fileText = [&] {
    return watchedFile.isEmpty() ? QString()
                                 : QStringLiteral("\n%1: %2").arg(watchedFile, sizeText(QFileInfo(watchedFile).size()));
  };
  auto showCount = [&] {
    const int64_t total = count->total.load(std::memory_order_relaxed);
    const int64_t done = std::min(count->done.load(std::memory_order_relaxed), total);
    if (total <= 0) return false;
    progress->setLabelText(progressText(*count, done, total, clock.elapsed()) + fileText());
    // The bar counts in thousandths where the total is beyond its range.
    const bool scaled = total > INT_MAX;
    const int maximum = scaled ? 1000 : int(total);
    if (progress->maximum() != maximum) progress->setRange(0, maximum);
    progress->setValue(scaled ? int(done * 1000 / total) : int(done));
    return true;
  };
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!progress || !running || outcome.cancelled) return;
    if (count && showCount()) return;
    progress->setLabelText(QStringLiteral("Simulando… %1").arg(durationText(clock.elapsed() / 1000)) + fileText());
  });
  QTimer::singleShot(progressDelay(), &loop, [&] {
    // Not over a message box that is waiting for the user.
    if (!running || qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
    progress = new QProgressDialog(QStringLiteral("Simulando…"), QStringLiteral("Cancelar"), 0, 0, window);
    progress->setObjectName(QStringLiteral("dlgProgreso"));
    progress->setWindowTitle(QStringLiteral("SimEnsayo"));
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setWindowModality(Qt::WindowModal);
    QObject::connect(progress, &QProgressDialog::canceled, [&] {
      outcome.cancelled = true;
      requestInterruption(SIGINT);
      if (progress) progress->setLabelText(QStringLiteral("Cancelando…"));
    });
    progress->show();
    if (count) showCount();
    tick.start();
  });
  // A click held back still moves the focus; it goes back when the run ends.
  const QPointer<QWidget> focused = QApplication::focusWidget();
  std::thread worker(work);
  loop.exec();
  worker.join();
  running = false;
  tick.stop();
  if (progress) delete progress.data();
  if (focused && QApplication::focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
  if (outcome.cancelled) requestInterruption(0);
  if (failure) std::rethrow_exception(failure);
  outcome.succeeded = succeeded;
  return outcome;
}

}  // namespace simensayo::ui
