// Moon marker: the sub-lunar point as a small disc whose filled part is the
// moon's lit part, turned towards the sun, drawn in XOR like the sun marker.
#pragma once
#include <cstdint>

// The marker's disc: 15 pixels wide and 11 high, round on the 4:3 screen.
constexpr int kMoonHalfWidth = 7;
constexpr int kMoonHalfHeight = 5;
constexpr int kMoonBoxPixels = (2 * kMoonHalfWidth + 1) * (2 * kMoonHalfHeight + 1);

// Offsets (from the disc's centre) of the pixels the marker changes for a moon
// at elongation degrees from the sun (0 new, 180 full), the sun lying in screen
// direction (towardsX, towardsY) (pixels, y down): the lit part filled, the
// rest of the disc as its outline. Writes them to dx, dy; returns how many.
int MoonShape(double elongation, double towardsX, double towardsY, int8_t* dx, int8_t* dy);

// Degrees between the moon and the sun seen from the earth's centre (0 new,
// 180 full), from the sub-lunar and sub-solar points.
double MoonElongation(double moonLat, double moonLon, double sunLat, double sunLon);

// Computes the sub-lunar point at universalTime (moonLat, moonLon), the
// marker's place (moonX, moonY; on a polar map clamped to the screen like the
// sun's) and its shape against the sun at (sunLat, sunLon), and remembers
// the drawn bits under it. Call before the sun marker is drawn.
void PrepareMoonMarker();

// Combines the marker in the drawing state in force (the display pass's XOR
// in plane 3), leaving out the pixels the sun marker has changed since
// PrepareMoonMarker, so that each pixel is inverted once and both markers
// stay whole where they overlap.
void DrawMoonMarker();
