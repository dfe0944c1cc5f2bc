#include "export/flickexport.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "flick/flick.h"

unsigned long FlickSaveEnableFlag() { return static_cast<unsigned long>(FlickSampleCount()); }

namespace {

// "%d" of a 32-bit value, without the locale and format parsing of printf.
// Digits go out four at a time from a table of all four-digit groups; a
// number is split into groups first, so that few divisions depend on each
// other.
struct DigitGroups {
  char digits[4 * 10000];
  constexpr DigitGroups() : digits() {
    for (int i = 0; i < 10000; ++i) {
      digits[4 * i + 0] = static_cast<char>('0' + i / 1000);
      digits[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
      digits[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
      digits[4 * i + 3] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitGroups kGroups;

// Four digits of v < 10000, leading zeros included.
inline char* PutGroup(char* out, std::uint32_t v) {
  std::memcpy(out, kGroups.digits + 4 * v, 4);
  return out + 4;
}

// The digits of v < 10000 without leading zeros. Always stores four bytes:
// the buffer has room, and what lies past the end is overwritten next.
inline char* PutLeading(char* out, std::uint32_t v) {
  const std::uint32_t skip = v < 10 ? 3 : v < 100 ? 2 : v < 1000 ? 1 : 0;
  std::memcpy(out, kGroups.digits + 4 * v + skip, 4);
  return out + 4 - skip;
}

inline char* FormatInt(char* out, std::int32_t value) {
  std::uint32_t m = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    m = 0u - m;
  }
  if (m < 10000) return PutLeading(out, m);
  if (m < 100000000) {
    out = PutLeading(out, m / 10000);
    return PutGroup(out, m % 10000);
  }
  out = PutLeading(out, m / 100000000);  // at most 21
  const std::uint32_t low = m % 100000000;
  out = PutGroup(out, low / 10000);
  return PutGroup(out, low % 10000);
}

}  // namespace

int FlickWriteSamples(std::FILE* stream) {
  const std::size_t n = FlickSampleCount();
  if (n == 0) return 0;
  const std::int32_t first = FlickFirstTime();
  // Lines are gathered in a large buffer and written in few blocks, since
  // every write costs the system something of its own; a small one on the
  // stack does when no memory is left. A line is at most 3 * 11 + 4 bytes.
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  constexpr std::size_t kLineMax = 64;
  const std::unique_ptr<char[]> heap(new (std::nothrow) char[kBlock]);
  char fallback[4096];
  char* const buffer = heap ? heap.get() : fallback;
  char* const limit = buffer + (heap ? kBlock : sizeof fallback) - kLineMax;
  char* out = buffer;
  for (std::size_t i = 0; i < n; ++i) {
    out = FormatInt(out, WrapSub(FlickTimeAt(i), first));
    *out++ = '\t';
    out = FormatInt(out, FlickDeltaAt(i));
    *out++ = '\t';
    out = FormatInt(out, FlickPositionAt(i));
    std::memcpy(out, "\r\n", 2);
    out += 2;
    if (out > limit || i + 1 == n) {
      const std::size_t size = static_cast<std::size_t>(out - buffer);
      errno = 0;
      if (std::fwrite(buffer, 1, size, stream) != size) return errno != 0 ? errno : EIO;
      out = buffer;
    }
  }
  return 0;
}
