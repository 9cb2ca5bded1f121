// Map projections: the current map's bounds and scales, and the conversions
// between latitude/longitude and screen coordinates (rectangular and polar).
#pragma once
#include <cstdint>

// The parameters of the map on screen. Written only by ComputeMapScales and
// the map loader; everything that places or picks a point reads it.
struct MapProjection {
  double topLat;          // rectangular: row 0; polar north: centre (90); south: outer circle
  double bottomLat;       // rectangular: bottom row; polar north: outer circle; south: centre (-90)
  double westLon;         // longitude of the left edge
  double eastLon;         // longitude of the right edge (may pass 180)
  uint8_t isPolar;        // the map uses the polar projection
  double xScale;          // pixels per degree of longitude (rectangular)
  double yScale;          // pixels per degree of latitude (rectangular)
  uint16_t polarCentreX;  // screen x of the pole
  uint16_t polarCentreY;  // screen y of the pole
  double polarXScale;     // horizontal pixels per degree from the pole
  double polarYScale;     // vertical pixels per degree from the pole
  double wrapLow;         // longitude window of the map: wrapLow..wrapHigh
  double wrapHigh;        // (wrapLow + 360, or 180)
  double traceStartAngle; // first parameter angle of the polar terminator (radians)
  double traceAngleStep;  // parameter step of the polar terminator (radians)
};

// The projection of the map on screen.
extern MapProjection proj;

// A polar map centred on the north pole (topLat above 85), else south.
constexpr double kNorthPolarLimit = 85.0;

// v rounded to the nearest integer, halves to even (the floating-point
// unit's default rounding), as a 32-bit integer.
int32_t Nearest(double v);

// Rectangular conversions; LonToX and LatToY clamp to the screen.
int16_t LonToX(double lon);  // screen x of a longitude
int16_t LatToY(double lat);  // screen y of a latitude
double XToLon(int16_t x);    // longitude of a screen column
double YToLat(int16_t y);    // latitude of a screen row

// Polar conversions; PolarToScreen keeps the low 16 bits, nothing clamped.
void PolarToScreen(double lat, double lon, int16_t& x, int16_t& y);  // the screen point of (lat, lon)
void ScreenToPolar(int16_t x, int16_t y, double& lat, double& lon);  // (lat, lon) under (x, y)

// The screen point of (lat, lon) on the map in force, by its projection
// (the rectangular conversions clamp, the polar one does not); lon must
// already be in the map's window on a rectangular map.
void MapToScreen(double lat, double lon, int16_t& x, int16_t& y);
// Where a marker of the point (lat, lon) stands: its screen point, the
// longitude first wrapped into the map's window; on a polar map a point off
// the screen is held at the screen's edge.
void MarkerScreenPoint(double lat, double lon, int16_t& x, int16_t& y);
// The latitude and longitude under screen point (x, y) on the map in force.
void ScreenToMap(int16_t x, int16_t y, double& lat, double& lon);

// Moves lon (degrees) by whole turns into the current map's longitude window
// proj.wrapLow..proj.wrapHigh, as the two-bound WrapToMapWindow does.
void WrapToMapWindow(double& lon);

// Scales, polar centre and trace angles from the bounds and isPolar.
void ComputeMapScales();
