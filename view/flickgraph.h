// The figure the view shows: the polyline of the current flick, or the
// prompt while there is none. Pure functions of the flick record, the
// client size and the prompt's extent, drawn on any CDC.
#pragma once

#include <cstddef>

#include "platform/dc.h"
#include "platform/types.h"

inline constexpr wchar_t kFlickPrompt[] = L"Flick your mouse wheel!";
inline constexpr int kFlickPromptLength = 23;
inline constexpr int kFlickOrigin = 10;        // start point and offset, pixels
inline constexpr int kFlickPixelsPerMs = 2;
inline constexpr int kFlickUnitsPerPixel = 50;

// Point of sample i (i below the sample count), device pixels.
CPoint FlickPointAt(std::size_t i);

// Top-left corner of the centred prompt.
CPoint FlickPromptOrigin(const RECT& client, SIZE extent);

// Draws the figure for the record as it stands.
void FlickDraw(CDC& dc, const RECT& client);
