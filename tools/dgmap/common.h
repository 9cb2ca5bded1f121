// What the map tools share: a map's box read from the command line, and lines of geography made
// continuous and closed around a pole.
#pragma once

#include "geo.h"

// A map's box as given on the command line.
struct BoxArgs {
    bool polar = false;                            // --polar was given (else --rect)
    double top = 0, bottom = 0, west = 0, east = 0;  // --rect TOP BOTTOM WEST EAST, degrees
    double centre = 0, outer = 0;                  // --polar CENTRE OUTER, degrees of latitude
};

// The whole of text as a finite number; false when it is not one.
bool ParseNumber(const char* text, double& value);

// Reads the option argv[i], --rect or --polar, with its numbers into box and moves i onto its
// last number; false when they are missing or not numbers.
bool ParseBoxOption(int argc, char** argv, int& i, BoxArgs& box);

// Longitudes made continuous: each differs from the one before by at most 180.
GeoLine Unwrap(GeoLine line);

// Closes a continuous ring that winds once around a pole (Antarctica) through that pole, with a
// point at the pole below each end, so that it bounds its area as a plain polygon; false (the ring
// unchanged) for a ring that does not wind around a pole.
bool CloseThroughPole(GeoLine& ring);
