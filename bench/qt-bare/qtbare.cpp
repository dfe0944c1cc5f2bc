// The floor the whole-process benchmarks measure Dravin against: a bare Qt
// window that only counts wheel events and draws one centred line of text.
// On exit it writes "<wheel events> <microseconds from the first to the last>"
// to the file named by its first argument (or to standard output).
#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

class BareWindow : public QWidget {
 public:
  long count = 0;
  Clock::time_point first{};
  Clock::time_point last{};

 protected:
  void wheelEvent(QWheelEvent* event) override {
    if (event->angleDelta().y() == 0) return;
    last = Clock::now();
    if (count++ == 0) first = last;
    event->accept();
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Flick your mouse wheel!"));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  BareWindow window;
  window.setWindowTitle(QStringLiteral("Bare"));
  window.resize(640, 480);
  window.show();
  const int rc = QApplication::exec();

  std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (out == nullptr) return 1;
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(window.last - window.first);
  std::fprintf(out, "%ld %lld\n", window.count, static_cast<long long>(span.count()));
  if (out != stdout) std::fclose(out);
  return rc;
}
