// The Linux program on the desktop: what its command line asks for before
// the toolkit starts, one clear line when there is no display, and the id
// and icon by which menus, docks and task switchers know its window.
#pragma once

#include <QIcon>

// Answers --version and --help, refuses any other argument, and checks that
// there is a display to show the window on. Returns the exit status when the
// program stops here, or -1 when it goes on to start the toolkit.
int DravinCommandLine(int argc, char** argv);

// Held while the toolkit's application is constructed: a platform that
// cannot reach its display ends the program with one line and exit status 1,
// where the toolkit would abort. The toolkit's messages are held back
// meanwhile and passed on by Started().
class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard();
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;
  void Started();
};

// The application's icon: the icon theme's, else the built-in copy.
QIcon DravinIcon();
// Gives the application its desktop file name and icon; call it before the
// first window is created.
void DravinShowIdentity();
