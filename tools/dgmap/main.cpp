// dgmap: writes a map image file (and a preview) from Natural Earth countries and lakes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "geo.h"
#include "raster.h"
#include "rle.h"

namespace {

const char* usageText =
    "usage: dgmap --countries TOPO.json [--lakes LAKES.shp] (--rect TOP BOTTOM WEST EAST | --polar CENTRE OUTER)\n"
    "             --title WORD WORD WORD --out MapN.EGA [--png PREVIEW.png] [--min-lake PIXELS] [--colour-code CODE]\n"
    "  --rect   latitude/longitude box; EAST may pass 180 (e.g. WEST 110 EAST 250)\n"
    "  --polar  azimuthal equidistant map around the pole CENTRE (90 or -90) out to latitude OUTER\n";

struct Options {
    std::string countries, lakes, out, png;
    std::string colourCode = "!1";                 // two characters, not "!0", no "N": plain map
    std::array<std::string, 3> title;
    BoxArgs box;
    bool haveBox = false;
    int minLake = 8;
};

// Decimal text for a trailer field, as short as the value allows.
std::string NumberText(double v)
{
    // Six significant digits without trailing zeros turn 90 into "90" and 12.5 into "12.5". A
    // trailer field holds 7 characters, so a value such as -123.456 comes out one too long.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

bool ParseArgs(int argc, char** argv, Options& o)
{
    // True when n values follow argument i. An option that lacks its values therefore matches no
    // branch below and ends in the final else, which rejects the command line.
    auto need = [&](int i, int n) { return i + n < argc; };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--countries" && need(i, 1)) o.countries = argv[++i];
        else if (a == "--lakes" && need(i, 1)) o.lakes = argv[++i];
        else if (a == "--out" && need(i, 1)) o.out = argv[++i];
        else if (a == "--png" && need(i, 1)) o.png = argv[++i];
        else if (a == "--colour-code" && need(i, 1)) o.colourCode = argv[++i];
        else if (a == "--min-lake" && need(i, 1)) o.minLake = std::atoi(argv[++i]);
        else if (a == "--title" && need(i, 3)) {
            // Each step moves i onto the next word, so the outer loop goes on after the third.
            for (int k = 0; k < 3; k++)
                o.title[k] = argv[++i];
        } else if (a == "--rect" || a == "--polar") {
            if (!ParseBoxOption(argc, argv, i, o.box))
                return false;
            // Only the presence of a box is noted here; MakeBox checks whether its bounds make
            // sense.
            o.haveBox = true;
        } else {
            return false;
        }
    }
    // Lakes and preview may be missing: main takes an empty path as a request to skip that step.
    return o.haveBox && !o.countries.empty() && !o.out.empty();
}

// Bounds as the program reads them from the trailer: a polar map keeps its centre in the top
// latitude when it is north-polar, in the bottom latitude when it is south-polar.
bool MakeBox(const Options& o, MapBox& box, std::string& error)
{
    box.polar = o.box.polar;
    if (o.box.polar) {
        if (o.box.centre != 90 && o.box.centre != -90) {
            error = "polar centre must be 90 or -90";
            return false;
        }
        // Centre 90 with outer 30 gives latitudes 90 to 30, and centre -90 with outer -50 gives
        // -50 to -90. ProjectPoint later tells the two poles apart by the top latitude alone.
        box.topLat = o.box.centre > 0 ? 90 : o.box.outer;
        box.bottomLat = o.box.centre > 0 ? o.box.outer : -90;
        // Equal latitudes are refused too, because ComputeBoxScales divides by their difference.
        if (box.topLat <= box.bottomLat) {
            error = "outer latitude must lie between the poles, away from the centre";
            return false;
        }
        box.westLon = -180;
        box.eastLon = 180;
    } else {
        box.topLat = o.box.top;
        box.bottomLat = o.box.bottom;
        box.westLon = o.box.west;
        box.eastLon = o.box.east;
        // The two negated comparisons also refuse bounds that are not numbers, since every
        // comparison with NaN is false. A west of at least -180 and a width of at most 360 still
        // allow a map across the date line, such as 110 to 250.
        if (!(o.box.top > o.box.bottom) || !(o.box.east > o.box.west) || o.box.top > 90 || o.box.bottom < -90 ||
            o.box.east - o.box.west > 360 || o.box.west < -180 || o.box.east > 540) {
            error = "bad rectangular bounds";
            return false;
        }
    }
    // This comes after the checks because it divides by both spans, and before any drawing because
    // ProjectPoint relies on the scales.
    ComputeBoxScales(box);
    return true;
}

}  // namespace

// The exit status is 2 for bad arguments or bounds, 1 when reading or writing fails, and 0 on
// success.
int main(int argc, char** argv)
{
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        std::fputs(usageText, stderr);
        return 2;
    }
    std::string error;
    MapBox box;
    if (!MakeBox(o, box, error)) {
        std::fprintf(stderr, "dgmap: %s\n", error.c_str());
        return 2;
    }
    Geography geo;
    // The lakes are loaded only when a path was given and the countries succeeded, so error holds
    // the text of the step that failed.
    if (!LoadTopology(o.countries, geo, error) || (!o.lakes.empty() && !LoadLakes(o.lakes, geo, error))) {
        std::fprintf(stderr, "dgmap: %s\n", error.c_str());
        return 1;
    }
    RasterOptions ro;
    ro.minLakePixels = o.minLake;
    Picture picture = RasterMap(box, geo, ro);

    std::array<Plane, 4> planes;
    // RasterMap uses colours 0 to 7 only, so plane 3 comes out all zero, but the file still needs
    // four planes.
    for (int k = 0; k < 4; k++)
        planes[k] = PictureToPlane(picture, k);
    MapTrailerText text;
    text.projection = o.box.polar ? "POLAR" : "RECT";
    // The bounds are taken from box and not from the options, because only box has a polar centre
    // and outer latitude sorted into top and bottom.
    text.topLat = NumberText(box.topLat);
    text.bottomLat = NumberText(box.bottomLat);
    text.westLon = NumberText(box.westLon);
    text.eastLon = NumberText(box.eastLon);
    text.colourCode = o.colourCode;
    text.title = o.title;
    std::vector<uint8_t> file;
    if (!BuildMapFile(planes, text, file, error) || !WriteFileBytes(o.out, file)) {
        // WriteFileBytes gives no reason, so an empty error means that the write failed. The
        // temporary string lives until the call returns, which keeps its c_str() valid.
        std::fprintf(stderr, "dgmap: %s\n", error.empty() ? ("cannot write " + o.out).c_str() : error.c_str());
        return 1;
    }
    // The map file is already written at this point, so a failed preview gives status 1 but leaves
    // the map in place.
    if (!o.png.empty() && !WritePreviewPng(o.png, picture, error)) {
        std::fprintf(stderr, "dgmap: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu bytes\n", o.out.c_str(), file.size());
    return 0;
}
