// The Linux program on the desktop: command line, display check, identity.
#include "platform/qt/desktop.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dravin_icon_svg.h"

namespace {

constexpr char kUsage[] =
    "Usage: dravin [--help | --version]\n"
    "Shows how the mouse wheel reports a flick: spin the wheel over the window and\n"
    "let it run out; File, Save writes the samples as tab-separated text.\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n";

constexpr char kNoDisplay[] = "dravin: no display to show the window on";

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// A message of the toolkit's, held back while it starts.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

std::vector<HeldMessage>* g_held = nullptr;
QtMessageHandler g_previous = nullptr;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // The platform plugin could not start. Its own first complaint says
    // why (for instance "could not connect to display :1").
    QString why = text.section(QLatin1Char('\n'), 0, 0);
    for (const HeldMessage& m : *g_held) {
      if (m.category.rfind("qt.qpa", 0) == 0) {
        why = m.text.section(QLatin1Char('\n'), 0, 0);
        break;
      }
    }
    std::fprintf(stderr, "%s (%s)\n", kNoDisplay, why.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
  }
  g_held->push_back({type, context.category != nullptr ? context.category : "", text});
}

// An icon drawn from SVG text at whatever size is asked for. The window's
// icon goes to the X server at each of the sizes listed, so they are few.
class SvgIconEngine : public QIconEngine {
 public:
  explicit SvgIconEngine(std::shared_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    renderer_->render(painter, QRectF(rect));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return pixmap;
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)};
  }
  QIconEngine* clone() const override { return new SvgIconEngine(renderer_); }

 private:
  std::shared_ptr<QSvgRenderer> renderer_;
};

QIcon SvgIcon(const QByteArray& svg) {
  auto renderer = std::make_shared<QSvgRenderer>(svg);
  if (!renderer->isValid()) return QIcon();
  return QIcon(new SvgIconEngine(std::move(renderer)));
}

}  // namespace

int DravinCommandLine(int argc, char** argv) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::fputs("Dravin " DRAVIN_VERSION "\n", stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const char* bad = std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--help") == 0
                          ? argv[2]
                          : argv[1];
    std::fprintf(stderr, "dravin: unexpected argument '%s'\n%s", bad, kUsage);
    return 2;
  }
  // With no platform named, the toolkit looks for one of these two.
  if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "%s: neither DISPLAY nor WAYLAND_DISPLAY is set\n", kNoDisplay);
    return 1;
  }
  return -1;
}

DisplayGuard::DisplayGuard() {
  g_held = new std::vector<HeldMessage>;
  g_previous = qInstallMessageHandler(HoldMessage);
}

DisplayGuard::~DisplayGuard() { Started(); }

void DisplayGuard::Started() {
  if (g_held == nullptr) return;
  qInstallMessageHandler(g_previous);
  std::vector<HeldMessage>* held = g_held;
  g_held = nullptr;
  for (const HeldMessage& m : *held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.c_str());
    qt_message_output(m.type, context, m.text);
  }
  delete held;
}

QIcon DravinIcon() {
  // The icon theme's copy, where it is installed (the user's own data folder
  // first, then the system's). Looked up directly: the toolkit's theme
  // lookup reads every installed theme's index on first use, which costs a
  // quarter of the start-up time.
  const QString name = QStringLiteral("/icons/hicolor/scalable/apps/" DRAVIN_APP_ID ".svg");
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
    QFile file(dir + name);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QIcon icon = SvgIcon(file.readAll());
    if (!icon.isNull()) return icon;
  }
  return SvgIcon(QByteArray::fromRawData(kDravinIconSvg, sizeof kDravinIconSvg - 1));
}

void DravinShowIdentity() {
  QGuiApplication::setDesktopFileName(QStringLiteral(DRAVIN_APP_ID));
  QGuiApplication::setWindowIcon(DravinIcon());
}
