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
//
// Drawing: fill each polygon layer as one path of all its paths with the
// even-odd rule (holes such as inland seas are rings of the same layer; rings
// cut at the box or at the 180th meridian meet exactly and must not show a
// seam), the lakes over the land; stroke the coast (which includes the lakes'
// shores) and the borders as open lines. Points are in degrees on the map's
// own projection: a polar map's data projects with the polar formulas (its
// rings may run on past 180 round the pole), and long edges there are already
// split into short ones.
// The data of a regional map reaches well beyond its box, so that a picture
// of any usual shape (up to about 2.4:1 either way) lies inside the covered
// box; outside it, draw the world's data (LoadWorldVectors).
struct MapVectors {
  bool present;                            // the map has vector data
  double west, east, south, north;         // degrees: the data is complete inside this box
  VectorLayer layers[kVectorLayerCount];   // the layers, indexed by VectorLayerId
};

// Loads the vector data that belongs to the map file mapFileName (as opened by
// the map loader, e.g. "Map4.EGA"): the file of the same name ending ".vec"
// (e.g. "Map4.vec"), looked up as data files are. present is false when there
// is none, it is damaged, or it does not belong to that very map file (it
// records the map file's size and hash: a user's own map has no vectors).
// Each map file name has its own storage: the data stays valid until the next
// call for the same name. Never throws on bad data: bad data is none.
MapVectors LoadMapVectors(const std::string& mapFileName);
// Starts reading and decoding the vector data of mapFileName (and the
// world's around a regional map's) beside the program's thread; the next
// LoadMapVectors of that map (and LoadWorldVectors) waits for it and takes
// it as read, once.
void ReadMapVectorsAhead(const std::string& mapFileName);

// The world's vector data ("Map1.vec", whole world, 1:50m) to draw around a
// regional map's covered box, whichever map file is in use; present is false
// when it is missing or damaged. It shares the storage of "Map1.EGA"'s data:
// valid until the next call of either that reads a changed file.
MapVectors LoadWorldVectors();

// Forgets every vector file read, so the next load reads and decodes afresh
// (tests and benchmarks). Earlier results become invalid.
void ForgetMapVectors();
