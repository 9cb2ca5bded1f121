// Twilight: the day-lit side with civil, nautical and astronomical bands
// dithered into the day/night plane, on rectangular and polar maps.
#pragma once
#include <cstdint>

// Pixels whose sun altitude is at or above the SUNANGLE altitude are lit;
// the bands below it light 1/2 (down to -6 degrees), 1/4 (-12) and 1/8 (-18)
// of their pixels in fixed ordered-dither patterns, nested so that each
// pattern holds the sparser ones.
constexpr int kTwilightBands = 3;
constexpr int kTwilightPatternRows = 4;  // the patterns repeat every 4 rows and 4 columns

// Lower altitude (degrees) and dither bytes by row mod 4 of each band,
// widest first; bit 7 of a byte is a pixel whose x is a multiple of 8.
struct TwilightBand {
  double altitude;                        // the band's lower sun altitude, degrees
  uint8_t pattern[kTwilightPatternRows];  // its dither byte for each row mod 4
};
extern const TwilightBand kTwilightBandTable[kTwilightBands];

// Forgets the globe positions kept for the last polar map (start of a run).
void ResetTwilight();

// The share of its pixels a band's dither pattern lights (1/8, 1/4, 1/2).
double TwilightBandDensity(const TwilightBand& band);

struct SizedMap;
constexpr int kFullDayWeight = 255;  // day weight of a lit pixel; 0 is night
// The day weight of every pixel of a map drawn at a size (m.width x
// m.height, row by row): the sun's altitude at the pixel's centre against
// the SUNANGLE altitude (weight 255) and, with twilight, against each
// band's altitude (its dither density as the weight), each step blended
// over one pixel's angle. The sun at sunLat, sunLon (reversed: ReverseSun
// first), the lit side from the altitude whose sine is sunAngleSin.
void SizedDayWeights(const SizedMap& m, double sunLat, double sunLon, bool reversed, double sunAngleSin,
                     bool twilight, uint8_t* weights);

// Sets the day/night bit of the lit and banded pixels of a rectangular map:
// per row one half-width per level, filled as whole spans. The sun at
// sunLat, sunLon (reversed: ReverseSun first), the lit side from the altitude
// whose sine is sunAngleSin; returns early when a key arrives.
void DrawTwilightRectangular(double sunLat, double sunLon, bool reversed, double sunAngleSin);

// The same on a polar map, decided pixel by pixel from each pixel's position
// on the globe (kept for the map in force and rebuilt when it changes).
void DrawTwilightPolar(double sunLat, double sunLon, bool reversed, double sunAngleSin);

// The unit vector (x towards 0 E on the equator, y towards 90 E, z north;
// units of 1/32767) by which the polar bands judge pixel (x, y), 0 <= x < 640,
// 0 <= y < 350, of the polar map in force.
void PolarPixelVector(int x, int y, int16_t vector[3]);
