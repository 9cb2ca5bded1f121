// Distance measurement: three points on the map, their positions and the
// great-circle distances between them in a readout band.
#pragma once
#include <cstdint>
#include <string>

constexpr double kEarthRadiusKm = 6366.0;     // the earth as a sphere, for the distances
constexpr double kEarthRadiusMiles = 3956.0;  // the same in miles

// Central angle in radians (0..pi) between two points given in degrees,
// through the half chord on the unit sphere.
double CentralAngle(double lat1, double lon1, double lat2, double lon2);

// The first text of a pair's readout: digit i, "-n:", the distance in km
// (width 7, one decimal) and " km/".
std::string PairKmText(int i, double theta);
// The second text of a pair's readout: the distance in miles and " mi".
std::string PairMilesText(double theta);

// The D tool: point 1 follows the left button (Ctrl), point 2 the right
// button (Alt), point 3 the pointer, starting at (slotLat[k], slotLon[k]),
// k = 1..3 (the place slots, degrees); the middle button (Escape) ends it
// and restores the picture from before (the caller asks for a full redraw).
void RunMeasure(const double slotLat[], const double slotLon[]);
