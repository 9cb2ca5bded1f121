// Rasterising geography onto the 640x350 screen in the program's own projections.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <png.h>

#include "common.h"

namespace {

constexpr double degToRad = 0.017453292519943295;
constexpr double densifyStep = 0.5;               // degrees between points of a curved edge

// The colour features (bits 0..2 of a pixel's colour).
enum Feature : uint8_t { boundary = 0, ocean = 1, land = 2, coast = 3, frame = 7 };

// Positions stay unrounded so that filling and line drawing can each apply their own rounding.
struct ScreenPoint {
    double x, y;
};
using ScreenRing = std::vector<ScreenPoint>;

struct Span {
    int y, x0, x1;                                 // pixels x0..x1 inclusive of row y
};

// Extra points along edges longer than densifyStep, so that edges curve with the projection.
GeoLine Densify(const GeoLine& line)
{
    GeoLine out;
    for (size_t k = 0; k < line.size(); k++) {
        if (k > 0) {
            GeoPoint a = line[k - 1], b = line[k];
            // The larger of the two coordinate differences sets the number of pieces. An edge 2
            // degrees wide and 1 degree high gets n = 4, so three points go in between, at a
            // quarter, a half and three quarters. The ends are not repeated, and an edge of zero
            // length adds nothing.
            double len = std::max(std::fabs(b.lon - a.lon), std::fabs(b.lat - a.lat));
            int n = int(std::ceil(len / densifyStep));
            for (int i = 1; i < n; i++) {
                double t = double(i) / n;
                out.push_back({a.lon + t * (b.lon - a.lon), a.lat + t * (b.lat - a.lat)});
            }
        }
        out.push_back(line[k]);
    }
    return out;
}

// The screen copies of a continuous line: one per 360-degree shift that meets a rectangular
// map's longitude range, and a single one on a polar map.
std::vector<ScreenRing> ToScreen(const MapBox& box, const GeoLine& line)
{
    std::vector<ScreenRing> copies;
    if (line.empty())
        return copies;
    std::vector<double> shifts;
    if (box.polar) {
        shifts.push_back(0);
    } else {
        double lo = line[0].lon, hi = line[0].lon;
        for (const GeoPoint& p : line) {
            lo = std::min(lo, p.lon);
            hi = std::max(hi, p.lon);
        }
        // On a map from 110 to 250 a line at -170..-160 shows only when shifted by 360, to
        // 190..200. A line at 170..190 on a map from -180 to 180 gets two copies, one at each
        // edge. The extra degree keeps lines that just touch the edge.
        for (int k = -2; k <= 2; k++)
            if (hi + 360 * k >= box.westLon - 1 && lo + 360 * k <= box.eastLon + 1)
                shifts.push_back(360.0 * k);
    }
    // The rectangular projection is linear, so straight edges stay straight there and need no
    // extra points.
    GeoLine dense = box.polar ? Densify(line) : line;
    for (double shift : shifts) {
        ScreenRing ring;
        for (const GeoPoint& p : dense) {
            ScreenPoint s;
            ProjectPoint(box, {p.lon + shift, p.lat}, s.x, s.y);
            ring.push_back(s);
        }
        copies.push_back(std::move(ring));
    }
    return copies;
}

std::vector<ScreenRing> PolygonToScreen(const MapBox& box, const GeoPolygon& polygon)
{
    std::vector<ScreenRing> rings;
    for (const GeoLine& raw : polygon.rings) {
        // ToScreen takes the smallest and largest longitude of a line to choose its shifts, so it
        // has to be given a continuous one.
        GeoLine ring = Unwrap(raw);
        // A ring closed through a pole (Antarctica, cut nowhere) ends where it began.
        if (CloseThroughPole(ring)) {
            const GeoPoint first = ring.front();
            ring.push_back(first);
        }
        // The shifted copies of all rings go into one list, so a hole still cancels its outer ring
        // in the even-odd fill. Copies of a ring that miss the map are simply absent.
        for (ScreenRing& r : ToScreen(box, ring))
            rings.push_back(std::move(r));
    }
    return rings;
}

// Even-odd scanline fill of closed rings: pixel (x, y) is inside when its centre is.
std::vector<Span> ScanFill(const std::vector<ScreenRing>& rings)
{
    // One list per screen row collects the x positions where ring edges cross that row.
    std::vector<std::vector<double>> crossings(mapHeight);
    for (const ScreenRing& ring : rings) {
        for (size_t k = 0; k < ring.size(); k++) {
            // The index wraps around to close the ring. If the ring already repeats its first
            // point, this last edge has no height and is skipped below.
            ScreenPoint a = ring[k], b = ring[(k + 1) % ring.size()];
            // A level edge separates nothing within a row, and it would divide by zero in the
            // interpolation.
            if (a.y == b.y)
                continue;
            double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
            // An edge counts for rows from its upper end up to but not including its lower end.
            // One from y 2 to 5 covers rows 2 to 4, and the next edge from 5 starts at row 5, so a
            // shared corner is not counted twice and the pairing stays right.
            int first = std::max(0, int(std::ceil(ylo)));
            int last = std::min(mapHeight - 1, int(std::ceil(yhi)) - 1);
            for (int y = first; y <= last; y++)
                crossings[y].push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
    }
    std::vector<Span> spans;
    for (int y = 0; y < mapHeight; y++) {
        std::vector<double>& xs = crossings[y];
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            // The same half-open rule applies across a row: crossings at 3.2 and 7.0 fill pixels 4
            // to 6, and a neighbour that starts at 7.0 takes pixel 7, with no gap or overlap.
            // Clipping waits until here because crossings off the left edge still count in the
            // pairing.
            int x0 = std::max(0, int(std::ceil(xs[i])));
            int x1 = std::min(mapWidth - 1, int(std::ceil(xs[i + 1])) - 1);
            // Crossings at 3.2 and 3.8 enclose no pixel centre and give x0 = 4 and x1 = 3, so
            // nothing is filled.
            if (x0 <= x1)
                spans.push_back({y, x0, x1});
        }
    }
    return spans;
}

// Pixels are only ever set, so overlapping polygons merge. The spans must already be clipped to
// the screen, as ScanFill leaves them.
void SetSpans(std::vector<uint8_t>& mask, const std::vector<Span>& spans)
{
    for (const Span& s : spans)
        std::fill(mask.begin() + s.y * mapWidth + s.x0, mask.begin() + s.y * mapWidth + s.x1 + 1, 1);
}

// A one-pixel line through the rounded screen positions of a line's points.
void DrawLineMask(std::vector<uint8_t>& mask, const ScreenRing& line)
{
    for (size_t k = 0; k + 1 < line.size(); k++) {
        long x0 = std::lrint(line[k].x), y0 = std::lrint(line[k].y);
        long x1 = std::lrint(line[k + 1].x), y1 = std::lrint(line[k + 1].y);
        long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0);
        if (dx > 2 * mapWidth || -dy > 2 * mapWidth)
            continue;                              // a jump, not an edge
        // This is Bresenham's line with dy kept negative, so err balances the steps in x and y.
        // From (0,0) to (3,1) it starts with err = 2 and sets (0,0), (1,0), (2,1) and (3,1).
        long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            // Clipping each pixel, not the end points, keeps the visible part of a line on the
            // same path when it runs off the screen.
            if (x0 >= 0 && x0 < mapWidth && y0 >= 0 && y0 < mapHeight)
                mask[y0 * mapWidth + x0] = 1;
            // Testing after the pixel is set includes the end point and gives an edge of zero
            // length one pixel.
            if (x0 == x1 && y0 == y1)
                break;
            long e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
}

}  // namespace

void ComputeBoxScales(MapBox& box)
{
    // Both spans must be greater than zero. A map of the whole world gets 640 / 360, about 1.78
    // pixels per degree across, and 350 / 180, about 1.94 down.
    box.xScale = mapWidth / (box.eastLon - box.westLon);
    box.yScale = mapHeight / (box.topLat - box.bottomLat);
    if (box.polar) {
        box.centreX = mapWidth / 2;
        box.centreY = mapHeight / 2;
        double e = box.topLat - box.bottomLat;
        box.polarXScale = box.centreX / e;
        // With e = 60 the scales are 5.33 across and 3.89 down, so the outer circle reaches 320
        // pixels sideways and 233 rows up and down. Stretched from 350 to 480 rows, as in the
        // preview, those 233 become 320 and the circle is round; its top and bottom fall off the
        // screen.
        box.polarYScale = (box.centreY / e) / 0.75;
    }
}

void ProjectPoint(const MapBox& box, GeoPoint p, double& x, double& y)
{
    if (!box.polar) {
        x = (p.lon - box.westLon) * box.xScale;
        // Rows count downwards while latitude grows upwards, hence the subtraction from the top.
        y = (box.topLat - p.lat) * box.yScale;
        return;
    }
    double a = p.lon * degToRad;
    if (box.topLat > 85) {
        // The distance from the pole is in degrees of latitude. Longitude 0 points down on a
        // north-polar map and up on a south-polar one, while 90 east points right on both.
        double d = box.topLat - p.lat;
        x = box.centreX + std::sin(a) * (d * box.polarXScale);
        y = box.centreY + std::cos(a) * (d * box.polarYScale);
    } else {
        double d = p.lat - box.bottomLat;
        x = box.centreX + std::sin(a) * (d * box.polarXScale);
        y = box.centreY - std::cos(a) * (d * box.polarYScale);
    }
}

Picture RasterMap(const MapBox& box, const Geography& geo, const RasterOptions& options)
{
    const size_t n = size_t(mapWidth) * mapHeight;
    // Separate masks make the result independent of the order in which polygons and borders are
    // drawn; the loop over the pixels decides which one wins.
    std::vector<uint8_t> landMask(n, 0), lakeMask(n, 0), borderMask(n, 0);
    for (const GeoPolygon& polygon : geo.land)
        SetSpans(landMask, ScanFill(PolygonToScreen(box, polygon)));
    for (const GeoPolygon& polygon : geo.lakes) {
        std::vector<Span> spans = ScanFill(PolygonToScreen(box, polygon));
        // The spans are already clipped, so a lake cut by the edge of the map is judged by its
        // visible pixels alone.
        long pixels = 0;
        for (const Span& s : spans)
            pixels += s.x1 - s.x0 + 1;
        if (pixels >= options.minLakePixels)
            SetSpans(lakeMask, spans);
    }
    for (const GeoLine& border : geo.borders)
        for (const ScreenRing& line : ToScreen(box, Unwrap(border)))
            DrawLineMask(borderMask, line);

    Picture picture(n);
    auto isLand = [&](int x, int y) { return landMask[y * mapWidth + x] && !lakeMask[y * mapWidth + x]; };
    for (int y = 0; y < mapHeight; y++) {
        for (int x = 0; x < mapWidth; x++) {
            uint8_t c = ocean;
            if (isLand(x, y)) {
                // The coast is drawn on the land side, one pixel deep, looking at the four direct
                // neighbours. Neighbours beyond the screen are not asked, so land that runs off
                // the map gets no false shore.
                bool shore = (x > 0 && !isLand(x - 1, y)) || (x + 1 < mapWidth && !isLand(x + 1, y)) ||
                             (y > 0 && !isLand(x, y - 1)) || (y + 1 < mapHeight && !isLand(x, y + 1));
                // Coast wins over border, so a border line stops at the shore, and border pixels
                // over water are dropped because only land gets here.
                c = shore ? coast : borderMask[y * mapWidth + x] ? boundary : land;
            }
            // The frame comes last so that it covers whatever the map has at the screen edge.
            if (x == 0 || y == 0 || x == mapWidth - 1 || y == mapHeight - 1)
                c = frame;
            picture[y * mapWidth + x] = c;
        }
    }
    return picture;
}

Plane PictureToPlane(const Picture& picture, int k)
{
    // Pixel 10 of a row lies in byte 1 under mask 0x20. A coast pixel, colour 3, sets its bit in
    // planes 0 and 1.
    Plane plane(planeBytes, 0);
    for (int y = 0; y < mapHeight; y++)
        for (int x = 0; x < mapWidth; x++)
            if (picture[y * mapWidth + x] & (1 << k))
                plane[y * planeRowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    return plane;
}

bool WritePreviewPng(const std::string& path, const Picture& picture, std::string& error)
{
    // Daylight shades of the program's initial palette, as 6-bit EGA colours.
    static const uint8_t lightShades[8] = {60, 57, 2, 58, 63, 62, 1, 63};
    png_color colours[16];
    for (int c = 0; c < 16; c++) {
        int ega = lightShades[c & 7];
        // Each channel has a weak bit worth 0x55 and a strong bit worth 0xAA, which together give
        // 0xFF. Ocean has shade 57, binary 111001, so red and green get 0x55 and blue gets 0xFF.
        auto level = [&](int low, int high) { return uint8_t(((ega >> low) & 1) * 0x55 + ((ega >> high) & 1) * 0xAA); };
        colours[c] = {level(5, 2), level(4, 1), level(3, 0)};
    }
    const int outHeight = 480;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the calls
    // that write. The branch then releases both structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "libpng failed on " + path;
        return false;
    }
    png_init_io(png, f);
    // With 8 bits and a palette each byte of a row is a palette index, so colour numbers can be
    // written unchanged.
    png_set_IHDR(png, info, mapWidth, outHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 16);
    png_write_info(png, info);
    std::vector<uint8_t> row(mapWidth);
    for (int oy = 0; oy < outHeight; oy++) {
        // Integer division repeats some rows to stretch 350 to 480: output rows 0 and 1 both show
        // row 0, and output row 479 shows row 349, the last one.
        int y = oy * mapHeight / outHeight;
        std::copy(picture.begin() + y * mapWidth, picture.begin() + (y + 1) * mapWidth, row.begin());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}
