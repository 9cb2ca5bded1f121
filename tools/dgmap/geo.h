// Geography sources: Natural Earth countries as a TopoJSON topology, lakes as a shapefile.
#pragma once

#include <string>
#include <vector>

struct GeoPoint {
    double lon;                                    // degrees east
    double lat;                                    // degrees north
};

using GeoLine = std::vector<GeoPoint>;

// A polygon as rings filled together by the even-odd rule (outer rings and holes alike).
struct GeoPolygon {
    std::vector<GeoLine> rings;
};

struct Geography {
    std::vector<GeoPolygon> land;                  // one polygon per country part
    std::vector<GeoLine> borders;                  // arcs shared by two different countries
    std::vector<GeoPolygon> lakes;                 // water inside the land
};

// Decodes the "countries" object of a quantized TopoJSON topology: the land polygons and the
// arcs that two countries share.
bool LoadTopology(const std::string& path, Geography& geo, std::string& error);

// Adds the polygons of a polygon shapefile to the lakes.
bool LoadLakes(const std::string& path, Geography& geo, std::string& error);

// A topology's arcs with the polygons that use them, as arc references (~i is arc i reversed).
struct Topology {
    double scaleX = 0, scaleY = 0;                 // the quantization grid: degrees per step
    double translateX = 0, translateY = 0;         // degrees at grid position 0
    std::vector<GeoLine> arcs;                     // decoded arcs in degrees
    std::vector<std::vector<std::vector<int>>> land;   // merged land polygons: rings of arc references
    std::vector<std::vector<int>> arcCountries;    // per arc: the countries whose rings use it
};

// Decodes the "land" and "countries" objects of a quantized TopoJSON topology.
bool LoadTopologyArcs(const std::string& path, Topology& topology, std::string& error);
