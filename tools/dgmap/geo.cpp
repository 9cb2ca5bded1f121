// Geography sources: Natural Earth countries as a TopoJSON topology, lakes as a shapefile.
#include "geo.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>
#include <shapefil.h>

using nlohmann::json;

namespace {

// Arc i decoded from its delta-coded quantized positions into degrees.
std::vector<GeoLine> DecodeArcs(const json& topology)
{
    // Both loaders call this inside their try block, so a missing member, which makes at() throw,
    // ends as their error text.
    const json& transform = topology.at("transform");
    double sx = transform.at("scale")[0], sy = transform.at("scale")[1];
    double tx = transform.at("translate")[0], ty = transform.at("translate")[1];
    std::vector<GeoLine> arcs;
    for (const json& arc : topology.at("arcs")) {
        GeoLine line;
        // Each arc starts again from zero, and its first position is absolute because it is added
        // to that zero. With scale 0.5 and translate -180, x steps of 10 and 2 add up to 10 and
        // 12, which gives longitudes -175 and -174.
        long x = 0, y = 0;
        for (const json& pos : arc) {
            x += pos[0].get<long>();
            y += pos[1].get<long>();
            line.push_back({x * sx + tx, y * sy + ty});
        }
        arcs.push_back(std::move(line));
    }
    return arcs;
}

// A ring from its arc references; ~i is arc i reversed, and each arc after the first repeats the
// last point of the one before.
GeoLine JoinRing(const json& refs, const std::vector<GeoLine>& arcs)
{
    GeoLine ring;
    for (const json& ref : refs) {
        int i = ref.get<int>();
        // The complement lets arc 0 be reversed as well, which a minus sign could not express: -1
        // means arc 0 and -3 means arc 2. An index past the last arc makes at() throw.
        const GeoLine& arc = arcs.at(i >= 0 ? i : ~i);
        // Dropping the shared point keeps joins free of duplicates, so arcs of 4 and 3 points make
        // 6. For a reversed arc k counts from its far end, so k = 0 is still the point that
        // repeats.
        size_t start = ring.empty() ? 0 : 1;
        for (size_t k = start; k < arc.size(); k++)
            ring.push_back(i >= 0 ? arc[k] : arc[arc.size() - 1 - k]);
    }
    return ring;
}

}  // namespace

// Polygons are appended to geo as they are decoded, and those added before an exception stay
// there, so geo is fit for use only after a true result.
bool LoadTopology(const std::string& path, Geography& geo, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    json topology;
    try {
        topology = json::parse(in);
        std::vector<GeoLine> arcs = DecodeArcs(topology);
        // A set counts a country once even when several of its rings use the same arc, so two
        // entries really mean two countries.
        std::vector<std::set<int>> users(arcs.size());   // which countries use each arc
        const json& countries = topology.at("objects").at("countries").at("geometries");
        for (size_t c = 0; c < countries.size(); c++) {
            const json& g = countries[c];
            // A geometry without arcs has no outline to add. It still uses up its index c, which
            // serves as the country's identity.
            if (!g.contains("arcs"))
                continue;
            std::string type = g.at("type");
            // A MultiPolygon nests its arcs one level deeper than a Polygon. Wrapping the single
            // polygon in a list lets one loop serve both, and other geometry types leave the list
            // empty.
            std::vector<json> polygons;
            if (type == "Polygon")
                polygons.push_back(g.at("arcs"));
            else if (type == "MultiPolygon")
                for (const json& p : g.at("arcs"))
                    polygons.push_back(p);
            for (const json& p : polygons) {
                GeoPolygon polygon;
                for (const json& refs : p) {
                    // JoinRing has to run before the loop below: it throws on a reference outside
                    // arcs, and the indexing of users is not checked again.
                    polygon.rings.push_back(JoinRing(refs, arcs));
                    for (const json& ref : refs) {
                        int i = ref.get<int>();
                        users[i >= 0 ? i : ~i].insert(int(c));
                    }
                }
                geo.land.push_back(std::move(polygon));
            }
        }
        // Each shared arc is added once, however many countries use it. Arcs with one user are
        // left out, since RasterMap finds shores from its land mask.
        for (size_t i = 0; i < arcs.size(); i++)
            if (users[i].size() >= 2)
                geo.borders.push_back(arcs[i]);
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

namespace {

// The polygons of a Polygon or MultiPolygon geometry as rings of arc references.
std::vector<std::vector<std::vector<int>>> GeometryPolygons(const json& g)
{
    // The nesting is polygon, then ring, then arc reference. The references keep their sign form,
    // so the direction of each arc is not lost.
    std::vector<std::vector<std::vector<int>>> polygons;
    if (!g.contains("arcs"))
        return polygons;
    std::string type = g.at("type");
    auto rings = [](const json& p) {
        std::vector<std::vector<int>> out;
        for (const json& refs : p)
            out.push_back(refs.get<std::vector<int>>());
        return out;
    };
    if (type == "Polygon")
        polygons.push_back(rings(g.at("arcs")));
    else if (type == "MultiPolygon")
        for (const json& p : g.at("arcs"))
            polygons.push_back(rings(p));
    return polygons;
}

}  // namespace

// The arcs and their country lists are replaced while land is appended to, so pass in a fresh
// Topology. Unlike LoadTopology this keeps rings as references and does not join them into points.
bool LoadTopologyArcs(const std::string& path, Topology& topology, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    try {
        json t = json::parse(in);
        const json& transform = t.at("transform");
        topology.scaleX = transform.at("scale")[0];
        topology.scaleY = transform.at("scale")[1];
        topology.translateX = transform.at("translate")[0];
        topology.translateY = transform.at("translate")[1];
        topology.arcs = DecodeArcs(t);
        // One empty list per arc keeps arcCountries parallel to arcs, also for arcs that no
        // country uses.
        topology.arcCountries.assign(topology.arcs.size(), {});
        const json& countries = t.at("objects").at("countries").at("geometries");
        for (size_t c = 0; c < countries.size(); c++)
            for (const auto& polygon : GeometryPolygons(countries[c]))
                for (const auto& ring : polygon)
                    for (int ref : ring) {
                        // The checked access turns a reference to an arc that does not exist into
                        // an exception, which the handler below reports.
                        std::vector<int>& users = topology.arcCountries.at(ref >= 0 ? ref : ~ref);
                        // Countries are visited in rising order, so skipping repeats leaves each
                        // list sorted and free of duplicates.
                        if (std::find(users.begin(), users.end(), int(c)) == users.end())
                            users.push_back(int(c));
                    }
        for (const json& g : t.at("objects").at("land").at("geometries"))
            for (auto& polygon : GeometryPolygons(g))
                topology.land.push_back(std::move(polygon));
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    return true;
}

// Outer rings and holes are stored alike, which works because ScanFill fills all rings of one
// polygon together by the even-odd rule.
bool LoadLakes(const std::string& path, Geography& geo, std::string& error)
{
    SHPHandle shp = SHPOpen(path.c_str(), "rb");
    if (!shp) {
        error = "cannot open " + path;
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    for (int s = 0; s < count; s++) {
        SHPObject* obj = SHPReadObject(shp, s);
        if (!obj)
            continue;
        GeoPolygon polygon;
        for (int part = 0; part < obj->nParts; part++) {
            // A part holds only its start index, so it ends where the next one begins, and the
            // last ends at the vertex count. Starts 0 and 5 with 9 vertices give 0..4 and 5..8.
            int begin = obj->panPartStart[part];
            int end = part + 1 < obj->nParts ? obj->panPartStart[part + 1] : obj->nVertices;
            GeoLine ring;
            for (int v = begin; v < end; v++)
                ring.push_back({obj->padfX[v], obj->padfY[v]});
            polygon.rings.push_back(std::move(ring));
        }
        if (!polygon.rings.empty())
            geo.lakes.push_back(std::move(polygon));
        // The coordinates have been copied into the polygon by now, so the record can be released
        // before the next one is read.
        SHPDestroyObject(obj);
    }
    SHPClose(shp);
    return true;
}
