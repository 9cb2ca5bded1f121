// The map in a picture of any size: the map in force laid into a box of
// output pixels with square pixels (one degree of latitude and of longitude
// the same length on rectangular maps; a round disc on polar maps), and the
// conversions between latitude/longitude and picture points.
#pragma once
#include <cstdint>

// The map's geometry in a picture. Pixel (x, y) covers x..x+1, y..y+1.
struct SizedMap {
  int width, height;   // the map area: the picture above its legend strip
  uint8_t isPolar;     // the polar projection (a disc), else rectangular
  uint8_t north;       // polar: centred on the north pole
  double scale;        // rectangular: pixels per degree; polar: pixels per degree from the pole
  double westLon;      // rectangular: longitude of x = 0 (the box grown around the map's centre)
  double topLat;       // rectangular: latitude of y = 0 (may lie beyond a pole)
  double centreX, centreY;  // polar: the pole
  double radius;       // polar: the disc's radius (the map's outer circle)
  double poleLat;      // polar: latitude of the centre (90 or -90 as the map says)
  // Where the map's picture is complete: the bounds of its data.
  double dataWest, dataEast, dataSouth, dataNorth;
  uint8_t wraps;       // the data goes round the globe: longitudes repeat past its edges
};

// Lays the map in force (proj) into a width x height map area; the data
// covers west..east, south..north (the map's own bounds when it brings no
// vectors).
SizedMap LayOutSizedMap(int width, int height, double west, double east, double south, double north);

// The picture point of (lat, lon); on rectangular maps lon is taken as it is
// (callers bring it into the picture's window, SizedWindowLon).
void SizedToPicture(const SizedMap& m, double lat, double lon, double& x, double& y);
// The latitude and longitude under picture point (x, y); false where the
// point lies off the globe (beyond a pole, outside the disc).
bool SizedFromPicture(const SizedMap& m, double x, double y, double& lat, double& lon);
// lon moved by whole turns to lie in the picture's window westLon..westLon + 360.
double SizedWindowLon(const SizedMap& m, double lon);
// The point (lat, lon) lies where the map's data is complete.
bool SizedCovers(const SizedMap& m, double lat, double lon);
// Pixels of the picture per pixel of the 640x350 screen: the unit the
// screen's fixed distances (marker arms, label gaps) are scaled by.
double SizedUnit(int pictureWidth, int pictureHeight);
