// The program's entry on Linux: the toolkit's application, then the
// framework's entry with the executable's name as the application's name.
#include <QApplication>
#include <QFileInfo>
#include <string>

#include "platform/framework.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::wstring name = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdWString();
  return AfxWinMain(GetModuleHandleW(nullptr), name.c_str());
}
