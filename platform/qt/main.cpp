// The program's entry on Linux: the toolkit's application, the program's
// resource tables handed to the framework, then the framework's entry with
// the executable's name as the application's name.
#include <QApplication>
#include <QFileInfo>
#include <fontconfig/fontconfig.h>
#include <string>
#include <thread>

#include "platform/qt/qtbackend.h"
#include "platform/resources.h"
#include "platform/winapp.h"
#include "res/resourcetables.h"

namespace {

// The menu bar needs the font database before the window can be shown; its
// configuration and caches are loaded on a thread of their own meanwhile,
// while the toolkit connects to the display. Only fontconfig is touched
// there (it is thread-safe); the toolkit then finds it ready.
void WarmFonts() {
  if (FcInit() == FcFalse) return;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
  if (pattern != nullptr && objects != nullptr) {
    if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) FcFontSetDestroy(fonts);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
}

}  // namespace

int main(int argc, char** argv) {
  std::thread fonts(WarmFonts);
  QApplication app(argc, argv);
  QtBackendSetUp(app);
  fonts.join();
  AfxSetResourceTables(g_dravinMenus, g_dravinStrings);
  const std::wstring name = QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName().toStdWString();
  return AfxWinMain(GetModuleHandleW(nullptr), name.c_str());
}
