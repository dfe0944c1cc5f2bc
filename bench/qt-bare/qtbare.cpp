// The floor the whole-process benchmarks measure Dravin against: a bare Qt
// window that only counts wheel events and draws one centred line of text.
// Each time the wheel has been still for 300 ms after some events (or at
// exit, if that never happened) it writes "<wheel events> <microseconds from
// the first to the last>" for the events since the last report to the file
// named by its last argument (or to standard output), and starts counting
// afresh. With "--times FILE" it first writes the time of each of those
// events to FILE, in nanoseconds of the monotonic clock, one per line. With
// --menu it also carries a menu bar like the program's, to tell how much of a
// difference in start-up is the menu bar's.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class BareWindow : public QWidget {
 public:
  BareWindow(const char* outPath, const char* timesPath) : outPath_(outPath), timesPath_(timesPath) {
    // Reserved up front, so that logging allocates nothing while the wheel turns.
    if (timesPath_ != nullptr) times_.reserve(std::size_t{1} << 21);
    // Like the program's 100 ms timer; here it notices the end of a burst.
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (count_ > 0 && Clock::now() - last_ >= std::chrono::milliseconds(300)) Report();
    });
    timer_.start(100);
  }

  // Reports the events since the last report; at exit, only if there never was one.
  void Report(bool atExit = false) {
    if (atExit && reported_) return;
    reported_ = true;
    if (timesPath_ != nullptr) {
      if (std::FILE* log = std::fopen(timesPath_, "w")) {
        for (const Clock::time_point t : times_) {
          const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
          std::fprintf(log, "%lld\n", static_cast<long long>(ns.count()));
        }
        std::fclose(log);
      }
    }
    std::FILE* out = outPath_ != nullptr ? std::fopen(outPath_, "w") : stdout;
    if (out != nullptr) {
      const auto span = std::chrono::duration_cast<std::chrono::microseconds>(last_ - first_);
      std::fprintf(out, "%ld %lld\n", count_, static_cast<long long>(span.count()));
      if (out != stdout) std::fclose(out);
    }
    count_ = 0;
    times_.clear();
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (event->angleDelta().y() == 0) return;
    last_ = Clock::now();
    if (count_++ == 0) first_ = last_;
    if (timesPath_ != nullptr && times_.size() < times_.capacity()) times_.push_back(last_);
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Flick your mouse wheel!"));
  }

 private:
  const char* outPath_;
  const char* timesPath_;
  std::vector<Clock::time_point> times_;
  QTimer timer_;
  long count_ = 0;
  bool reported_ = false;
  Clock::time_point first_{};
  Clock::time_point last_{};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool withMenu = false;
  const char* outPath = nullptr;
  const char* timesPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--menu") == 0) {
      withMenu = true;
    } else if (std::strcmp(argv[i], "--times") == 0 && i + 1 < argc) {
      timesPath = argv[++i];
    } else {
      outPath = argv[i];
    }
  }

  QWidget top;
  BareWindow window(outPath, timesPath);
  QWidget* shown = &window;
  if (withMenu) {
    auto* layout = new QVBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(&top);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Save"));
    bar->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About..."));
    layout->setMenuBar(bar);
    layout->addWidget(&window);
    window.setFocus();
    shown = &top;
  }
  shown->setWindowTitle(QStringLiteral("Bare"));
  shown->resize(640, 480);
  shown->show();
  const int rc = QApplication::exec();
  window.Report(true);
  return rc;
}
