#include "export/flickexport.h"

#include <cerrno>
#include <cstdint>

#include "flick/flick.h"

unsigned long FlickSaveEnableFlag() { return static_cast<unsigned long>(FlickSampleCount()); }

namespace {

// "%d" of a 32-bit value, without the locale and format parsing of printf.
char* FormatInt(char* out, std::int32_t value) {
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

int FlickWriteSamples(std::FILE* stream) {
  const std::size_t n = FlickSampleCount();
  if (n == 0) return 0;
  const std::int32_t first = FlickFirstTime();
  // Lines are gathered in a buffer and written in blocks; a line is at
  // most 3 * 11 + 4 bytes.
  char buffer[64 * 1024];
  char* out = buffer;
  for (std::size_t i = 0; i < n; ++i) {
    out = FormatInt(out, WrapSub(FlickTimeAt(i), first));
    *out++ = '\t';
    out = FormatInt(out, FlickDeltaAt(i));
    *out++ = '\t';
    out = FormatInt(out, FlickPositionAt(i));
    *out++ = '\r';
    *out++ = '\n';
    if (out - buffer > static_cast<std::ptrdiff_t>(sizeof(buffer) - 64) || i + 1 == n) {
      const std::size_t size = static_cast<std::size_t>(out - buffer);
      errno = 0;
      if (std::fwrite(buffer, 1, size, stream) != size) return errno != 0 ? errno : EIO;
      out = buffer;
    }
  }
  return 0;
}
