// The program as it starts, before any wheel notification: caption, menu,
// the view's layout, edge and background, the centred prompt, and File,
// Save greyed with its command dropped. A process of its own, so that the
// flick record is still empty.
#include <QFileDialog>
#include <QFontMetrics>

#include "qt_fixture.h"
#include "view/flickgraph.h"

using namespace qttest;

namespace {

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

TEST(ProgramStart, CaptionIsTheTitleAlone) {
  EXPECT_EQ(FrameWidget()->windowTitle(), QStringLiteral("Dravin"));
  wchar_t text[64] = {};
  GetWindowTextW(FrameHwnd(), text, 64);
  EXPECT_STREQ(text, L"Dravin");
}

TEST(ProgramStart, MenuBarHoldsFileAndHelpWithTheirItemsAndNoShortcuts) {
  struct Popup {
    QString title;
    QStringList items;  // "" is a separator
  };
  const Popup expected[] = {{"&File", {"E&xit", "", "&Save"}}, {"&Help", {"&About..."}}};
  const QList<QAction*> bar = FrameWidget()->menuBar()->actions();
  ASSERT_EQ(bar.size(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].title.toStdString());
    EXPECT_EQ(bar[i]->text(), expected[i].title);
    ASSERT_NE(bar[i]->menu(), nullptr);
    const QList<QAction*> items = bar[i]->menu()->actions();
    ASSERT_EQ(items.size(), expected[i].items.size());
    for (int j = 0; j < items.size(); ++j) {
      EXPECT_EQ(items[j]->isSeparator(), expected[i].items[j].isEmpty());
      EXPECT_EQ(items[j]->text(), expected[i].items[j]);
      EXPECT_TRUE(items[j]->shortcut().isEmpty());
    }
  }
  // The same menu as the framework sees it.
  HMENU menu = GetMenu(FrameHwnd());
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(ID_APP_EXIT));
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);
  EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(ID_FILE_SAVE_DATA));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 1), 0), static_cast<UINT>(ID_APP_ABOUT));
}

TEST(ProgramStart, ViewFillsTheFrameInsideASunkenEdge) {
  for (const QSize size : {QSize(640, 480), QSize(333, 251)}) {
    FrameWidget()->resize(size);
    Settle();
    RECT frameClient{}, viewClient{};
    GetClientRect(FrameHwnd(), &frameClient);
    GetClientRect(ViewHwnd(), &viewClient);
    QWidget* outer = QtOuterWidget(ViewHwnd());
    EXPECT_EQ(outer->geometry(), QRect(0, 0, frameClient.right, frameClient.bottom));
    EXPECT_EQ(FrameWidget()->centralWidget()->size(), QSize(frameClient.right, frameClient.bottom));
    EXPECT_EQ(viewClient.left, 0);
    EXPECT_EQ(viewClient.top, 0);
    EXPECT_EQ(viewClient.right, frameClient.right - 4);
    EXPECT_EQ(viewClient.bottom, frameClient.bottom - 4);
    EXPECT_EQ(ViewWidget()->geometry(), QRect(2, 2, viewClient.right, viewClient.bottom));

    // The edge: two rings of shades, none of them the background.
    const QImage edge = outer->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 2; ++i) {
      for (const QPoint p : {QPoint(i, edge.height() / 2), QPoint(edge.width() / 2, i),
                             QPoint(edge.width() - 1 - i, edge.height() / 2),
                             QPoint(edge.width() / 2, edge.height() - 1 - i)}) {
        EXPECT_NE(edge.pixelColor(p), kBase) << p.x() << "," << p.y();
      }
    }
    EXPECT_NE(edge.pixelColor(0, 5), edge.pixelColor(edge.width() - 1, 5));  // sunken: dark vs light
  }
  EXPECT_EQ(ViewWidget()->cursor().shape(), Qt::ArrowCursor);
}

// The prompt: dark text in a box of exactly the measured extent at the
// centred origin, the background colour everywhere else.
TEST(ProgramStart, PromptIsCentredInItsMeasuredBox) {
  for (const QSize size : {QSize(640, 480), QSize(301, 200), QSize(120, 90)}) {
    FrameWidget()->resize(size);
    const QImage image = GrabView();
    RECT client{};
    GetClientRect(ViewHwnd(), &client);
    ASSERT_EQ(image.size(), QSize(client.right, client.bottom));
    const QFontMetrics fm(ViewWidget()->font());
    const SIZE extent{fm.horizontalAdvance(QString::fromWCharArray(kFlickPrompt)), fm.height()};
    const CPoint at = FlickPromptOrigin(client, extent);
    const QRect box = QRect(at.x, at.y, extent.cx, extent.cy) & image.rect();
    SCOPED_TRACE(std::to_string(client.right) + "x" + std::to_string(client.bottom));

    int dark = 0, stray = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (!box.contains(x, y)) {
          stray += c != kBase ? 1 : 0;
          continue;
        }
        dark += qGray(c.rgb()) < 64 ? 1 : 0;
      }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_GT(dark, 20);
  }
}

// The prompt in the desktop's text colour on its base colour: outside the
// text's box only the base colour, inside it blends of the two, and the
// text as readable as the palette's own pair of colours.
TEST(ProgramStart, PromptIsInTheDesktopTextColourOnItsBaseColour) {
  FrameWidget()->resize(400, 300);
  for (const Colours& c : kDesktopColours) {
    SCOPED_TRACE(c.name);
    DesktopColours colours(c.text, c.base);
    const QImage image = GrabView();
    RECT client{};
    GetClientRect(ViewHwnd(), &client);
    const QFontMetrics fm(ViewWidget()->font());
    const SIZE extent{fm.horizontalAdvance(QString::fromWCharArray(kFlickPrompt)), fm.height()};
    const CPoint at = FlickPromptOrigin(client, extent);
    const QRect box = QRect(at.x, at.y, extent.cx, extent.cy);
    ASSERT_TRUE(image.rect().contains(box));

    int stray = 0, unblended = 0, inked = 0;
    double best = 1;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor p = image.pixelColor(x, y);
        if (!box.contains(x, y)) {
          stray += p != c.base ? 1 : 0;
          continue;
        }
        // Each channel lies between the base's and the text's.
        const auto between = [](int v, int a, int b) {
          return v >= std::min(a, b) - 1 && v <= std::max(a, b) + 1;
        };
        unblended += between(p.red(), c.base.red(), c.text.red()) &&
                             between(p.green(), c.base.green(), c.text.green()) &&
                             between(p.blue(), c.base.blue(), c.text.blue())
                         ? 0
                         : 1;
        const double contrast = Contrast(p, c.base);
        best = std::max(best, contrast);
        inked += contrast >= 4.5 ? 1 : 0;
      }
    }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(unblended, 0);
    // No box of another colour behind the text: its corners are the base.
    EXPECT_EQ(image.pixelColor(box.topLeft()), c.base);
    EXPECT_EQ(image.pixelColor(box.bottomRight()), c.base);
    EXPECT_GT(inked, 40) << "readable text pixels";
    EXPECT_GE(best, Contrast(c.text, c.base) * 0.9);
  }
}

TEST(ProgramStart, SaveIsGreyedAndItsCommandDropped) {
  QMenu* file = MenuNamed("&File");
  ASSERT_NE(file, nullptr);
  OpenAndClose(file);
  EXPECT_FALSE(ItemNamed(file, "&Save")->isEnabled());
  EXPECT_TRUE(ItemNamed(file, "E&xit")->isEnabled());
  EXPECT_TRUE(MenuNamed("&Help")->menuAction()->isEnabled());

  int dialogs = 0;
  AnsweringDialogs(
      [&](QWidget* modal) {
        ++dialogs;
        modal->close();
        return true;
      },
      [] {
        PostMessageW(FrameHwnd(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0);
        for (int i = 0; i < 10; ++i) Settle();
      });
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(FlickSampleCount(), 0u);
}

}  // namespace

// Last in this process: the close box ends the message loop with code 0,
// without a question, the frame gone.
TEST(ProgramEnd, CloseBoxEndsTheProgramWithExitCodeZero) {
  int dialogs = 0;
  int exitCode = -1;
  AnsweringDialogs(
      [&](QWidget* modal) {
        ++dialogs;
        modal->close();
        return true;
      },
      [&] {
        QTimer::singleShot(0, [] { FrameWidget()->close(); });
        QTimer::singleShot(5000, [] { PostQuitMessage(99); });  // a watchdog
        exitCode = AfxGetApp()->Run();
      });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  EXPECT_EQ(g_timerId, 0u);
}
