// The running program: wheel events become samples, ticks end flicks and
// repaint, the figure's pixels, File, Save through its dialog.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <set>
#include <utility>

#include "qt_fixture.h"

using namespace qttest;

namespace {

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Ticks come only from the tests, except where a test runs the timer.
class Running : public ::testing::Test {
 protected:
  void SetUp() override {
    KillTimer(FrameHwnd(), 1);
    FrameWidget()->resize(400, 300);
    Settle();
  }
};

std::set<std::pair<int, int>> BlackPixels(const QImage& image) {
  std::set<std::pair<int, int>> black;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(0, 0, 0)) black.insert({x, y});
    }
  }
  return black;
}

TEST_F(Running, OneSampleDrawsItsVerticalLineWithoutTheEndPixel) {
  const struct {
    short delta;
    std::set<std::pair<int, int>> pixels;
  } cases[] = {
      {120, {{10, 10}, {10, 11}}},  // (10,10)-(10,12)
      {-120, {{10, 10}, {10, 9}}},  // (10,10)-(10,8)
      {40, {}},                     // (10,10)-(10,10): nothing
      {49, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delta);
    NewFlick({c.delta});
    const QImage image = GrabView();
    EXPECT_EQ(BlackPixels(image), c.pixels);
    EXPECT_EQ(CountPixels(image, kBase.rgb()), image.width() * image.height() -
                                                   static_cast<int>(c.pixels.size()));
  }
}

TEST_F(Running, SlantedSegmentsHaveOnePixelPerColumnAndNoEndPixel) {
  // Samples at 0 and 8 ms: (10,12) to (26,14), then to (42,16).
  NewFlick({120, 120, 120});
  const auto black = BlackPixels(GrabView());
  EXPECT_EQ(black.size(), 2u + 16u + 16u);
  for (int x = 11; x < 42; ++x) {
    int inColumn = 0;
    for (const auto& p : black) inColumn += p.first == x ? 1 : 0;
    EXPECT_EQ(inColumn, 1) << "column " << x;
  }
  EXPECT_TRUE(black.count({10, 12}));
  EXPECT_TRUE(black.count({26, 14}));
  EXPECT_FALSE(black.count({42, 16}));
}

// The polyline is drawn in the desktop's text colour on its base colour:
// the same pixels as in black, each of them exactly the text colour, so the
// line stands out as much as the palette's text does.
TEST_F(Running, PolylineIsInTheDesktopTextColourOnItsBaseColour) {
  NewFlick({120, 120, 120});
  const auto black = BlackPixels(GrabView());
  ASSERT_EQ(black.size(), 34u);
  for (const Colours& c : kDesktopColours) {
    SCOPED_TRACE(c.name);
    DesktopColours colours(c.text, c.base);
    InvalidateRect(ViewHwnd(), nullptr, TRUE);
    const QImage image = GrabView();
    std::set<std::pair<int, int>> inked;
    int other = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (p == c.text) {
          inked.insert({x, y});
        } else if (p != c.base) {
          ++other;
        }
      }
    }
    EXPECT_EQ(inked, black);
    EXPECT_EQ(other, 0);
    EXPECT_GE(Contrast(image.pixelColor(10, 10), image.pixelColor(11, 10)), 7.0);
  }
}

TEST_F(Running, FarPointsAreClippedNotRescaled) {
  // The second sample lies a million pixels to the right, two rows down:
  // across the client the line stays on row 12.
  NewFlick({120, 120}, 1000000);
  const QImage image = GrabView();
  for (int x = 10; x < image.width(); ++x) {
    EXPECT_EQ(image.pixel(x, 12), qRgb(0, 0, 0)) << x;
  }
  EXPECT_EQ(BlackPixels(image).size(), static_cast<std::size_t>(2 + image.width() - 10));
}

// Every toolkit wheel event with a vertical rotation is one sample of its
// delta, whatever keys are held; others (a tilt, a phase without rotation)
// are none.
TEST_F(Running, EachVerticalWheelEventIsOneSample) {
  const struct {
    QPoint angle;
    Qt::KeyboardModifiers keys;
    bool inverted;
    Qt::ScrollPhase phase;
    int samples;
    int delta;
  } cases[] = {
      {{0, 120}, Qt::NoModifier, false, Qt::NoScrollPhase, 1, 120},
      {{0, -120}, Qt::ControlModifier, false, Qt::NoScrollPhase, 1, -120},
      {{0, 120}, Qt::ShiftModifier, false, Qt::NoScrollPhase, 1, 120},
      // This platform reports the axes as they are, Alt held or not.
      {{0, -120}, Qt::AltModifier, false, Qt::NoScrollPhase, 1, -120},
      {{0, 120}, Qt::AltModifier | Qt::ControlModifier, false, Qt::NoScrollPhase, 1, 120},
      {{-120, 0}, Qt::AltModifier, false, Qt::NoScrollPhase, 0, 0},  // a tilt
      {{0, 15}, Qt::NoModifier, false, Qt::ScrollUpdate, 1, 15},  // a fine-grained wheel
      {{0, 40000}, Qt::NoModifier, false, Qt::NoScrollPhase, 1, 32767},
      {{0, -40000}, Qt::NoModifier, false, Qt::NoScrollPhase, 1, -32768},
      {{0, 120}, Qt::NoModifier, true, Qt::NoScrollPhase, 1, -120},  // natural scrolling
      {{120, 0}, Qt::NoModifier, false, Qt::NoScrollPhase, 0, 0},    // horizontal
      {{0, 0}, Qt::NoModifier, false, Qt::ScrollBegin, 0, 0},
      {{0, 0}, Qt::NoModifier, false, Qt::ScrollEnd, 0, 0},
  };
  QWidget* const receivers[] = {ViewWidget(), FrameWidget()->menuBar()};
  for (QWidget* receiver : receivers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.angle.x()) + "," + std::to_string(c.angle.y()));
      NewFlick({120});
      const std::size_t before = FlickSampleCount();
      QWheelEvent event(QPointF(50, 50), receiver->mapToGlobal(QPointF(50, 50)), QPoint(0, 0),
                        c.angle, Qt::NoButton, c.keys, c.phase, c.inverted);
      QApplication::sendEvent(receiver, &event);
      ASSERT_EQ(FlickSampleCount(), before + static_cast<std::size_t>(c.samples));
      if (c.samples == 1) {
        EXPECT_EQ(FlickDeltaAt(before), c.delta);
      }
    }
  }
}

// A platform that swaps the axes while Alt is held (the toolkit's X11
// one) has them swapped back: the notch is the vertical delta, a tilt is
// nothing, with any key held. Without the swap Alt changes nothing.
TEST(WheelDelta, AltSwapsTheAxesOnlyWhereThePlatformDoes) {
  const struct {
    bool altSwapsAxes;
    QPoint angle;
    Qt::KeyboardModifiers keys;
    bool inverted;
    int delta;
  } cases[] = {
      {true, {120, 0}, Qt::AltModifier, false, 120},    // a notch forward with Alt
      {true, {-120, 0}, Qt::AltModifier, false, -120},  // ... backward
      {true, {0, 120}, Qt::AltModifier, false, 0},      // a tilt left with Alt
      {true, {0, -120}, Qt::AltModifier, false, 0},     // ... right
      {true, {0, -120}, Qt::AltModifier | Qt::ShiftModifier, false, 0},
      {true, {0, 120}, Qt::AltModifier | Qt::ControlModifier, false, 0},
      {true, {-240, 0}, Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier, false, -240},
      {true, {120, 0}, Qt::AltModifier, true, -120},    // natural scrolling
      {true, {0, 120}, Qt::NoModifier, false, 120},     // without Alt nothing is swapped
      {true, {120, 0}, Qt::NoModifier, false, 0},
      {true, {0, -120}, Qt::ControlModifier, false, -120},
      {true, {120, 0}, Qt::ShiftModifier, false, 0},
      {false, {0, 120}, Qt::AltModifier, false, 120},
      {false, {-120, 0}, Qt::AltModifier, false, 0},
      {false, {0, -180}, Qt::AltModifier | Qt::ShiftModifier, false, -180},
      {false, {120, 0}, Qt::AltModifier | Qt::ControlModifier, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.altSwapsAxes) + ": " + std::to_string(c.angle.x()) + "," +
                 std::to_string(c.angle.y()) + " keys " + std::to_string(c.keys.toInt()));
    const QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(0, 0), c.angle, Qt::NoButton,
                            c.keys, Qt::NoScrollPhase, c.inverted);
    EXPECT_EQ(QtWheelDelta(event, c.altSwapsAxes), c.delta);
  }
}

TEST_F(Running, WheelOverAnOpenMenuIsNoSample) {
  NewFlick({120});
  QMenu* file = MenuNamed("&File");
  file->popup(QPoint(0, 0));
  Settle();
  QWheelEvent event(QPointF(5, 5), file->mapToGlobal(QPointF(5, 5)), QPoint(0, 0), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(file, &event);
  file->hide();
  Settle();
  EXPECT_EQ(FlickSampleCount(), 1u);
}

// A window of the test's own records how a wheel event arrives.
struct WheelRecord {
  int count = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
WheelRecord g_wheel;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL) {
    ++g_wheel.count;
    g_wheel.wParam = wParam;
    g_wheel.lParam = lParam;
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(Running, WheelMessageCarriesDeltaKeysAndScreenPosition) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = L"WheelRecorder";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND hwnd = CreateWindowExW(0, L"WheelRecorder", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  QWheelEvent event(QPointF(5, 6), QPointF(305, 406), QPoint(0, 0), QPoint(0, -240),
                    Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, Qt::NoScrollPhase,
                    false);
  QApplication::sendEvent(QtClientWidget(hwnd), &event);
  DestroyWindow(hwnd);
  SetFocus(ViewHwnd());
  EXPECT_EQ(g_wheel.count, 1);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(g_wheel.wParam), -240);
  EXPECT_EQ(GET_KEYSTATE_WPARAM(g_wheel.wParam), MK_SHIFT | MK_CONTROL | 0x0001);
  EXPECT_EQ(GET_X_LPARAM(g_wheel.lParam), 305);
  EXPECT_EQ(GET_Y_LPARAM(g_wheel.lParam), 406);
}

// Counts the view's paints.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(Running, EveryFrameTickReachesTheViewOnceAndOnlyTheEndingOneRepaints) {
  PaintCounter counter;
  ViewWidget()->installEventFilter(&counter);
  NewFlick({120});
  Settle();
  counter.paints = 0;

  const struct {
    FlickState after;
    int paints;
  } steps[] = {{FlickSettling, 0}, {FlickIdle, 1}, {FlickIdle, 0}, {FlickIdle, 0}};
  for (const auto& step : steps) {
    Tick();
    EXPECT_EQ(g_flickState, step.after);
    Settle();
    EXPECT_EQ(counter.paints, step.paints);
    counter.paints = 0;
  }
  // A wheel notification asks for no repaint; a WM_TIMER of the view's
  // own, whatever its id, is a tick like the frame's.
  Wheel(120);
  Settle();
  EXPECT_EQ(counter.paints, 0);
  SendMessageW(ViewHwnd(), WM_TIMER, 77, 0);
  EXPECT_EQ(g_flickState, FlickSettling);
  ViewWidget()->removeEventFilter(&counter);
}

TEST_F(Running, TheFramesTimerEndsAFlickAndRepaintsIt) {
  PaintCounter counter;
  ViewWidget()->installEventFilter(&counter);
  NewFlick({});
  Settle();
  counter.paints = 0;
  ASSERT_EQ(SetTimer(FrameHwnd(), 1, 100, nullptr), 1u);
  Wheel(-120);
  QElapsedTimer waited;
  waited.start();
  while (g_flickState != FlickIdle && waited.elapsed() < 3000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  KillTimer(FrameHwnd(), 1);
  EXPECT_EQ(g_flickState, FlickIdle);
  EXPECT_GE(waited.elapsed(), 100);
  Settle();
  EXPECT_EQ(counter.paints, 1);
  ViewWidget()->removeEventFilter(&counter);
}

// Answers the Save dialog with a path (or cancels it with an empty one),
// confirms replacing, and notes the error message, if any.
struct SaveAnswers {
  QString path;
  QString error;
  bool sawDialog = false;
  bool dialogAsExpected = false;
  std::function<bool()> closeWhen = [] { return true; };

  bool operator()(QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (!closeWhen()) return false;
      sawDialog = true;
      dialogAsExpected = dialog->acceptMode() == QFileDialog::AcceptSave &&
                         dialog->fileMode() == QFileDialog::AnyFile &&
                         dialog->defaultSuffix().isEmpty() &&
                         !dialog->testOption(QFileDialog::DontConfirmOverwrite) &&
                         dialog->nameFilters() == QStringList{"All Files (*)"} &&
                         !FrameWidget()->isActiveWindow();
      if (path.isEmpty()) {
        dialog->reject();
        return true;
      }
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      name->setText(path);
      if (QFileInfo(path).isDir()) {
        // The dialog itself would open the folder.
        static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
      } else {
        static_cast<QDialog*>(dialog)->accept();
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (box->icon() == QMessageBox::Critical) {
        error = box->text();
        box->accept();
      } else if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        yes->click();  // replace the existing file
      }
    }
    return true;
  }
};

void ChooseSave(SaveAnswers& answers) {
  AnsweringDialogs(std::ref(answers), [] {
    SendMessageW(FrameHwnd(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0);
  });
}

TEST_F(Running, SaveIsEnabledOnceThereIsASampleAndWritesTheFlick) {
  // The dialog must leave no settings file of the toolkit's behind.
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  ASSERT_FALSE(config.isEmpty());
  QDir(config).removeRecursively();

  g_now = 1000;
  NewFlick({120});
  g_now = 1016;
  Wheel(120);
  g_now = 1040;
  Wheel(-120);
  QMenu* file = MenuNamed("&File");
  OpenAndClose(file);
  EXPECT_TRUE(ItemNamed(file, "&Save")->isEnabled());

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SaveAnswers answers;
  answers.path = dir.filePath("flick");  // no extension is added
  ChooseSave(answers);
  EXPECT_TRUE(answers.sawDialog);
  EXPECT_TRUE(answers.dialogAsExpected);
  EXPECT_TRUE(answers.error.isEmpty()) << answers.error.toStdString();
  QFile saved(answers.path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("0\t120\t120\r\n16\t120\t240\r\n40\t-120\t120\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"flick"});
  EXPECT_TRUE(QDir(config).isEmpty()) << "settings stored under " << config.toStdString();
}

TEST_F(Running, CancelledSaveWritesNothingWhileTicksGoOn) {
  NewFlick({120, 120});
  ASSERT_EQ(SetTimer(FrameHwnd(), 1, 100, nullptr), 1u);
  QElapsedTimer open;
  open.start();
  SaveAnswers answers;  // no path: cancel
  // Keep the dialog open until the timer, ticking inside it, has ended the flick.
  // The frame is disabled meanwhile: a wheel over it is no sample.
  std::size_t samplesWhileOpen = 0;
  answers.closeWhen = [&] {
    QWheelEvent event(QPointF(50, 50), ViewWidget()->mapToGlobal(QPointF(50, 50)), QPoint(0, 0),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ViewWidget(), &event);
    samplesWhileOpen = FlickSampleCount();
    return g_flickState == FlickIdle || open.elapsed() > 3000;
  };
  const QStringList before = QDir::current().entryList();
  ChooseSave(answers);
  KillTimer(FrameHwnd(), 1);
  EXPECT_TRUE(answers.sawDialog);
  EXPECT_EQ(g_flickState, FlickIdle);
  EXPECT_EQ(FlickSampleCount(), 2u);
  EXPECT_EQ(samplesWhileOpen, 2u);
  EXPECT_EQ(QDir::current().entryList(), before);
}

TEST_F(Running, FailedSaveNamesTheFileAndLeavesTheDiskAsItWas) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
  const QString folder = dir.filePath("folder");
  NewFlick({120, -120});
  for (const QString& path : {QString("/dev/full"), folder}) {
    SCOPED_TRACE(path.toStdString());
    SaveAnswers answers;
    answers.path = path;
    ChooseSave(answers);
    EXPECT_TRUE(answers.sawDialog);
    EXPECT_TRUE(answers.error.contains("\"" + path + "\"")) << answers.error.toStdString();
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"folder"});
}

}  // namespace

namespace {

// Last in this process: File, Exit with an unsaved flick ends the message
// loop at once with code 0.
TEST(ProgramEnd, ExitEndsTheProgramWithExitCodeZero) {
  NewFlick({120, 120});
  QAction* exitItem = ItemNamed(MenuNamed("&File"), "E&xit");
  ASSERT_NE(exitItem, nullptr);
  QTimer::singleShot(0, exitItem, &QAction::trigger);
  QTimer::singleShot(5000, [] { PostQuitMessage(99); });  // a watchdog
  EXPECT_EQ(AfxGetApp()->Run(), 0);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(g_timerId, 0u);
}

}  // namespace
