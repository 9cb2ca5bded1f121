// dgvec: writes the vector data of a map (land, lakes, coast lines, country borders) from a Natural
// Earth topology and lakes, simplified to stay sharp at 4K and cut to a box around the map.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef DGVEC_CAIRO
#include <cairo.h>
#endif

#include "common.h"
#include "geo.h"
#include "map/vecfile.h"

namespace {

const char* usageText =
    "usage: dgvec --topology COUNTRIES.json [--lakes LAKES.shp] --map MapN.EGA\n"
    "             (--rect TOP BOTTOM WEST EAST | --polar CENTRE OUTER | --world) --out MapN.vec\n"
    "             [--png PREVIEW.png] [--png-width PIXELS]\n"
    "  --rect   a regional map's box; the data covers a margin around it (EAST may pass 180)\n"
    "  --polar  a polar map around the pole CENTRE (90 or -90) out to latitude OUTER\n"
    "  --world  the whole world\n";

constexpr double degToRad = 0.017453292519943295;
constexpr double sharpLong = 3840, sharpShort = 2160;  // the picture size the data stays sharp at
constexpr double tolerancePixels = 0.25;       // simplification error at that size, in pixels
constexpr double minLakePixels = 2;            // smaller lakes (largest extent) are left out
constexpr double marginAspect = 2.4;           // regional data covers pictures up to this aspect ratio
constexpr double marginPad = 2;                // degrees added around that
constexpr double polarPad = 5;                 // degrees of data beyond a polar map's outer latitude
constexpr double cutEpsilon = 1e-6;            // degrees: points this close to +-180 lie on the cut
constexpr double polarDensify = 1;             // degrees of longitude between points on a polar map

enum class Kind { rect, polar, world };

struct Options {
    std::string topology, lakes, map, out, png;
    Kind kind = Kind::world;
    bool haveKind = false;
    BoxArgs box;
    int pngWidth = 1600;
};

bool ParseArgs(int argc, char** argv, Options& o)
{
    auto need = [&](int i, int n) { return i + n < argc; };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--topology" && need(i, 1)) o.topology = argv[++i];
        else if (a == "--lakes" && need(i, 1)) o.lakes = argv[++i];
        else if (a == "--map" && need(i, 1)) o.map = argv[++i];
        else if (a == "--out" && need(i, 1)) o.out = argv[++i];
        else if (a == "--png" && need(i, 1)) o.png = argv[++i];
        else if (a == "--png-width" && need(i, 1)) o.pngWidth = std::atoi(argv[++i]);
        else if (a == "--world") {
            o.kind = Kind::world;
            o.haveKind = true;
        } else if (a == "--rect" || a == "--polar") {
            if (!ParseBoxOption(argc, argv, i, o.box))
                return false;
            o.kind = o.box.polar ? Kind::polar : Kind::rect;
            o.haveKind = true;
        } else {
            return false;
        }
    }
    return o.haveKind && !o.topology.empty() && !o.map.empty() && !o.out.empty() && o.pngWidth >= 64;
}

// What the data covers and how finely: the box (degrees), and the projection distances are
// measured in for simplifying.
struct Target {
    Kind kind = Kind::world;
    double west = -180, east = 180, south = -90, north = 90;   // the covered box
    bool clipLon = false;                           // the box cuts longitudes (not on a polar map)
    double poleSign = 1;                            // polar: 1 north, -1 south
    double tolerance = 0;                           // simplification error in projected degrees
    double minLake = 0;                             // smallest lake extent in projected degrees
};

// Pixels per degree of the map at the sharp size, in whichever orientation shows it larger.
double SharpScale(double width, double height)
{
    return std::max(std::min(sharpLong / width, sharpShort / height), std::min(sharpShort / width, sharpLong / height));
}

bool MakeTarget(const Options& o, Target& t, std::string& error)
{
    t.kind = o.kind;
    double scale = 0;
    if (o.kind == Kind::world) {
        scale = SharpScale(360, 180);
        t.clipLon = true;                          // within -180..180: the picture wraps around
    } else if (o.kind == Kind::polar) {
        if ((o.box.centre != 90 && o.box.centre != -90) || !(o.box.outer > -90 && o.box.outer < 90)) {
            error = "polar centre must be 90 or -90, the outer latitude between the poles";
            return false;
        }
        t.poleSign = o.box.centre > 0 ? 1 : -1;
        double reach = 90 - t.poleSign * o.box.outer;  // degrees from the pole to the disc's edge
        scale = sharpShort / (2 * reach);
        if (t.poleSign > 0)
            t.south = std::max(-90.0, o.box.outer - polarPad);
        else
            t.north = std::min(90.0, o.box.outer + polarPad);
    } else {
        const BoxArgs& b = o.box;
        if (!(b.top > b.bottom) || !(b.east > b.west) || b.top > 90 || b.bottom < -90 || b.east - b.west > 360) {
            error = "bad rectangular bounds";
            return false;
        }
        double w = b.east - b.west, h = b.top - b.bottom;
        double cx = (b.west + b.east) / 2, cy = (b.top + b.bottom) / 2;
        double halfW = std::min(180.0, std::max(w, marginAspect * h) / 2 + marginPad);
        double halfH = std::max(h, marginAspect * w) / 2 + marginPad;
        t.west = cx - halfW;
        t.east = cx + halfW;
        t.south = std::max(-90.0, cy - halfH);
        t.north = std::min(90.0, cy + halfH);
        t.clipLon = true;
        scale = SharpScale(w, h);
    }
    t.tolerance = tolerancePixels / scale;
    t.minLake = minLakePixels / scale;
    return true;
}

struct XY {
    double x, y;
};

// A point in the plane distances are measured in: degrees as they are on a rectangular map,
// the azimuthal equidistant plane around the pole on a polar one.
XY Project(const Target& t, GeoPoint p)
{
    if (t.kind != Kind::polar)
        return {p.lon, p.lat};
    double r = 90 - t.poleSign * p.lat, a = p.lon * degToRad;
    return {r * std::sin(a), r * std::cos(a)};
}

double SegmentDistance(XY p, XY a, XY b)
{
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

// Douglas-Peucker: the points of a line that keep it within the tolerance; the ends stay.
GeoLine Simplify(const Target& t, const GeoLine& line)
{
    if (line.size() < 3)
        return line;
    std::vector<XY> xy;
    for (const GeoPoint& p : line)
        xy.push_back(Project(t, p));
    std::vector<char> keep(line.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> stack{{0, line.size() - 1}};
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1;
        size_t at = a;
        for (size_t k = a + 1; k < b; k++) {
            double d = SegmentDistance(xy[k], xy[a], xy[b]);
            if (d > worst) {
                worst = d;
                at = k;
            }
        }
        if (worst > t.tolerance) {
            keep[at] = 1;
            stack.push_back({a, at});
            stack.push_back({at, b});
        }
    }
    GeoLine out;
    for (size_t k = 0; k < line.size(); k++)
        if (keep[k])
            out.push_back(line[k]);
    return out;
}

// The 360-degree shifts of a continuous line that meet the covered box.
std::vector<double> Shifts(const Target& t, const GeoLine& line)
{
    if (!t.clipLon)
        return {0};
    double lo = line[0].lon, hi = line[0].lon;
    for (const GeoPoint& p : line) {
        lo = std::min(lo, p.lon);
        hi = std::max(hi, p.lon);
    }
    std::vector<double> shifts;
    for (int k = -2; k <= 2; k++)
        if (hi + 360 * k >= t.west && lo + 360 * k <= t.east)
            shifts.push_back(360.0 * k);
    return shifts;
}

GeoLine Shifted(const GeoLine& line, double shift)
{
    GeoLine out = line;
    for (GeoPoint& p : out)
        p.lon += shift;
    return out;
}

// One edge of the covered box: the points with sign * coordinate <= sign * limit are inside.
struct Edge {
    bool lon;                                      // the edge is a meridian
    double limit;
    double sign;
};

std::vector<Edge> BoxEdges(const Target& t)
{
    std::vector<Edge> edges;
    if (t.clipLon) {
        edges.push_back({true, t.west, -1});
        edges.push_back({true, t.east, 1});
    }
    if (t.south > -90)
        edges.push_back({false, t.south, -1});
    if (t.north < 90)
        edges.push_back({false, t.north, 1});
    return edges;
}

bool Inside(const Edge& e, GeoPoint p) { return e.sign * ((e.lon ? p.lon : p.lat) - e.limit) <= 0; }

GeoPoint Cross(const Edge& e, GeoPoint a, GeoPoint b)
{
    double va = e.lon ? a.lon : a.lat, vb = e.lon ? b.lon : b.lat;
    double u = (e.limit - va) / (vb - va);
    GeoPoint p{a.lon + u * (b.lon - a.lon), a.lat + u * (b.lat - a.lat)};
    (e.lon ? p.lon : p.lat) = e.limit;
    return p;
}

// Sutherland-Hodgman: a ring cut to the box (edges along the box where it was cut, which the
// even-odd fill leaves as they should be).
GeoLine ClipRing(const std::vector<Edge>& edges, GeoLine ring)
{
    for (const Edge& e : edges) {
        GeoLine out;
        for (size_t k = 0; k < ring.size(); k++) {
            GeoPoint a = ring[(k + ring.size() - 1) % ring.size()], b = ring[k];
            bool ia = Inside(e, a), ib = Inside(e, b);
            if (ib) {
                if (!ia)
                    out.push_back(Cross(e, a, b));
                out.push_back(b);
            } else if (ia) {
                out.push_back(Cross(e, a, b));
            }
        }
        ring = std::move(out);
        if (ring.empty())
            break;
    }
    return ring;
}

// A line cut to the box: the runs of it that lie inside.
std::vector<GeoLine> ClipLine(const std::vector<Edge>& edges, const GeoLine& line)
{
    std::vector<GeoLine> runs{line};
    for (const Edge& e : edges) {
        std::vector<GeoLine> next;
        for (const GeoLine& run : runs) {
            GeoLine cur;
            for (size_t k = 0; k < run.size(); k++) {
                bool ib = Inside(e, run[k]);
                if (k > 0 && Inside(e, run[k - 1]) != ib) {
                    GeoPoint c = Cross(e, run[k - 1], run[k]);
                    cur.push_back(c);
                    if (!ib) {
                        next.push_back(std::move(cur));
                        cur.clear();
                    }
                }
                if (ib)
                    cur.push_back(run[k]);
            }
            if (cur.size() >= 2)
                next.push_back(std::move(cur));
        }
        runs = std::move(next);
    }
    return runs;
}

// Extra points along long edges of a polar map, so that they follow the projection's curves.
GeoLine Densify(const Target& t, const GeoLine& line, bool closed)
{
    if (t.kind != Kind::polar)
        return line;
    GeoLine out;
    size_t n = line.size();
    for (size_t k = 0; k < n; k++) {
        out.push_back(line[k]);
        if (!closed && k + 1 == n)
            break;
        GeoPoint a = line[k], b = line[(k + 1) % n];
        int steps = int(std::ceil(std::fabs(b.lon - a.lon) / polarDensify));
        for (int i = 1; i < steps; i++) {
            double u = double(i) / steps;
            out.push_back({a.lon + u * (b.lon - a.lon), a.lat + u * (b.lat - a.lat)});
        }
    }
    return out;
}

// A layer being built, on the topology's grid.
struct LayerBuilder {
    const Topology* topo;
    QuantizedLayer q;
    long rawPoints = 0;                            // points before quantizing, for the report

    // Adds a path; a polygon needs three distinct points, a line two.
    void Add(const GeoLine& line, bool polygon)
    {
        std::vector<int32_t> xy;
        for (const GeoPoint& p : line) {
            int32_t x = int32_t(std::lround((p.lon - topo->translateX) / topo->scaleX));
            int32_t y = int32_t(std::lround((p.lat - topo->translateY) / topo->scaleY));
            if (!xy.empty() && xy[xy.size() - 2] == x && xy.back() == y)
                continue;
            xy.push_back(x);
            xy.push_back(y);
        }
        if (polygon && xy.size() >= 4 && xy[0] == xy[xy.size() - 2] && xy[1] == xy.back())
            xy.resize(xy.size() - 2);            // closed implicitly
        if (xy.size() / 2 < (polygon ? 3u : 2u))
            return;
        rawPoints += long(line.size());
        q.xy.insert(q.xy.end(), xy.begin(), xy.end());
        q.counts.push_back(int32_t(xy.size() / 2));
    }
};

// A ring from arc references (~i is arc i reversed); each arc after the first repeats the
// last point of the one before.
GeoLine JoinRing(const std::vector<int>& refs, const std::vector<GeoLine>& arcs)
{
    GeoLine ring;
    for (int i : refs) {
        const GeoLine& arc = arcs.at(i >= 0 ? i : ~i);
        for (size_t k = ring.empty() ? 0 : 1; k < arc.size(); k++)
            ring.push_back(i >= 0 ? arc[k] : arc[arc.size() - 1 - k]);
    }
    return ring;
}

// Adds a polygon ring: made continuous, closed through a pole it winds around, then each copy
// that meets the box, cut to it.
void AddRing(const Target& t, const GeoLine& raw, LayerBuilder& layer)
{
    if (raw.size() < 3)
        return;
    GeoLine ring = Unwrap(raw);
    CloseThroughPole(ring);
    std::vector<Edge> edges = BoxEdges(t);
    for (double shift : Shifts(t, ring)) {
        GeoLine cut = ClipRing(edges, Shifted(ring, shift));
        if (cut.size() >= 3)
            layer.Add(Densify(t, cut, true), true);
    }
}

// Adds a line in pieces: split where it runs along the 180th meridian or the pole line of
// Antarctica (edges of the data, not of the land), made continuous, then cut to the box.
void AddLine(const Target& t, const GeoLine& line, LayerBuilder& layer)
{
    auto onCut = [](GeoPoint a, GeoPoint b) {
        return (std::fabs(a.lon) >= 180 - cutEpsilon && std::fabs(b.lon) >= 180 - cutEpsilon && a.lon == b.lon) ||
               (a.lat <= -89.99 && b.lat <= -89.99);
    };
    std::vector<Edge> edges = BoxEdges(t);
    GeoLine piece;
    auto flush = [&]() {
        if (piece.size() >= 2) {
            GeoLine cont = Unwrap(piece);
            for (double shift : Shifts(t, cont))
                for (const GeoLine& run : ClipLine(edges, Shifted(cont, shift)))
                    layer.Add(Densify(t, run, false), false);
        }
        piece.clear();
    };
    for (size_t k = 0; k < line.size(); k++) {
        if (k > 0 && onCut(line[k - 1], line[k]))
            flush();
        piece.push_back(line[k]);
    }
    flush();
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Largest extent of a ring in the projected plane.
double Extent(const Target& t, const GeoLine& ring)
{
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const GeoPoint& p : ring) {
        XY q = Project(t, p);
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return std::max(x1 - x0, y1 - y0);
}

#ifdef DGVEC_CAIRO
// A preview of the written file as decoded: the covered box (a disc on a polar map) with land,
// lakes, coast and borders, and the map's own box in red.
bool WritePreview(const Options& o, const Target& t, const VectorFileData& d)
{
    int width = o.pngWidth;
    double reach = 0;
    int height;
    if (t.kind == Kind::polar) {
        reach = 90 - t.poleSign * (t.poleSign > 0 ? t.south : t.north);
        height = width;
    } else {
        height = int(std::lround(width * (d.north - d.south) / (d.east - d.west)));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    auto toPixel = [&](double lon, double lat, double& x, double& y) {
        if (t.kind == Kind::polar) {
            double r = (90 - t.poleSign * lat) / reach * width / 2, a = lon * degToRad;
            x = width / 2.0 + r * std::sin(a);
            y = height / 2.0 + t.poleSign * r * std::cos(a);
        } else {
            x = (lon - d.west) / (d.east - d.west) * width;
            y = (d.north - lat) / (d.north - d.south) * height;
        }
    };
    auto pathLayer = [&](int layer, bool closed) {
        const std::vector<float>& ll = d.lonLat[layer];
        for (const VectorPath& p : d.paths[layer]) {
            for (int k = 0; k < p.count; k++) {
                double x, y;
                toPixel(ll[2 * (p.first + k)], ll[2 * (p.first + k) + 1], x, y);
                if (k == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
            if (closed)
                cairo_close_path(cr);
        }
    };
    cairo_set_source_rgb(cr, 0.16, 0.32, 0.62);
    cairo_paint(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_source_rgb(cr, 0.35, 0.62, 0.30);
    pathLayer(kVectorLand, true);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.30, 0.50, 0.85);
    pathLayer(kVectorLakes, true);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.8);
    cairo_set_source_rgb(cr, 0.95, 0.95, 0.80);
    pathLayer(kVectorCoast, false);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    pathLayer(kVectorBorders, false);
    cairo_stroke(cr);
    if (t.kind == Kind::rect) {
        double x0, y0, x1, y1;
        toPixel(o.box.west, o.box.top, x0, y0);
        toPixel(o.box.east, o.box.bottom, x1, y1);
        cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
        cairo_set_line_width(cr, 2);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    bool ok = cairo_surface_write_to_png(surface, o.png.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::fputs(usageText, stderr);
        return 2;
    }
    std::string error;
    Target t;
    Topology topo;
    Geography lakes;
    std::vector<uint8_t> map;
    if (!MakeTarget(o, t, error) || !LoadTopologyArcs(o.topology, topo, error) ||
        (!o.lakes.empty() && !LoadLakes(o.lakes, lakes, error))) {
        std::fprintf(stderr, "dgvec: %s\n", error.c_str());
        return 1;
    }
    if (!ReadBytes(o.map, map)) {
        std::fprintf(stderr, "dgvec: cannot read %s\n", o.map.c_str());
        return 1;
    }

    // The covered box on the grid, inward, so that cut edges lie on grid lines.
    VectorFileSource source{};
    source.mapSize = uint32_t(map.size());
    source.mapHash = MapFileHash(map.data(), map.size());
    source.grid = {topo.translateX, topo.translateY, topo.scaleX, topo.scaleY};
    source.west = int32_t(std::ceil((t.west - topo.translateX) / topo.scaleX - 1e-6));
    source.east = int32_t(std::floor((t.east - topo.translateX) / topo.scaleX + 1e-6));
    source.south = int32_t(std::ceil((t.south - topo.translateY) / topo.scaleY - 1e-6));
    source.north = int32_t(std::floor((t.north - topo.translateY) / topo.scaleY + 1e-6));
    if (t.south <= -90)
        source.south = int32_t(std::floor((-90 - topo.translateY) / topo.scaleY));
    if (t.north >= 90)
        source.north = int32_t(std::ceil((90 - topo.translateY) / topo.scaleY));
    if (t.clipLon) {
        t.west = topo.translateX + topo.scaleX * source.west;
        t.east = topo.translateX + topo.scaleX * source.east;
    } else {
        source.west = int32_t(std::lround((-180 - topo.translateX) / topo.scaleX));
        source.east = int32_t(std::lround((180 - topo.translateX) / topo.scaleX));
    }
    if (t.south > -90)
        t.south = topo.translateY + topo.scaleY * source.south;
    if (t.north < 90)
        t.north = topo.translateY + topo.scaleY * source.north;

    std::vector<GeoLine> arcs;
    for (const GeoLine& arc : topo.arcs)
        arcs.push_back(Simplify(t, arc));
    LayerBuilder layers[kVectorLayerCount];
    for (LayerBuilder& l : layers)
        l.topo = &topo;

    std::vector<char> coastArc(arcs.size(), 0);
    for (const auto& polygon : topo.land)
        for (const auto& ring : polygon) {
            AddRing(t, JoinRing(ring, arcs), layers[kVectorLand]);
            for (int ref : ring)
                coastArc[ref >= 0 ? ref : ~ref] = 1;
        }
    for (size_t i = 0; i < arcs.size(); i++) {
        if (coastArc[i])
            AddLine(t, arcs[i], layers[kVectorCoast]);
        else if (topo.arcCountries[i].size() >= 2)
            AddLine(t, arcs[i], layers[kVectorBorders]);
    }
    // Lakes: filled over the land, their shores drawn with the coast.
    for (const GeoPolygon& lake : lakes.lakes) {
        if (lake.rings.empty() || Extent(t, lake.rings[0]) < t.minLake)
            continue;
        for (const GeoLine& raw : lake.rings) {
            GeoLine ring = Simplify(t, raw);
            if (ring.size() < 4)
                continue;
            AddRing(t, ring, layers[kVectorLakes]);
            if (ring.front().lon != ring.back().lon || ring.front().lat != ring.back().lat)
                ring.push_back(ring.front());
            AddLine(t, ring, layers[kVectorCoast]);
        }
    }

    for (int k = 0; k < kVectorLayerCount; k++)
        source.layers[k] = std::move(layers[k].q);
    std::vector<uint8_t> bytes = EncodeVectorFile(source);
    VectorFileData check;
    if (!DecodeVectorFile(bytes.data(), bytes.size(), check)) {
        std::fprintf(stderr, "dgvec: the encoded data does not decode\n");
        return 1;
    }
    if (!WriteBytes(o.out, bytes)) {
        std::fprintf(stderr, "dgvec: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, covers %.2f..%.2f E, %.2f..%.2f N; points land %zu lakes %zu coast %zu borders %zu\n",
                o.out.c_str(), bytes.size(), check.west, check.east, check.south, check.north,
                check.lonLat[kVectorLand].size() / 2, check.lonLat[kVectorLakes].size() / 2,
                check.lonLat[kVectorCoast].size() / 2, check.lonLat[kVectorBorders].size() / 2);
#ifdef DGVEC_CAIRO
    if (!o.png.empty() && !WritePreview(o, t, check)) {
        std::fprintf(stderr, "dgvec: cannot write %s\n", o.png.c_str());
        return 1;
    }
#else
    if (!o.png.empty())
        std::fprintf(stderr, "dgvec: built without cairo: no preview\n");
#endif
    return 0;
}
