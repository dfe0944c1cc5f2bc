// The real program on Qt's offscreen platform: one QApplication and one
// start of the program, as its entry starts it, per test process, with helpers to reach the
// frame, the view and their widgets, and to drive flicks.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/dravin.h"
#include "app/mainframe.h"
#include "flick/flick.h"
#include "platform/qt/qtbackend.h"
#include "platform/resources.h"
#include "platform/winapp.h"
#include "qt_app_environment.h"
#include "res/resource.h"
#include "res/resourcetables.h"

namespace qttest {

// A base colour unlike white, so that the prompt's white box and the
// background can be told apart.
inline const QColor kBase(200, 220, 240);

inline std::int32_t g_now = 1000;
inline std::int32_t FixedClock() { return g_now; }

class ProgramEnvironment : public AppEnvironment {
 public:
  ProgramEnvironment() : AppEnvironment("dravin") {}
  void SetUp() override {
    AppEnvironment::SetUp();
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, kBase);
    QApplication::setPalette(palette);
    FlickSetClock(&FixedClock);
    AfxSetResourceTables(g_dravinMenus, g_dravinStrings);
    ASSERT_TRUE(AfxWinStart(GetModuleHandleW(nullptr), nullptr));
  }
  void TearDown() override {
    if (CWnd* frame = AfxGetMainWnd()) frame->DestroyWindow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppEnvironment::TearDown();
  }
};

inline CMainFrame* Frame() { return static_cast<CMainFrame*>(AfxGetMainWnd()); }
inline HWND FrameHwnd() { return Frame()->m_hWnd; }
inline HWND ViewHwnd() { return Frame()->m_wndView.m_hWnd; }
inline QWidget* ViewWidget() { return QtClientWidget(ViewHwnd()); }
inline QMainWindow* FrameWidget() { return static_cast<QMainWindow*>(QtOuterWidget(FrameHwnd())); }

inline void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The view's client area as the window system would show it.
inline QImage GrabView() {
  Settle();
  return ViewWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void Tick() { SendMessageW(FrameHwnd(), WM_TIMER, 1, 0); }

inline void Wheel(short delta) {
  SendMessageW(ViewHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
}

// Ends whatever flick is running, then records a new one of these deltas.
inline void NewFlick(std::initializer_list<short> deltas, std::int32_t stepMs = 8) {
  Tick();
  Tick();
  for (short d : deltas) {
    Wheel(d);
    g_now += stepMs;
  }
}

inline int CountPixels(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

// The contrast ratio of two colours as readability guidelines measure it:
// 1 for equal colours, 21 for black on white.
inline double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The desktop's text and base colours for the life of the object; the
// fixture's palette comes back after it.
class DesktopColours {
 public:
  DesktopColours(const QColor& text, const QColor& base) : saved_(QApplication::palette()) {
    QPalette palette = saved_;
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    QApplication::setPalette(palette);
  }
  ~DesktopColours() { QApplication::setPalette(saved_); }
  DesktopColours(const DesktopColours&) = delete;
  DesktopColours& operator=(const DesktopColours&) = delete;

 private:
  QPalette saved_;
};

// Palettes a desktop may have: the toolkit's default, light text on a dark
// base, and two colours far from black and white.
struct Colours {
  const char* name;
  QColor text;
  QColor base;
};
inline const Colours kDesktopColours[] = {
    {"default", Qt::black, Qt::white},
    {"dark", QColor(0xee, 0xee, 0xee), QColor(0x3d, 0x3d, 0x3d)},
    {"navy on cream", QColor(0x10, 0x20, 0x60), QColor(0xff, 0xf4, 0xd0)},
};

// The item of the menu bar with this text, and its popup.
inline QMenu* MenuNamed(const QString& text) {
  for (QAction* a : FrameWidget()->menuBar()->actions()) {
    if (a->text() == text) return a->menu();
  }
  return nullptr;
}

inline QAction* ItemNamed(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions()) {
    if (a->text() == text) return a;
  }
  return nullptr;
}

// Shows the popup as the user would (the frame hears WM_INITMENUPOPUP
// first), then closes it again.
inline void OpenAndClose(QMenu* menu) {
  menu->popup(QPoint(0, 0));
  Settle();
  menu->hide();
  Settle();
}

// Answers every modal dialog that opens while running `body`: `answer`
// gets each one and returns whether it has dealt with it. It runs from the
// event loop, not inside the poll, so it may open nested dialogs itself.
inline void AnsweringDialogs(const std::function<bool(QWidget*)>& answer,
                             const std::function<void()>& body) {
  QTimer poll;
  poll.setInterval(20);
  QList<QPointer<QWidget>> dealtWith;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || dealtWith.contains(modal)) return;
    dealtWith.append(modal);
    QPointer<QWidget> guard(modal);
    QMetaObject::invokeMethod(
        &poll,
        [&, guard] {
          if (guard && !answer(guard)) dealtWith.removeAll(guard);
        },
        Qt::QueuedConnection);
  });
  poll.start();
  body();
  poll.stop();
  QCoreApplication::processEvents();  // drop what was still queued
}

}  // namespace qttest
