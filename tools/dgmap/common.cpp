// What the map tools share: a map's box read from the command line, and lines of geography made
// continuous and closed around a pole.
#include "common.h"

#include <cmath>
#include <cstdlib>
#include <string>

// Turns command-line text into a map's box and prepares rings for plane geometry; a ring must pass
// through Unwrap first, since CloseThroughPole detects winding from the longitude gap between its
// ends.
bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(value);
}

bool ParseBoxOption(int argc, char** argv, int& i, BoxArgs& box)
{
    const bool polar = std::string(argv[i]) == "--polar";
    if (polar) {
        // On failure i stays put, but box may already hold the first number.
        if (i + 2 >= argc || !ParseNumber(argv[i + 1], box.centre) || !ParseNumber(argv[i + 2], box.outer))
            return false;
        i += 2;
    } else {
        if (i + 4 >= argc || !ParseNumber(argv[i + 1], box.top) || !ParseNumber(argv[i + 2], box.bottom) ||
            !ParseNumber(argv[i + 3], box.west) || !ParseNumber(argv[i + 4], box.east))
            return false;
        i += 4;
    }
    box.polar = polar;
    return true;
}

GeoLine Unwrap(GeoLine line)
{
    for (size_t k = 1; k < line.size(); k++) {
        double d = line[k].lon - line[k - 1].lon;
        // Drops whole turns: 179 to -179 gives -358, which becomes 2, so the line continues at
        // 181.
        d -= 360 * std::round(d / 360);
        line[k].lon = line[k - 1].lon + d;
    }
    return line;
}

bool CloseThroughPole(GeoLine& ring)
{
    if (ring.size() < 3 || std::fabs(ring.back().lon - ring.front().lon) < 180)
        return false;
    double sumLat = 0;
    for (const GeoPoint& p : ring)
        sumLat += p.lat;
    // The sign of the summed latitudes picks the pole; zero means north.
    double poleLat = sumLat < 0 ? -90 : 90;
    GeoPoint first = ring.front(), last = ring.back();
    // Last before first, so the outline doesn't cross itself.
    ring.push_back({last.lon, poleLat});
    ring.push_back({first.lon, poleLat});
    return true;
}
