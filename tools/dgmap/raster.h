// Rasterising geography onto the 640x350 screen in the program's own projections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geo.h"
#include "rle.h"

// The map's bounds and the scales derived from them, computed as the program derives them when it
// loads the map, so that its overlays land on these pixels.
struct MapBox {
    bool polar = false;
    double topLat = 90, bottomLat = -90, westLon = -180, eastLon = 180;
    double xScale = 0, yScale = 0;                 // rectangular: pixels per degree
    double centreX = 0, centreY = 0;               // polar: screen position of the pole
    double polarXScale = 0, polarYScale = 0;       // polar: pixels per degree from the pole
};

void ComputeBoxScales(MapBox& box);

// Screen position (unrounded: pixel x covers x-0.5..x+0.5) of a point.
void ProjectPoint(const MapBox& box, GeoPoint p, double& x, double& y);

// One colour number (0..15) per pixel, row by row.
using Picture = std::vector<uint8_t>;

struct RasterOptions {
    int minLakePixels = 8;                         // smaller lakes are left as land
};

// The colour features of the map: ocean 1, land 2, coast 3 (land next to water), borders 0 over
// land, frame 7 around the screen edge. Lakes count as water.
Picture RasterMap(const MapBox& box, const Geography& geo, const RasterOptions& options);

// Bit plane k of a picture: colour bit k of each pixel, 8 pixels to a byte, leftmost in bit 7.
Plane PictureToPlane(const Picture& picture, int k);

// A preview shown as the monitor shows it: stretched to 640x480, through the daylight shades.
bool WritePreviewPng(const std::string& path, const Picture& picture, std::string& error);
