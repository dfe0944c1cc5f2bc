// The program's entry on Linux: the command line, the toolkit's application,
// the program's resource tables handed to the framework, then the
// framework's entry with the executable's name as the application's name.
#include <QApplication>
#include <QFileInfo>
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
  return AfxWinMain(GetModuleHandleW(nullptr), name.c_str());
}
