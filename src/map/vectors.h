// Map vector data: land, lakes, coast lines and country borders of a shipped
// map as paths in degrees, for pictures drawn at any size.
#pragma once
#include <cstdint>
#include <string>

// The layers of a map's vector data, in drawing order.
enum VectorLayerId {
  kVectorLand = 0,     // closed land polygons (filled)
  kVectorLakes = 1,    // closed lake polygons (filled over the land)
  kVectorCoast = 2,    // coast lines (stroked)
  kVectorBorders = 3,  // country borders (stroked)
  kVectorLayerCount = 4,
};

// One path of a layer: points [first, first + count) of the layer's points.
struct VectorPath {
  int32_t first;  // index of the path's first point in the layer
  int32_t count;  // number of points (polygons are closed implicitly)
};

// One layer: its points as longitude/latitude pairs in degrees (longitudes may
// run past 180 on maps that cross the 180th meridian), and its paths.
struct VectorLayer {
  const float* lonLat;      // 2 * pointCount values: lon0, lat0, lon1, lat1, ...
  int32_t pointCount;       // points in the layer
  const VectorPath* paths;  // pathCount paths
  int32_t pathCount;        // paths in the layer
};

// The vector data of one map: the layers and the box they cover.
struct MapVectors {
  bool present;                            // the map has vector data
  double west, east, south, north;         // degrees: the data is complete inside this box
  VectorLayer layers[kVectorLayerCount];   // the layers, indexed by VectorLayerId
};

// Loads the vector data that belongs to the map file mapFileName (as opened by
// the map loader, e.g. "Map4.EGA"): present is false when there is none or it
// does not belong to that very map file (a user's own map). The data stays
// valid until the next call. Never throws on bad data: bad data is none.
MapVectors LoadMapVectors(const std::string& mapFileName);
