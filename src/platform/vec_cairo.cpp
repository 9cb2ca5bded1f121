// The vector module (dayglobe-vector.so): paints a picture's display list
// with cairo, anti-aliased, in DejaVu Sans Mono through FreeType, and
// measures text for the layout. Loaded only for pictures drawn at a size.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/bands.h"
#include "platform/vec_module.h"

namespace {

// The font: Debian's fonts-dejavu-core. A monospaced face, so that the
// layout's rules, written for character cells, hold with its advance.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};
constexpr int kWeightFull = 255;  // day weight of a fully lit pixel
constexpr int kTextMargin = 2;    // pixels around a text's ink in its coverage mask
constexpr int kStrokeBatchPoints = 256;  // points of map lines stroked at once
constexpr double kWarmUpSize = 100;      // pixels: the size the font is first measured at

// A text's glyphs drawn once, whole, as a coverage mask that the bands
// paint with: cairo draws a glyph that crosses the edge of its surface a
// little differently from a whole one, so glyphs are not drawn into bands.
struct TextMask {
  cairo_surface_t* surface = nullptr;  // A8 coverage of the glyphs, null when they have no ink
  int x = 0, y = 0;                    // its top-left corner in the picture
  int width = 0, height = 0;
  double advance = 0, lineHeight = 0;  // the text's box: advance and ascent and descent
};

// The font's measures at one size, character by character as they are
// asked for: a text's advance is its characters' advances added up, as
// cairo adds them, so a layout of many labels asks cairo once a character.
struct SizeMeasures {
  double size = 0;
  cairo_font_extents_t font{};
  double advance[256] = {};  // by code page 437 character, once known
  bool known[256] = {};
};

// The module's state: the font, once loaded, and the day picture's memory.
struct VectorState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font = nullptr;  // the face as cairo's
  cairo_surface_t* measure = nullptr; // a 1x1 surface for measuring text
  cairo_t* measureContext = nullptr;
  std::vector<SizeMeasures> measures;  // the font's measures at the sizes asked for
  std::vector<float> pathTop, pathBottom;  // the picture's paths' extent in y, by path
  std::vector<TextMask> mapTextMasks, topTextMasks;  // the picture's texts' glyphs, by text
  std::latch* textMasksMade = nullptr;               // counted down when they are made
};
VectorState state;

bool LoadFont(std::string& error) {
  if (state.font) return true;
  if (FT_Init_FreeType(&state.library) != 0) {
    error = "FreeType does not start";
    return false;
  }
  for (const char* file : kFontFiles)
    if (FT_New_Face(state.library, file, 0, &state.face) == 0) break;
  if (!state.face) {
    error = std::string("no font: ") + kFontFiles[0] + " is missing (Debian: fonts-dejavu-core)";
    return false;
  }
  state.font = cairo_ft_font_face_create_for_ft_face(state.face, 0);
  state.measure = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  state.measureContext = cairo_create(state.measure);
  return true;
}

// Text from code page 437 to UTF-8 (controls shown as their PC symbols).
std::string Utf8(std::string_view text) {
  std::string utf8;
  for (char c : text) utf8 += Cp437ToUtf8(uint8_t(c));
  return utf8;
}

void UseFont(cairo_t* cr, double size) {
  cairo_set_font_face(cr, state.font);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

VecTextMetrics Measure(std::string_view text, double size) {
  auto found = std::find_if(state.measures.begin(), state.measures.end(),
                            [&](const SizeMeasures& m) { return m.size == size; });
  cairo_t* cr = state.measureContext;
  if (found == state.measures.end()) {
    found = state.measures.insert(state.measures.end(), SizeMeasures{});
    found->size = size;
    UseFont(cr, size);
    cairo_font_extents(cr, &found->font);
  }
  SizeMeasures& m = *found;
  double width = 0;
  for (char c : text) {
    const uint8_t code = uint8_t(c);
    if (!m.known[code]) {
      UseFont(cr, size);
      cairo_text_extents_t extents;
      cairo_text_extents(cr, Utf8(std::string_view(&c, 1)).c_str(), &extents);
      m.advance[code] = extents.x_advance;
      m.known[code] = true;
    }
    width += m.advance[code];
  }
  return {width, m.font.ascent, m.font.ascent + m.font.descent};
}

void SetColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

// [SECTION] Bands: the picture is painted a band of rows at a time, on
// several threads; each band has a coverage mask of its own rows.

// One band of rows and its coverage mask, which all map layers are drawn
// into in turn; cr draws in picture coordinates.
struct Band {
  int top = 0, bottom = 0;                // rows [top, bottom) of the picture
  uint8_t* data = nullptr;                // the mask's bytes (A8), row by row: the thread's band memory
  int stride = 0;                         // bytes of a mask row
  cairo_surface_t* surface = nullptr;     // the mask as cairo's
  cairo_t* cr = nullptr;
};

// The extent in y of every path, so a band skips the paths that do not reach it.
void MeasurePaths(const VecDrawing& d) {
  state.pathTop.resize(d.paths.size());
  state.pathBottom.resize(d.paths.size());
  for (size_t p = 0; p < d.paths.size(); ++p) {
    float top = 1e30f, bottom = -1e30f;
    const VecPath& path = d.paths[p];
    for (int32_t i = 0; i < path.count; ++i) {
      const float y = d.points[size_t(path.first + i)].y;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    state.pathTop[p] = top;
    state.pathBottom[p] = bottom;
  }
}

// Whether a text's mask covers a row of the band.
bool TextReaches(const Band& b, const TextMask& t) { return t.y < b.bottom && t.y + t.height > b.top; }

// Whether path p, widened by reach pixels, may cover a pixel of the band.
bool PathReaches(const Band& b, int32_t p, double reach) {
  return state.pathBottom[size_t(p)] + reach >= b.top && state.pathTop[size_t(p)] - reach <= b.bottom;
}

// The pixels beyond its points that a shape's paint may cover.
double ShapeReach(const VecShape& shape) { return shape.paint == kVecStroke ? shape.lineWidth + 2 : 2; }

void AddPath(cairo_t* cr, const VecDrawing& d, const VecPath& path) {
  if (path.count <= 0) return;
  const VecPoint* pt = &d.points[size_t(path.first)];
  cairo_move_to(cr, pt[0].x, pt[0].y);
  for (int32_t i = 1; i < path.count; ++i) cairo_line_to(cr, pt[i].x, pt[i].y);
  if (path.closed) cairo_close_path(cr);
}

// The runs of a stroked path's segments that reach the band, into cr. A
// run ends at a point beyond the band by more than reach, where its cap or
// join covers none of the band's pixels, so the band's pixels are those of
// the whole path's stroke; a band meets only the part of a coast it shows.
void AddStrokeRuns(cairo_t* cr, const VecDrawing& d, const VecPath& path, const Band& b, double reach) {
  const int n = path.count;
  if (n < 2) return AddPath(cr, d, path);
  const VecPoint* pt = &d.points[size_t(path.first)];
  const int segments = path.closed ? n : n - 1;
  auto reaches = [&](int i) {
    const float y0 = pt[i % n].y, y1 = pt[(i + 1) % n].y;
    return std::max(y0, y1) + reach >= b.top && std::min(y0, y1) - reach <= b.bottom;
  };
  // A closed path is gone round from a segment that misses the band, so
  // that no run is cut where it crosses the band.
  int start = -1;
  for (int i = 0; i < segments && start < 0; ++i)
    if (!reaches(i)) start = i;
  if (start < 0) return AddPath(cr, d, path);
  if (!path.closed) start = 0;
  bool inRun = false;
  for (int k = 0; k < segments; ++k) {
    const int i = (start + k) % n;
    if (!reaches(i)) {
      inRun = false;
      continue;
    }
    if (!inRun) cairo_move_to(cr, pt[i].x, pt[i].y);
    const VecPoint& next = pt[(i + 1) % n];
    cairo_line_to(cr, next.x, next.y);
    inRun = true;
  }
}

// points clipped to one side of the row y = line (Sutherland and Hodgman):
// the side below it when below, else the side above; into out.
void ClipToRow(const std::vector<VecPoint>& points, float line, bool below, std::vector<VecPoint>& out) {
  out.clear();
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const VecPoint& p = points[i];
    const VecPoint& q = points[(i + 1) % n];
    const bool pIn = below ? p.y >= line : p.y <= line, qIn = below ? q.y >= line : q.y <= line;
    if (pIn != qIn) {
      const float t = (line - p.y) / (q.y - p.y);
      out.push_back({p.x + t * (q.x - p.x), line});
    }
    if (qIn) out.push_back(q);
  }
}

// A closed path cut to the rows between low and high, into cr. Its edges
// beyond those rows are replaced by runs along them: a row between them
// crosses the same edges at the same places, so the fill there is the
// same whatever the rule, and cairo need not go through the whole outline
// of a continent for every band it reaches.
void AddPathBetween(cairo_t* cr, const VecDrawing& d, const VecPath& path, float low, float high,
                    std::vector<VecPoint>& cut, std::vector<VecPoint>& scratch) {
  const VecPoint* pt = &d.points[size_t(path.first)];
  cut.assign(pt, pt + path.count);
  ClipToRow(cut, low, true, scratch);
  ClipToRow(scratch, high, false, cut);
  if (cut.size() < 3) return;
  cairo_move_to(cr, cut[0].x, cut[0].y);
  for (size_t i = 1; i < cut.size(); ++i) cairo_line_to(cr, cut[i].x, cut[i].y);
  cairo_close_path(cr);
}

// The shape's paths that reach the band, into cr. A path wholly above or
// below the band crosses none of its rows, so leaving it out changes no
// pixel of the band, whatever the fill rule; a closed one that goes
// beyond the band is cut to it.
void AddPaths(cairo_t* cr, const VecDrawing& d, const VecShape& shape, const Band& b) {
  const double reach = ShapeReach(shape);
  const float low = float(b.top - reach), high = float(b.bottom + reach);
  thread_local std::vector<VecPoint> cut, scratch;
  for (int32_t p = shape.firstPath; p < shape.firstPath + shape.pathCount; ++p) {
    if (!PathReaches(b, p, reach)) continue;
    const VecPath& path = d.paths[size_t(p)];
    if (path.closed && (state.pathTop[size_t(p)] < low || state.pathBottom[size_t(p)] > high))
      AddPathBetween(cr, d, path, low, high, cut, scratch);
    else
      AddPath(cr, d, path);
  }
}

// Puts a shape's path and paint into cr (colour and clip as the caller set
// them) and paints it; strokes have butt caps and bevel joins, the cheapest
// that keeps thin lines whole.
void PaintShape(cairo_t* cr, const VecDrawing& d, const VecShape& shape, const Band& b) {
  if (shape.clip != kVecClipNone) {
    cairo_save(cr);
    cairo_new_path(cr);
    if (shape.clip == kVecClipOutside) cairo_rectangle(cr, -1, -1, d.width + 2, d.height + 2);
    cairo_rectangle(cr, shape.box[0], shape.box[1], shape.box[2] - shape.box[0], shape.box[3] - shape.box[1]);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
  }
  cairo_new_path(cr);
  if (shape.paint != kVecStroke) {
    AddPaths(cr, d, shape, b);
    cairo_set_fill_rule(cr, shape.paint == kVecFillEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  } else {
    // A few hundred points a stroke: cairo strokes many short paths faster
    // than one long one, and a stroke of its own for every small island
    // costs more than its points.
    cairo_set_line_width(cr, shape.lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
    const double reach = ShapeReach(shape);
    int batched = 0;  // points in cr's path, not yet stroked
    for (int32_t p = shape.firstPath; p < shape.firstPath + shape.pathCount; ++p) {
      if (!PathReaches(b, p, reach)) continue;
      AddStrokeRuns(cr, d, d.paths[size_t(p)], b, reach);
      batched += d.paths[size_t(p)].count;
      if (batched >= kStrokeBatchPoints) {
        cairo_stroke(cr);
        batched = 0;
      }
    }
    if (batched > 0) cairo_stroke(cr);
  }
  if (shape.clip != kVecClipNone) cairo_restore(cr);
}

// The mask of text t, made whole.
void MakeTextMask(TextMask& m, const VecText& t) {
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* measure = cairo_create(probe);
  UseFont(measure, t.size);
  cairo_font_extents_t font;
  cairo_font_extents(measure, &font);
  const std::string utf8 = Utf8(t.text);
  cairo_text_extents_t ink;
  cairo_text_extents(measure, utf8.c_str(), &ink);
  cairo_destroy(measure);
  cairo_surface_destroy(probe);
  m.advance = ink.x_advance;
  m.lineHeight = font.ascent + font.descent;
  if (ink.width <= 0 || ink.height <= 0) return;
  const double baseline = t.y + font.ascent;
  m.x = int(std::floor(t.x + ink.x_bearing)) - kTextMargin;
  m.y = int(std::floor(baseline + ink.y_bearing)) - kTextMargin;
  m.width = int(std::ceil(t.x + ink.x_bearing + ink.width)) + kTextMargin - m.x;
  m.height = int(std::ceil(baseline + ink.y_bearing + ink.height)) + kTextMargin - m.y;
  m.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, m.width, m.height);
  cairo_t* cr = cairo_create(m.surface);
  UseFont(cr, t.size);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_move_to(cr, t.x - m.x, baseline - m.y);
  cairo_show_text(cr, utf8.c_str());
  cairo_destroy(cr);
  cairo_surface_flush(m.surface);
}

// The masks of texts, made one after another: cairo lets one thread at a
// time use the font, and threads would only wait for each other.
void MakeTextMasks(std::vector<TextMask>& masks, const std::vector<VecText>& texts) {
  masks.assign(texts.size(), TextMask{});
  for (int i = 0; i < int(texts.size()); ++i) MakeTextMask(masks[size_t(i)], texts[size_t(i)]);
}

void FreeTextMasks(std::vector<TextMask>& masks) {
  for (TextMask& m : masks)
    if (m.surface) cairo_surface_destroy(m.surface);
  masks.clear();
}

// [SECTION] The map: one coverage mask a layer, put into both shades

// The band's mask, cleared, with cr drawing into it in picture coordinates.
void OpenBand(Band& b, const VecDrawing& d, int top, int bottom) {
  b.top = top;
  b.bottom = bottom;
  b.stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, d.width);
  // A thread paints one band at a time: its bands share one mask's memory,
  // kept for the run, so a picture's bands are not new memory each.
  thread_local std::vector<uint8_t> bandMemory;
  const size_t bytes = size_t(b.stride) * size_t(bottom - top);
  if (bandMemory.size() < bytes) bandMemory.resize(bytes);
  b.data = bandMemory.data();
  std::memset(b.data, 0, bytes);
  b.surface = cairo_image_surface_create_for_data(b.data, CAIRO_FORMAT_A8, d.width, bottom - top, b.stride);
  b.cr = cairo_create(b.surface);
  cairo_translate(b.cr, 0, -top);
  cairo_set_source_rgba(b.cr, 0, 0, 0, 1);
}

void CloseBand(Band& b) {
  cairo_destroy(b.cr);
  cairo_surface_destroy(b.surface);
  b.data = nullptr;
}

void ClearMask(Band& b) {
  cairo_surface_flush(b.surface);
  std::memset(b.data, 0, size_t(b.stride) * size_t(b.bottom - b.top));
  cairo_surface_mark_dirty(b.surface);
}

uint32_t Mix(uint32_t a, uint32_t b, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = int(a >> shift) & 255, cb = int(b >> shift) & 255;
    out |= uint32_t(ca + ((cb - ca) * w + 127) / kWeightFull) << shift;
  }
  return out;
}

// A colour number's shade at every day weight: its night shade blended
// towards its day shade. As every layer is blended by the same weight,
// the layers can be put straight into the picture in these blended colours.
struct ShadeTable {
  uint32_t colour[kWeightFull + 1];
};

void MakeShades(ShadeTable& t, const VecDrawing& d, int colour) {
  const uint32_t night = d.palette[colour & 7], day = d.palette[(colour & 7) | 8];
  for (int w = 0; w <= kWeightFull; ++w) t.colour[w] = Mix(night, day, w);
}

// The band's pixels := the colour's shade over them by the mask's coverage,
// eight pixels at a time where they are all uncovered or all covered.
void PutMask(const Band& m, const VecDrawing& d, uint32_t* pixels, const ShadeTable& shades) {
  constexpr uint64_t kAllCovered = ~uint64_t(0);
  cairo_surface_flush(m.surface);
  for (int y = m.top; y < m.bottom; ++y) {
    const uint8_t* cover = m.data + size_t(y - m.top) * size_t(m.stride);
    const size_t row = size_t(y) * size_t(d.width);
    const uint8_t* weight = d.dayWeight + row;
    uint32_t* out = pixels + row;
    int x = 0;
    for (; x + 8 <= d.width; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, cover + x, sizeof eight);
      if (eight == 0) continue;
      if (eight == kAllCovered) {
        for (int i = x; i < x + 8; ++i) out[i] = shades.colour[weight[i]];
        continue;
      }
      for (int i = x; i < x + 8; ++i) {
        const int c = cover[i];
        if (c == 0) continue;
        const uint32_t colour = shades.colour[weight[i]];
        out[i] = c == kWeightFull ? colour : Mix(out[i], colour, c);
      }
    }
    for (; x < d.width; ++x) {
      const int c = cover[x];
      if (c == 0) continue;
      const uint32_t colour = shades.colour[weight[x]];
      out[x] = c == kWeightFull ? colour : Mix(out[x], colour, c);
    }
  }
}

// The map's clip as a path on cr.
void ClipPath(cairo_t* cr, const VecClip& clip) {
  if (clip.disc) {
    cairo_arc(cr, clip.cx, clip.cy, clip.r, 0, 2 * M_PI);
  } else {
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  }
}

// The feature image where the map's clip covers a pixel's centre, in the band.
void PutFeatures(uint32_t* pixels, const VecDrawing& d, const Band& b) {
  ShadeTable shades[16];
  for (int c = 0; c < 8; ++c) MakeShades(shades[c], d, c);
  // A map with colours of its own keeps bit 3 where it stores it: lit whatever the sun.
  for (int c = 8; c < 16; ++c)
    for (int w = 0; w <= kWeightFull; ++w) shades[c].colour[w] = d.palette[c];
  const VecClip& c = d.mapClip;
  for (int y = b.top; y < b.bottom; ++y) {
    const double cy = y + 0.5;
    int x0 = 0, x1 = d.width;
    if (c.disc) {
      const double dy = cy - c.cy, span = c.r * c.r - dy * dy;
      if (span <= 0) continue;
      const double half = std::sqrt(span);
      x0 = std::max(0, int(std::ceil(c.cx - half - 0.5)));
      x1 = std::min(d.width, int(std::floor(c.cx + half - 0.5)) + 1);
    } else {
      if (cy < c.top || cy > c.bottom) continue;
      x0 = std::max(0, int(std::ceil(c.left - 0.5)));
      x1 = std::min(d.width, int(std::floor(c.right - 0.5)) + 1);
    }
    const size_t row = size_t(y) * size_t(d.width);
    const uint8_t* f = d.featureImage + row;
    const uint8_t* weight = d.dayWeight + row;
    for (int x = x0; x < x1; ++x)
      pixels[row + x] = f[x] == kFeatureOutside ? d.palette[d.background & 15] : shades[f[x] & 15].colour[weight[x]];
  }
}

// The day weight turned over under the swap shapes (the markers): their
// coverage, overlapping ones adding up, so a pixel under both is turned once.
void SwapWeights(const VecDrawing& d, Band& m) {
  if (d.swapShapes.empty()) return;
  ClearMask(m);
  cairo_save(m.cr);
  cairo_set_operator(m.cr, CAIRO_OPERATOR_ADD);
  for (const VecShape& shape : d.swapShapes) PaintShape(m.cr, d, shape, m);
  cairo_restore(m.cr);
  cairo_surface_flush(m.surface);
  for (int y = m.top; y < m.bottom; ++y) {
    const uint8_t* swap = m.data + size_t(y - m.top) * size_t(m.stride);
    uint8_t* weight = d.dayWeight + size_t(y) * size_t(d.width);
    for (int x = 0; x < d.width; ++x)
      if (swap[x]) weight[x] = uint8_t(weight[x] + (swap[x] * (kWeightFull - 2 * weight[x]) + 127) / kWeightFull);
  }
}

// The band of the map's shapes, shaded by the day weight: background, the
// map's area in its base colour (or the feature image), each run of shapes
// of one colour.
void PaintMapShapes(uint32_t* pixels, const VecDrawing& d, Band& m) {
  const size_t first = size_t(m.top) * size_t(d.width), end = size_t(m.bottom) * size_t(d.width);
  ShadeTable shades;
  if (d.featureImage) {
    std::fill(pixels + first, pixels + end, d.palette[d.background & 15]);
    PutFeatures(pixels, d, m);
  } else if (!d.mapClip.disc && d.mapClip.left <= 0 && d.mapClip.top <= 0 && d.mapClip.right >= d.width &&
             d.mapClip.bottom >= d.height) {
    MakeShades(shades, d, d.mapBase);  // the map fills the picture
    for (size_t i = first; i < end; ++i) pixels[i] = shades.colour[d.dayWeight[i]];
  } else {
    std::fill(pixels + first, pixels + end, d.palette[d.background & 15]);
    ClearMask(m);
    cairo_new_path(m.cr);
    ClipPath(m.cr, d.mapClip);
    cairo_fill(m.cr);
    MakeShades(shades, d, d.mapBase);
    PutMask(m, d, pixels, shades);
  }
  cairo_save(m.cr);
  cairo_new_path(m.cr);
  ClipPath(m.cr, d.mapClip);
  cairo_clip(m.cr);
  // Shapes of one colour in a row share a mask: the union of their coverage.
  const std::vector<VecShape>& list = d.mapShapes;
  for (size_t i = 0; i < list.size();) {
    const int colour = list[i].colour & 7;
    ClearMask(m);
    size_t j = i;
    for (; j < list.size() && (list[j].colour & 7) == colour; ++j) PaintShape(m.cr, d, list[j], m);
    MakeShades(shades, d, colour);
    PutMask(m, d, pixels, shades);
    i = j;
  }
  cairo_restore(m.cr);
}

// The map's texts over the band's map shapes, in the night and the day
// colours. Texts are not clipped: labels may reach past a disc.
void PaintMapTexts(uint32_t* pixels, const VecDrawing& d, Band& m) {
  ShadeTable shades;
  state.textMasksMade->wait();
  for (int colour = 0; colour < 8; ++colour) {
    bool any = false;
    for (size_t i = 0; i < d.mapTexts.size(); ++i) {
      const TextMask& t = state.mapTextMasks[i];
      if ((d.mapTexts[i].colour & 7) != colour || !t.surface || !TextReaches(m, t)) continue;
      if (!any) ClearMask(m);
      any = true;
      cairo_set_source_surface(m.cr, t.surface, t.x, t.y);
      cairo_paint(m.cr);
    }
    if (!any) continue;
    cairo_set_source_rgba(m.cr, 0, 0, 0, 1);
    MakeShades(shades, d, colour);
    PutMask(m, d, pixels, shades);
  }
}

// The band of the map, shapes and texts.
void PaintMap(uint32_t* pixels, const VecDrawing& d, Band& m) {
  PaintMapShapes(pixels, d, m);
  PaintMapTexts(pixels, d, m);
}

// [SECTION] A time-lapse: the map kept in both shades

// Pictures of one run differ in the day weights, the markers, the legend
// and the times; while the map's part of the list stays the same, its night
// and day pictures are kept and each picture is their blend.
struct KeptMap {
  bool valid = false;
  int width = 0, height = 0;
  uint32_t palette[16] = {};
  uint8_t background = 0, mapBase = 0;
  VecClip clip = {};
  std::vector<VecPoint> points;   // the map shapes' points
  std::vector<VecPath> paths;     // ... paths
  std::vector<VecShape> shapes;
  std::vector<VecText> texts;
  std::vector<uint8_t> features;  // the feature image, when there is one
  PictureBuffer<uint32_t> night, day;
};
KeptMap kept;

bool SameText(const VecText& a, const VecText& b) {
  return a.text == b.text && a.x == b.x && a.y == b.y && a.size == b.size && a.colour == b.colour &&
         a.background == b.background;
}

bool SameClip(const VecClip& a, const VecClip& b) {
  return a.disc == b.disc && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom &&
         a.cx == b.cx && a.cy == b.cy && a.r == b.r;
}

bool SameShape(const VecShape& a, const VecShape& b) {
  return a.paint == b.paint && a.colour == b.colour && a.lineWidth == b.lineWidth && a.firstPath == b.firstPath &&
         a.pathCount == b.pathCount && a.clip == b.clip && std::memcmp(a.box, b.box, sizeof a.box) == 0;
}

// The map shapes' paths and points: a prefix of the drawing's (they come first).
void MapPart(const VecDrawing& d, size_t& paths, size_t& points) {
  paths = 0;
  for (const VecShape& s : d.mapShapes) paths = std::max(paths, size_t(s.firstPath + s.pathCount));
  points = paths == 0 ? 0 : size_t(d.paths[paths - 1].first + d.paths[paths - 1].count);
}

bool KeptMatches(const VecDrawing& d) {
  if (!kept.valid || kept.width != d.width || kept.height != d.height || kept.background != d.background ||
      kept.mapBase != d.mapBase || std::memcmp(kept.palette, d.palette, sizeof kept.palette) != 0 ||
      !SameClip(kept.clip, d.mapClip))
    return false;
  size_t paths, points;
  MapPart(d, paths, points);
  if (paths != kept.paths.size() || points != kept.points.size() || d.mapShapes.size() != kept.shapes.size() ||
      d.mapTexts.size() != kept.texts.size() || (d.featureImage != nullptr) != !kept.features.empty())
    return false;
  if (std::memcmp(kept.points.data(), d.points.data(), points * sizeof(VecPoint)) != 0) return false;
  for (size_t i = 0; i < paths; ++i)
    if (kept.paths[i].first != d.paths[i].first || kept.paths[i].count != d.paths[i].count ||
        kept.paths[i].closed != d.paths[i].closed)
      return false;
  for (size_t i = 0; i < kept.shapes.size(); ++i)
    if (!SameShape(kept.shapes[i], d.mapShapes[i])) return false;
  for (size_t i = 0; i < kept.texts.size(); ++i)
    if (!SameText(kept.texts[i], d.mapTexts[i])) return false;
  return !d.featureImage || std::memcmp(kept.features.data(), d.featureImage, kept.features.size()) == 0;
}

// Notes what the kept pictures were painted from (their pixels painted by the bands).
void NoteKeptMap(const VecDrawing& d) {
  const size_t count = size_t(d.width) * size_t(d.height);
  kept.width = d.width;
  kept.height = d.height;
  std::memcpy(kept.palette, d.palette, sizeof kept.palette);
  kept.background = d.background;
  kept.mapBase = d.mapBase;
  kept.clip = d.mapClip;
  size_t paths, points;
  MapPart(d, paths, points);
  kept.points.assign(d.points.begin(), d.points.begin() + long(points));
  kept.paths.assign(d.paths.begin(), d.paths.begin() + long(paths));
  kept.shapes = d.mapShapes;
  kept.texts = d.mapTexts;
  kept.features.assign(d.featureImage ? d.featureImage : nullptr, d.featureImage ? d.featureImage + count : nullptr);
}

// Paints the band of the map of d in its night and its day shades into the
// kept pictures; shade is d with a weight of the picture's size to use.
void KeepMapBand(const VecDrawing& shade, Band& m) {
  const size_t first = size_t(m.top) * size_t(shade.width), end = size_t(m.bottom) * size_t(shade.width);
  std::fill(shade.dayWeight + first, shade.dayWeight + end, uint8_t(0));
  PaintMap(kept.night.data(), shade, m);
  std::fill(shade.dayWeight + first, shade.dayWeight + end, uint8_t(kWeightFull));
  PaintMap(kept.day.data(), shade, m);
}

// The band's pixels := the kept night picture blended towards the kept day picture by the day weight.
void BlendKept(const VecDrawing& d, uint32_t* pixels, const Band& m) {
  const size_t first = size_t(m.top) * size_t(d.width), end = size_t(m.bottom) * size_t(d.width);
  const uint32_t* night = kept.night.data();
  const uint32_t* day = kept.day.data();
  for (size_t i = first; i < end; ++i) {
    const int w = d.dayWeight[i];
    const uint32_t a = night[i], b = day[i];
    pixels[i] = w == 0 || a == b ? a : w == kWeightFull ? b : Mix(a, b, w);
  }
}

// The legend and the place times over the band's part of the map: the
// shapes, then the texts on their boxes.
void PaintTop(const VecDrawing& d, uint32_t* pixels, const Band& b) {
  if (d.topShapes.empty() && d.topTexts.empty()) return;
  state.textMasksMade->wait();
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels + size_t(b.top) * size_t(d.width)),
                                          CAIRO_FORMAT_RGB24, d.width, b.bottom - b.top, d.width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, 0, -b.top);
  for (const VecShape& shape : d.topShapes) {
    SetColour(cr, d.palette[shape.colour & 15]);
    PaintShape(cr, d, shape, b);
  }
  for (size_t i = 0; i < d.topTexts.size(); ++i) {
    const VecText& t = d.topTexts[i];
    const TextMask& m = state.topTextMasks[i];
    if (t.background >= 0 && t.y < b.bottom && t.y + m.lineHeight > b.top) {
      SetColour(cr, d.palette[t.background & 15]);
      cairo_rectangle(cr, t.x, t.y, m.advance, m.lineHeight);
      cairo_fill(cr);
    }
    if (m.surface && TextReaches(b, m)) {
      SetColour(cr, d.palette[t.colour & 15]);
      cairo_mask_surface(cr, m.surface, m.x, m.y);
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  // cairo may leave its own bits in the unused byte of a pixel.
  uint32_t* rows = pixels + size_t(b.top) * size_t(d.width);
  const size_t count = size_t(b.bottom - b.top) * size_t(d.width);
  for (size_t i = 0; i < count; ++i) rows[i] &= 0xFFFFFFu;
}

// The picture's bands, those with the most points of the map's shapes
// first: the bands are taken in this order, and a band full of coast taken
// last would keep the others waiting.
std::vector<int> HeaviestBandsFirst(const VecDrawing& d) {
  const int bands = BandCount(d.height);
  std::vector<int64_t> points(static_cast<size_t>(bands), 0);
  for (const VecShape& shape : d.mapShapes) {
    const double reach = ShapeReach(shape);
    for (int32_t p = shape.firstPath; p < shape.firstPath + shape.pathCount; ++p) {
      const int top = std::clamp(int(state.pathTop[size_t(p)] - reach), 0, d.height - 1);
      const int bottom = std::clamp(int(state.pathBottom[size_t(p)] + reach), 0, d.height - 1);
      // Bands are cut evenly, so a row's band is found by division (and
      // checked against the cut, which rounds down).
      for (int b = std::max(0, int(int64_t(top) * bands / d.height) - 1);
           b < bands && BandFirstRow(b, bands, d.height) <= bottom; ++b)
        if (BandFirstRow(b + 1, bands, d.height) > top) points[size_t(b)] += d.paths[size_t(p)].count;
    }
  }
  std::vector<int> order(static_cast<size_t>(bands));
  for (int b = 0; b < bands; ++b) order[size_t(b)] = b;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return points[size_t(a)] > points[size_t(b)]; });
  return order;
}

// Runs work(band) for every band of the picture in the order given, on
// several threads, the band with its mask; then bandDone(band), when given.
template <class Work>
void ForEachBand(const VecDrawing& d, const std::vector<int>& order, void (*bandDone)(int band), Work&& work) {
  const int bands = BandCount(d.height);
  RunBands(bands, [&](int k) {
    const int i = order[size_t(k)];
    Band b;
    OpenBand(b, d, BandFirstRow(i, bands, d.height), BandFirstRow(i + 1, bands, d.height));
    work(b);
    CloseBand(b);
    if (bandDone) bandDone(i);
  });
}

// The picture in bands on several threads: the day weight turned over
// under the markers, the map (or the kept map's blend), the shapes and the
// texts over it.
void Render(const VecDrawing& d, uint32_t* pixels, void (*bandDone)(int band)) {
  const size_t count = size_t(d.width) * size_t(d.height);
  MeasurePaths(d);
  // A time-lapse keeps the map in both shades while it stays the same.
  bool paintKept = false;
  VecDrawing shade;  // d with a weight of its own for painting them
  std::unique_ptr<uint8_t[]> shadeWeight;
  if (!d.keepMap) {
    kept = KeptMap{};
  } else if (!KeptMatches(d)) {
    paintKept = true;
    kept.valid = false;
    kept.night.resize(count);
    kept.day.resize(count);
    shade = d;
    shadeWeight.reset(new uint8_t[count]);
    shade.dayWeight = shadeWeight.get();
  }
  // The texts' masks are made on a thread of their own while the bands
  // paint the shapes under them.
  std::latch made(1);
  state.textMasksMade = &made;
  std::thread masks([&] {
    if (paintKept || !d.keepMap) MakeTextMasks(state.mapTextMasks, d.mapTexts);
    MakeTextMasks(state.topTextMasks, d.topTexts);
    made.count_down();
  });
  const std::vector<int> order = HeaviestBandsFirst(d);
  if (d.keepMap) {
    ForEachBand(d, order, bandDone, [&](Band& b) {
      SwapWeights(d, b);
      if (paintKept) KeepMapBand(shade, b);
      BlendKept(d, pixels, b);
      PaintTop(d, pixels, b);
    });
  } else {
    // The shapes of every band while the texts' masks are made, then the
    // texts: no band waits for the masks with others still to paint.
    ForEachBand(d, order, nullptr, [&](Band& b) {
      SwapWeights(d, b);
      PaintMapShapes(pixels, d, b);
    });
    ForEachBand(d, order, bandDone, [&](Band& b) {
      PaintMapTexts(pixels, d, b);
      PaintTop(d, pixels, b);
    });
  }
  masks.join();
  state.textMasksMade = nullptr;
  if (paintKept) {
    NoteKeptMap(d);
    kept.valid = true;
  }
  FreeTextMasks(state.mapTextMasks);
  FreeTextMasks(state.topTextMasks);
}

// Loads the font and measures with it once: FreeType's hinter studies a
// face the first time it is used, a millisecond better spent while the
// program reads its data than when it lays out its first picture.
bool Start(std::string& error) {
  if (!LoadFont(error)) return false;
  Measure("0", kWarmUpSize);
  return true;
}

const VectorModule kModule = {kVectorModuleVersion, Start, Measure, Render};

}  // namespace

extern "C" [[gnu::visibility("default")]] const VectorModule* DayglobeVectorModule() { return &kModule; }
