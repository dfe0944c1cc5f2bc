/*
 * Maps flick samples to pixels and draws them as one connected line, or centres the prompt when
 * the count is zero.
 */
#include "view/flickgraph.h"

#include "flick/flick.h"

CPoint FlickPointAt(std::size_t i) {
  const std::int32_t dt = WrapSub(FlickTimeAt(i), FlickFirstTime());
  // With dt 30 and position 500, the point is (70, 20).
  const int x = WrapAdd(WrapMul(kFlickPixelsPerMs, dt), kFlickOrigin);
  const int y = WrapAdd(FlickPositionAt(i) / kFlickUnitsPerPixel, kFlickOrigin);
  return CPoint(x, y);
}

CPoint FlickPromptOrigin(const RECT& client, SIZE extent) {
  // Assumes client starts at (0, 0); an extent larger than the client gives negative coordinates.
  return CPoint(WrapSub(client.right, extent.cx) / 2, WrapSub(client.bottom, extent.cy) / 2);
}

void FlickDraw(CDC& dc, const RECT& client) {
  const std::size_t n = FlickSampleCount();
  if (n == 0) {
    const CSize extent = dc.GetTextExtent(kFlickPrompt, kFlickPromptLength);
    const CPoint at = FlickPromptOrigin(client, extent);
    dc.TextOut(at.x, at.y, kFlickPrompt, kFlickPromptLength);
    return;
  }
  dc.MoveTo(kFlickOrigin, kFlickOrigin);
  for (std::size_t i = 0; i < n; ++i) {
    const CPoint p = FlickPointAt(i);
    dc.LineTo(p.x, p.y);
  }
}
