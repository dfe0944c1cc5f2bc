// What the Qt backend offers beyond Win32: the widgets behind a window
// handle, and device contexts on any painter (for tests and benchmarks).
#pragma once

#include <QFont>
#include <QPainter>
#include <QRect>
#include <QWheelEvent>
#include <QWidget>

#include "platform/win32api.h"

class QApplication;

// Sets the backend up on the toolkit's application, once, before any window
// is made or message posted.
void QtBackendSetUp(QApplication& app);

// The widget of the window's client area (origin at the client's top-left).
QWidget* QtClientWidget(HWND hwnd);
// The widget the parent places: the top-level frame, or the child window
// with its edge.
QWidget* QtOuterWidget(HWND hwnd);
// A device context drawing with painter and font; nothing outside bounds
// is drawn. Release it with QtDeleteDC before the painter ends.
HDC QtCreateDC(QPainter* painter, const QFont& font, const QRect& bounds);
void QtDeleteDC(HDC hdc);
// The Win32 wheel delta of a toolkit wheel event: its vertical rotation in
// 1/120 notches, 0 for anything else (a tilt, a scroll phase without
// rotation). altSwapsAxes tells that the platform reports a wheel turned
// with Alt held on the other axis, as the toolkit's X11 platform does.
int QtWheelDelta(const QWheelEvent& event, bool altSwapsAxes);
