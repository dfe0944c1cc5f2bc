// The floor the whole-process benchmarks measure Dravin against: a bare Qt
// window that only counts wheel events and draws one centred line of text.
// Once the wheel has been still for 300 ms after some events (or at exit, if
// that never happened) it writes "<wheel events> <microseconds from the first
// to the last>" to the file named by its last argument (or to standard
// output). With --menu it also carries a menu bar like the program's, to tell
// how much of a difference in start-up is the menu bar's.
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

class BareWindow : public QWidget {
 public:
  explicit BareWindow(const char* outPath) : outPath_(outPath) {
    // Like the program's 100 ms timer; here it notices the end of a burst.
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (count_ > 0 && Clock::now() - last_ >= std::chrono::milliseconds(300)) Report();
    });
    timer_.start(100);
  }

  void Report() {
    if (reported_) return;
    reported_ = true;
    std::FILE* out = outPath_ != nullptr ? std::fopen(outPath_, "w") : stdout;
    if (out == nullptr) return;
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(last_ - first_);
    std::fprintf(out, "%ld %lld\n", count_, static_cast<long long>(span.count()));
    if (out != stdout) std::fclose(out);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (event->angleDelta().y() == 0) return;
    last_ = Clock::now();
    if (count_++ == 0) first_ = last_;
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Flick your mouse wheel!"));
  }

 private:
  const char* outPath_;
  QTimer timer_;
  long count_ = 0;
  bool reported_ = false;
  Clock::time_point first_{};
  Clock::time_point last_{};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  const bool withMenu = args.contains(QStringLiteral("--menu"));
  const char* outPath = argc > 1 && args.last() != QStringLiteral("--menu") ? argv[argc - 1] : nullptr;

  QWidget top;
  BareWindow window(outPath);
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
  window.Report();
  return rc;
}
