// The floor the whole-process benchmarks measure Dravin against: a bare Qt
// window that only counts wheel events and draws one centred line of text.
// On exit it writes "<wheel events> <microseconds from the first to the last>"
// to the file named by its last argument (or to standard output). With
// --menu it also carries a menu bar like the program's, to tell how much of
// a difference in start-up is the menu bar's.
#include <QApplication>
#include <QMenuBar>
#include <QVBoxLayout>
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
  const QStringList args = QApplication::arguments();
  const bool withMenu = args.contains(QStringLiteral("--menu"));
  const char* outPath = argc > 1 && args.last() != QStringLiteral("--menu") ? argv[argc - 1] : nullptr;

  QWidget top;
  BareWindow window;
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

  std::FILE* out = outPath != nullptr ? std::fopen(outPath, "w") : stdout;
  if (out == nullptr) return 1;
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(window.last - window.first);
  std::fprintf(out, "%ld %lld\n", window.count, static_cast<long long>(span.count()));
  if (out != stdout) std::fclose(out);
  return rc;
}
