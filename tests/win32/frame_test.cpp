// The program's frame and view on real Win32, read back through the API:
// window classes, styles, the view's id and place, the caption, the menu and
// its enabling, and what wheel notifications and timer ticks do.
#include <cstdint>
#include <string>
#include <vector>

#include "program_fixture.h"
#include "res/resource.h"

namespace {

// Each test acts on the one live frame and view, mostly by sending a message, then looks for the
// effect in three places: window state asked of Win32, the recorder's globals, and the messages
// and dialogs logged by Watch. The fixture empties the record, the message queue and the log
// before each test, but the windows themselves carry over, size included. For repaints,
// PaintViewNow clears old marks before the action and RepaintRequested reads the new ones after
// it. Steps for a dialog must be queued before the command is sent, because the send returns only
// once the dialog has closed.
std::wstring MenuText(HMENU menu, int position) {
  wchar_t text[64] = {};
  ::GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
  return text;
}

// Asks for the item's type by position (the TRUE argument). The system checks cbSize, so it has to
// be filled in before the call. Since info starts zeroed, a position that does not exist reads as
// "not a separator".
bool IsSeparator(HMENU menu, int position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
  return (info.fType & MFT_SEPARATOR) != 0;
}

// ---- Window classes and styles

TEST_F(Program, ViewClassHasTheArrowTheWindowColourAndNoIcon) {
  // CS_VREDRAW 1 + CS_HREDRAW 2 + CS_DBLCLKS 8 = 0x000B, compared exactly so that an extra style
  // fails too. The two redraw bits make a change of height or width invalidate the whole client
  // area, which the layout test below relies on.
  EXPECT_EQ(::GetClassLongW(view_, GCL_STYLE), 0x000Bu) << "CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS";
  EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(view_, GCLP_HCURSOR)),
            ::LoadCursorW(nullptr, IDC_ARROW));
  // Without this, the comparison above would also pass if both handles were null.
  EXPECT_NE(::GetClassLongPtrW(view_, GCLP_HCURSOR), 0);
  // A class brush may be a system colour index plus one; the one is added because index 0 is a
  // valid colour while a brush of 0 means none.
  EXPECT_EQ(::GetClassLongPtrW(view_, GCLP_HBRBACKGROUND), COLOR_WINDOW + 1);
  EXPECT_EQ(::GetClassLongPtrW(view_, GCLP_HICON), 0);
  EXPECT_EQ(::GetClassLongPtrW(view_, GCLP_HICONSM), 0);
}

TEST_F(Program, FrameClassHasNoStyleCursorBrushOrIcon) {
  EXPECT_EQ(::GetClassLongW(frame_, GCL_STYLE), 0u);
  EXPECT_EQ(::GetClassLongPtrW(frame_, GCLP_HCURSOR), 0);
  EXPECT_EQ(::GetClassLongPtrW(frame_, GCLP_HBRBACKGROUND), 0);
  EXPECT_EQ(::GetClassLongPtrW(frame_, GCLP_HICON), 0);
  EXPECT_EQ(::GetClassLongPtrW(frame_, GCLP_HICONSM), 0);
}

// The frame's class has no cursor, so the cursor over the view's client
// area is the view's to set: the frame leaves it alone and the view sets
// its arrow, once per mouse message.
TEST_F(Program, FrameLeavesTheCursorOverTheViewToTheView) {
  // WM_SETCURSOR carries the hit-test code in the low word and the mouse message that caused it in
  // the high word.
  const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  // The wait cursor serves as a marker: neither window is expected to set it, so any change
  // between here and the check shows who interfered.
  HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  ::SetCursor(wait);
  // The answer matters as well as the cursor: default handling in a child asks its parent first
  // and stops if the parent returns TRUE, so FALSE is what lets the view go on to set its own
  // arrow.
  EXPECT_EQ(::SendMessageW(frame_, WM_SETCURSOR, reinterpret_cast<WPARAM>(view_), overClient),
            FALSE);
  EXPECT_EQ(::GetCursor(), wait) << "the frame set the cursor over the view";

  ::SendMessageW(view_, WM_SETCURSOR, reinterpret_cast<WPARAM>(view_), overClient);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW)) << "the view sets its arrow";
}

TEST_F(Program, ViewIsTheFramesOnlyChildWithASunkenEdgeAndNoBorder) {
  EXPECT_EQ(::GetWindow(frame_, GW_CHILD), view_);
  EXPECT_EQ(::GetWindow(view_, GW_HWNDNEXT), nullptr) << "the view is the only child";
  EXPECT_EQ(::GetParent(view_), frame_);
  EXPECT_EQ(::GetDlgCtrlID(view_), 59648) << "AFX_IDW_PANE_FIRST";

  const auto style = static_cast<DWORD>(::GetWindowLongW(view_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongW(view_, GWL_EXSTYLE));
  EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(style & WS_BORDER, 0u) << "no flat border, although the frame asks for one";
  EXPECT_NE(exStyle & WS_EX_CLIENTEDGE, 0u);
}

TEST_F(Program, FrameIsAnOverlappedWindowWithoutClientEdge) {
  const auto style = static_cast<DWORD>(::GetWindowLongW(frame_, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(::GetWindowLongW(frame_, GWL_EXSTYLE));
  // Compared with the full mask, not just with zero, because WS_OVERLAPPEDWINDOW combines caption,
  // system menu, sizing border and both boxes, and one missing bit must fail.
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(style & WS_CHILD, 0u);
  EXPECT_NE(style & WS_VISIBLE, 0u) << "shown by InitInstance";
  EXPECT_EQ(exStyle & WS_EX_CLIENTEDGE, 0u);
  EXPECT_EQ(::GetParent(frame_), nullptr);
}

TEST_F(Program, CaptionIsTheTitleAlone) {
  wchar_t caption[64] = {};
  EXPECT_EQ(::GetWindowTextW(frame_, caption, 64), 6);
  EXPECT_STREQ(caption, L"Dravin");
}

// ---- Layout

TEST_F(Program, ViewFillsTheClientAreaAtEverySize) {
  // Outer window sizes, both shrinking and growing. The view is compared with the client area the
  // frame really gets, so the test still holds if the system enforces a minimum on the smallest
  // one.
  const SIZE sizes[] = {{640, 480}, {300, 200}, {900, 700}, {120, 90}, {500, 400}};
  for (const SIZE size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << "x" << size.cy);
    PaintViewNow();
    ASSERT_TRUE(::SetWindowPos(frame_, nullptr, 0, 0, size.cx, size.cy,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    // GetWindowRect answers in screen coordinates and GetClientRect in the frame's own, so the
    // view's rectangle is mapped as two points before they are compared. It includes the view's
    // sunken edge.
    RECT client{}, view{};
    ::GetClientRect(frame_, &client);
    ::GetWindowRect(view_, &view);
    ::MapWindowPoints(HWND_DESKTOP, frame_, reinterpret_cast<POINT*>(&view), 2);
    EXPECT_TRUE(::EqualRect(&client, &view))
        << "view " << view.left << "," << view.top << "-" << view.right << "," << view.bottom
        << " client " << client.right << "x" << client.bottom;
    const Repaint repaint = RepaintRequested();
    EXPECT_TRUE(repaint.whole) << "a change of size repaints the whole view";
    EXPECT_TRUE(repaint.erased);
  }
}

// ---- Menu

TEST_F(Program, MenuBarHoldsFileAndHelpWithTheirItemsInOrder) {
  HMENU bar = ::GetMenu(frame_);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(::GetMenuItemCount(bar), 2);
  EXPECT_EQ(MenuText(bar, 0), L"&File");
  EXPECT_EQ(MenuText(bar, 1), L"&Help");

  HMENU file = ::GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(::GetMenuItemCount(file), 3);
  EXPECT_EQ(MenuText(file, 0), L"E&xit");
  EXPECT_EQ(::GetMenuItemID(file, 0), static_cast<UINT>(ID_APP_EXIT));
  EXPECT_TRUE(IsSeparator(file, 1));
  EXPECT_EQ(MenuText(file, 2), L"&Save");
  EXPECT_EQ(::GetMenuItemID(file, 2), static_cast<UINT>(ID_FILE_SAVE_DATA));

  HMENU help = ::GetSubMenu(bar, 1);
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(::GetMenuItemCount(help), 1);
  EXPECT_EQ(MenuText(help, 0), L"&About...");
  EXPECT_EQ(::GetMenuItemID(help, 0), static_cast<UINT>(ID_APP_ABOUT));
}

// The enabling the frame gives each item as its pop-up opens.
bool GreyedWhenOpened(HWND frame, int popup, UINT id) {
  // Sends the message that precedes a pop-up, without showing a menu, so the enabling is computed
  // now. The low word of lParam is the pop-up's position; FALSE in the high word says it is not
  // the system menu.
  HMENU menu = ::GetSubMenu(::GetMenu(frame), popup);
  ::SendMessageW(frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(popup, FALSE));
  // An id that is not in the menu gives a state with all bits set and so also reads as greyed.
  return (::GetMenuState(menu, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) != 0;
}

TEST_F(Program, SaveIsGreyedUntilTheFirstNotificationThenStaysAvailable) {
  EXPECT_TRUE(GreyedWhenOpened(frame_, 0, ID_FILE_SAVE_DATA)) << "no sample yet";
  EXPECT_FALSE(GreyedWhenOpened(frame_, 0, ID_APP_EXIT));
  EXPECT_FALSE(GreyedWhenOpened(frame_, 1, ID_APP_ABOUT));

  Wheel(view_, 120);
  EXPECT_FALSE(GreyedWhenOpened(frame_, 0, ID_FILE_SAVE_DATA)) << "while the flick is recorded";
  ::SendMessageW(frame_, WM_TIMER, 1, 0);
  ::SendMessageW(frame_, WM_TIMER, 1, 0);
  // The wheel message left the flick spinning; the first tick moves it to settling and the second
  // to idle. The samples outlive the flick, which is why Save stays enabled.
  ASSERT_EQ(g_flickState, FlickIdle);
  EXPECT_FALSE(GreyedWhenOpened(frame_, 0, ID_FILE_SAVE_DATA)) << "after the flick has ended";
  EXPECT_FALSE(GreyedWhenOpened(frame_, 0, ID_APP_EXIT));
}

// A Save command that its enabling handler disables is dropped; an enabled
// one opens the Save dialog, owned by the frame, which is disabled meanwhile.
TEST_F(Program, SaveCommandOpensTheDialogOnlyWithSamples) {
  ::SendMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0);
  EXPECT_TRUE(Watch::Dialogs().empty()) << "no sample: the command is dropped";

  Wheel(view_, -120);
  ::SendMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0);
  // No step was queued, so Watch cancels the dialog by itself. ASSERT rather than EXPECT, because
  // the lines below index the first entry.
  ASSERT_EQ(Watch::Dialogs().size(), 1u)
      << "the Save dialog, cancelled, and no message box after it";
  EXPECT_EQ(Watch::Dialogs()[0].owner, frame_);
  // Noted by the hook when the dialog was activated; by now the frame has been enabled again, so
  // it could not be asked here.
  EXPECT_FALSE(Watch::Dialogs()[0].ownerEnabled);
  EXPECT_TRUE(::IsWindowEnabled(frame_)) << "enabled again once the dialog has closed";
  EXPECT_EQ(FlickSampleCount(), 1u) << "cancelling changes nothing";
}

// File, Save through the real Save dialog, into a fresh folder.
class SaveThroughTheDialog : public Program {
 protected:
  void SetUp() override {
    // The base class comes first: it clears the record, which would otherwise wipe out the two
    // samples made below.
    Program::SetUp();
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its answer with a backslash, so none is added. Process id and tick count
    // keep runs apart, and CreateDirectoryW fails on an existing folder, so the assertion proves
    // this one is new.
    dir_ = std::wstring(temp) + L"dravin-dialog-" + std::to_wstring(::GetCurrentProcessId()) +
           L"-" + std::to_wstring(::GetTickCount64());
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));
    // Two notifications read at 500 and 512 ms.
    previous_ = FlickSetClock(&Reading);
    // The clock is set before each notification, since the reading is taken while the message is
    // handled.
    reading_ = 500;
    Wheel(view_, 120);
    reading_ = 512;
    Wheel(view_, -360);
  }
  void TearDown() override {
    // The replaced clock goes back first, so later tests don't read the frozen value. The folder
    // must then be emptied and the search handle closed before it can be removed. Attributes are
    // reset because DeleteFileW refuses a read-only file, which one test leaves behind; it also
    // refuses directories, so "." and ".." need no filter.
    FlickSetClock(previous_);
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((dir_ + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring path = dir_ + L"\\" + found.cFileName;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
      } while (::FindNextFileW(find, &found));
      ::FindClose(find);
    }
    ::RemoveDirectoryW(dir_.c_str());
    Program::TearDown();
  }

  // Static, like reading_, so that it can be passed as a plain function with no object.
  static std::int32_t Reading() { return reading_; }

  static std::string Contents(const std::wstring& path) {
    std::string bytes;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // A marker distinct from the empty string, so a file that was never written is not mistaken
    // for an empty one.
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    ::CloseHandle(file);
    return bytes;
  }

  static void Save() { ::SendMessageW(frame_, WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_DATA, 0), 0); }

  // Each row is time since the first notification, delta and running position: 500 - 500 = 0 and
  // 512 - 500 = 12 ms; 120, then 120 - 360 = -240.
  static constexpr char kBytes[] = "0\t120\t120\r\n12\t-360\t-240\r\n";
  static inline std::int32_t reading_ = 0;
  std::wstring dir_;
  FlickClock previous_ = nullptr;
};

TEST_F(SaveThroughTheDialog, WritesTheSamplesToTheNonAsciiNameChosen) {
  const std::wstring path = dir_ + L"\\\u0420\u044b\u0432\u043e\u043a \u00e9\u4e2d.txt";
  Watch::Script().push_back(Watch::ChooseFile(path));
  Save();
  ASSERT_EQ(Watch::Dialogs().size(), 1u) << "the Save dialog only: no message box";
  EXPECT_EQ(Contents(path), kBytes);
}

TEST_F(SaveThroughTheDialog, OverAnExistingFileReplacesItAfterTheQuestion) {
  const std::wstring path = dir_ + L"\\\u0434\u0430\u043d\u043d\u044b\u0435.txt";
  {
    // Opened without sharing, so the handle has to be closed before the program can write to the
    // same file.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ::WriteFile(file, "a much longer old content\r\n", 27, &n, nullptr);
    ::CloseHandle(file);
  }
  Watch::Script().push_back(Watch::ChooseFile(path));
  Watch::Script().push_back(Watch::Press(IDYES));  // replace it
  Save();
  ASSERT_EQ(Watch::Dialogs().size(), 2u) << "the Save dialog and its question";
  // The old content has 27 bytes and the new 25, so a save that overwrote without truncating would
  // leave two stray bytes and fail here.
  EXPECT_EQ(Contents(path), kBytes);
}

// A save that fails shows a message box, owned by the frame, that names
// the file and gives the reason; the existing file is left as it was.
TEST_F(SaveThroughTheDialog, FailureOverAReadOnlyFileIsReportedAndKeepsTheFile) {
  const std::wstring path = dir_ + L"\\\u0441\u0442\u0430\u0440\u044b\u0439.txt";
  const std::string old = "old\r\n";
  {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ::WriteFile(file, old.data(), static_cast<DWORD>(old.size()), &n, nullptr);
    ::CloseHandle(file);
  }
  // Set only after the content is written and the handle closed; from here on, opening the file
  // for writing is refused.
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  Watch::Script().push_back(Watch::ChooseFile(path));
  Watch::Script().push_back(Watch::Press(IDYES));
  Watch::Script().push_back(Watch::Press(IDOK));
  Save();
  ASSERT_EQ(Watch::Dialogs().size(), 3u) << "Save dialog, question, message box";
  const Watch::Dialog& box = Watch::Dialogs()[2];
  EXPECT_EQ(box.owner, frame_);
  const std::size_t named = box.text.find(path);
  ASSERT_NE(named, std::wstring::npos) << "the message names the file";
  // More than three characters must follow the path, so a little closing punctuation does not pass
  // for a reason.
  EXPECT_GT(box.text.size(), named + path.size() + 3) << "and gives a reason after the name";
  EXPECT_EQ(Contents(path), old);
}

// No keyboard shortcut: Ctrl+S reaches the view as a plain key.
TEST_F(Program, FrameHasNoAcceleratorTable) {
  EXPECT_EQ(::LoadAcceleratorsW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)),
            nullptr);
}

// ---- Focus

TEST_F(Program, FrameHandsTheFocusToTheView) {
  ::SetFocus(nullptr);
  ::SetFocus(frame_);
  EXPECT_EQ(::GetFocus(), view_);
}

// ---- Wheel

struct WheelCase {
  short delta;
  WORD keys;
  POINT at;
};

TEST_F(Program, EachWheelMessageIsOneSampleAndGoesOnToTheFrame) {
  // Running totals are 120, 0, 120, 121, -32647, 120, 120. The rows take in both ends of the
  // signed 16-bit delta, and the last shows that a zero delta is still a sample.
  const WheelCase cases[] = {
      {120, 0, {10, 10}},
      {-120, 0, {10, 10}},
      {120, MK_CONTROL | MK_SHIFT, {-5, 3000}},  // keys and position do not matter
      {1, MK_LBUTTON, {0, 0}},
      {-32768, 0, {100, 100}},
      {32767, MK_MBUTTON, {-32768, 32767}},
      {0, 0, {1, 1}},
  };
  PaintViewNow();
  std::int32_t total = 0;
  std::size_t samples = 0;
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "delta " << c.delta << " keys " << c.keys);
    // Emptied for each case so that the counts below belong to a single message.
    Watch::SentMessages().clear();
    Wheel(view_, c.delta, c.keys, c.at);
    total = WrapAdd(total, c.delta);
    ++samples;
    ASSERT_EQ(FlickSampleCount(), samples) << "exactly one sample";
    EXPECT_EQ(g_deltas.back(), c.delta);
    EXPECT_EQ(g_positions.back(), total);
    EXPECT_EQ(Watch::Count(view_, WM_MOUSEWHEEL), 1);
    EXPECT_EQ(Watch::Count(frame_, WM_MOUSEWHEEL), 1) << "passed on to the frame";
  }
  EXPECT_EQ(g_flickState, FlickSpinning);
  EXPECT_FALSE(RepaintRequested().any) << "no repaint while a flick is recorded";
}

// The other half of the test above: as the frame records nothing itself, the copy passed on to it
// does not count a notification twice.
TEST_F(Program, WheelMessageToTheFrameItselfRecordsNothing) {
  Wheel(frame_, 120);
  EXPECT_EQ(FlickSampleCount(), 0u);
  EXPECT_EQ(g_flickState, FlickIdle);
}

// ---- Timer

TEST_F(Program, FrameRunsTimerOneAndEachOfItsTicksIsOneStep) {
  EXPECT_EQ(g_timerId, 1u);
  PaintViewNow();
  Wheel(view_, 120);
  ASSERT_EQ(g_flickState, FlickSpinning);

  // Handle the queue as the message loop would, stopping after each tick.
  std::vector<FlickState> afterTick;
  // Bounds the wait if the timer never fires; the 50 ms limit on each wait below keeps this check
  // running while the queue is empty.
  const ULONGLONG deadline = ::GetTickCount64() + 5000;
  // Ends right at the second tick: another turn could dispatch the WM_PAINT that this tick causes,
  // and the repaint checked below would already be gone.
  while (afterTick.size() < 2 && ::GetTickCount64() < deadline) {
    MSG msg;
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      continue;
    }
    const bool tick = msg.message == WM_TIMER && msg.hwnd == frame_;
    if (tick) {
      EXPECT_EQ(msg.wParam, 1u);
    }
    ::DispatchMessageW(&msg);
    if (tick) afterTick.push_back(g_flickState);
  }
  EXPECT_EQ(afterTick, (std::vector<FlickState>{FlickSettling, FlickIdle}));
  const Repaint repaint = RepaintRequested();
  EXPECT_TRUE(repaint.whole) << "the tick that ends the flick repaints the whole view";
  EXPECT_TRUE(repaint.erased);
}

// Every WM_TIMER that reaches the frame or the view, whatever its id, is
// one tick; only the tick that ends a flick asks for a repaint.
TEST_F(Program, TimerMessagesOfAnyIdToFrameOrViewAreTicks) {
  // Two targets by three ids make six rounds. Each ends with the flick idle and the view painted,
  // which is the state the next one starts from.
  for (const bool toView : {false, true}) {
    for (const WPARAM id : {WPARAM{1}, WPARAM{0}, WPARAM{0xBEEF}}) {
      SCOPED_TRACE(testing::Message() << (toView ? "view" : "frame") << " id " << id);
      HWND target = toView ? view_ : frame_;
      PaintViewNow();
      ::SendMessageW(target, WM_TIMER, id, 0);
      EXPECT_EQ(g_flickState, FlickIdle);
      EXPECT_FALSE(RepaintRequested().any) << "idle tick";

      // Goes to the view in both halves, as only the view records; just the ticks change target.
      Wheel(view_, 120);
      ::SendMessageW(target, WM_TIMER, id, 0);
      EXPECT_EQ(g_flickState, FlickSettling);
      EXPECT_FALSE(RepaintRequested().any) << "settling tick";

      ::SendMessageW(target, WM_TIMER, id, 0);
      EXPECT_EQ(g_flickState, FlickIdle);
      // Reading the request also paints the view, so the tick after the end starts with nothing
      // marked.
      const Repaint repaint = RepaintRequested();
      EXPECT_TRUE(repaint.whole) << "ending tick";
      EXPECT_TRUE(repaint.erased);

      ::SendMessageW(target, WM_TIMER, id, 0);
      EXPECT_FALSE(RepaintRequested().any) << "tick after the end";
    }
  }
}

}  // namespace
