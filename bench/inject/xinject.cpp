// Injects wheel notches into an X server through XTest: a press and a
// release of one wheel button per notch, sent together and flushed at once,
// on a schedule of its own (a fixed rate, bursts, or as fast as the server
// takes them). Writes the time at which each notch was sent, in nanoseconds
// of CLOCK_MONOTONIC (or CLOCK_MONOTONIC_RAW, the clock Wine's performance
// counter reads), one per line, so that the benchmarks can set what the
// programs recorded against what was sent.
//
//   xinject [options]
//     --count N        notches to send (default 1000; 0 with --at only moves)
//     --rate R         notches per second; 0 = as fast as the server takes them
//     --burst B        send B notches back to back, then wait --gap ms
//     --gap MS         bursts start every MS milliseconds (default 50)
//     --button K       4 (up, default) or 5 (down)
//     --at X,Y         move the pointer there first
//     --times FILE     write the send times there
//     --clock raw      CLOCK_MONOTONIC_RAW instead of CLOCK_MONOTONIC
//
// On standard output: "<notches> <ns from the first to the last send>
// <ns until the server had handled all>".
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

clockid_t g_clock = CLOCK_MONOTONIC;

std::int64_t Now() {
  timespec ts{};
  clock_gettime(g_clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Waits until the clock reads at least `when`: asleep while far from it,
// spinning for the last stretch, which a sleep would overshoot.
void WaitUntil(std::int64_t when) {
  constexpr std::int64_t kSpin = 200000;  // ns
  for (;;) {
    const std::int64_t left = when - Now();
    if (left <= 0) return;
    if (left > kSpin) {
      const std::int64_t until = when - kSpin;
      timespec ts{static_cast<time_t>(until / 1000000000), static_cast<long>(until % 1000000000)};
      clock_nanosleep(g_clock, TIMER_ABSTIME, &ts, nullptr);
    }
  }
}

[[noreturn]] void Usage(const char* why) {
  std::fprintf(stderr, "xinject: %s\n", why);
  std::exit(2);
}

long Number(const char* text, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != 0 || v < 0) Usage(what);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1000, rate = 0, burst = 0, gapMs = 50, button = 4;
  int atX = -1, atY = -1;
  const char* timesPath = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    if (i + 1 >= argc) Usage(("no value after " + opt).c_str());
    const char* value = argv[++i];
    if (opt == "--count") {
      count = Number(value, "--count needs a number");
    } else if (opt == "--rate") {
      rate = Number(value, "--rate needs a number");
    } else if (opt == "--burst") {
      burst = Number(value, "--burst needs a number");
    } else if (opt == "--gap") {
      gapMs = Number(value, "--gap needs a number");
    } else if (opt == "--button") {
      button = Number(value, "--button needs 4 or 5");
      if (button != 4 && button != 5) Usage("--button needs 4 or 5");
    } else if (opt == "--at") {
      if (std::sscanf(value, "%d,%d", &atX, &atY) != 2) Usage("--at needs X,Y");
    } else if (opt == "--times") {
      timesPath = value;
    } else if (opt == "--clock") {
      if (std::strcmp(value, "raw") == 0) {
        g_clock = CLOCK_MONOTONIC_RAW;
      } else if (std::strcmp(value, "monotonic") != 0) {
        Usage("--clock needs raw or monotonic");
      }
    } else {
      Usage(("unknown option " + opt).c_str());
    }
  }
  if (count == 0 && atX < 0) Usage("--count must be at least 1");

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) Usage("cannot open the display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) Usage("the server has no XTest");
  // Sleeps end when asked, not up to 50 us later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

  if (atX >= 0) {
    XTestFakeMotionEvent(display, -1, atX, atY, CurrentTime);
    XSync(display, False);
  }

  std::vector<std::int64_t> sent(static_cast<std::size_t>(count));
  const std::int64_t start = Now();
  std::int64_t due = start;
  const auto keycode = static_cast<unsigned>(button);
  for (long k = 0; k < count; ++k) {
    if (burst > 0) {
      if (k > 0 && k % burst == 0) due += gapMs * 1000000;
      WaitUntil(due);
    } else if (rate > 0) {
      WaitUntil(start + k * 1000000000LL / rate);
    }
    sent[static_cast<std::size_t>(k)] = Now();
    XTestFakeButtonEvent(display, keycode, True, CurrentTime);
    XTestFakeButtonEvent(display, keycode, False, CurrentTime);
    XFlush(display);
  }
  XSync(display, False);
  const std::int64_t handled = Now();
  XCloseDisplay(display);

  if (timesPath != nullptr) {
    std::FILE* out = std::fopen(timesPath, "w");
    if (out == nullptr) Usage("cannot write the times file");
    for (const std::int64_t t : sent) std::fprintf(out, "%lld\n", static_cast<long long>(t));
    if (std::fclose(out) != 0) Usage("cannot write the times file");
  }
  const std::int64_t first = count > 0 ? sent.front() : start;
  const std::int64_t last = count > 0 ? sent.back() : start;
  std::printf("%ld %lld %lld\n", count, static_cast<long long>(last - first),
              static_cast<long long>(handled - first));
  return 0;
}
