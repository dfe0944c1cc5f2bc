// The program's entry on Linux: the command line, the toolkit's application,
// the program's resource tables handed to the framework, then the
// framework's entry with the executable's name as the application's name.
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/qt/desktop.h"
#include "platform/qt/qtbackend.h"
#include "platform/resources.h"
#include "platform/winapp.h"
#include "res/resourcetables.h"

int main(int argc, char** argv) {
  if (const int status = DravinCommandLine(argc, argv); status >= 0) return status;
  DisplayGuard guard;
  QApplication app(argc, argv);
  guard.Started();
  QtBackendSetUp(app);
  DravinShowIdentity();
  AfxSetResourceTables(g_dravinMenus, g_dravinStrings);
  const std::wstring name = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdWString();
  const int status = AfxWinMain(GetModuleHandleW(nullptr), name.c_str());
  // Debian 12's toolkit can hang for good while it disconnects from a
  // Wayland compositor (its event threads end up waiting on each other).
  // Every window is gone and every saved file closed by now, so the process
  // ends here, with the same status, leaving the compositor to drop the
  // connection.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
