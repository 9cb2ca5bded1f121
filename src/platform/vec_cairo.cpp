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
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/vec_module.h"

namespace {

// The font: Debian's fonts-dejavu-core. A monospaced face, so that the
// layout's rules, written for character cells, hold with its advance.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};
constexpr int kWeightFull = 255;  // day weight of a fully lit pixel

// The module's state: the font, once loaded, and the day picture's memory.
struct VectorState {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* font = nullptr;  // the face as cairo's
  cairo_surface_t* measure = nullptr; // a 1x1 surface for measuring text
  cairo_t* measureContext = nullptr;
  std::vector<uint32_t> day;          // the map in the day colours
  std::vector<uint8_t> swap;          // the swap shapes' coverage (A8, stride swapStride)
  std::string utf8;                   // a text as cairo takes it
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
const char* Utf8(std::string_view text) {
  state.utf8.clear();
  for (char c : text) state.utf8 += Cp437ToUtf8(uint8_t(c));
  return state.utf8.c_str();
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
  cairo_t* cr = state.measureContext;
  UseFont(cr, size);
  cairo_font_extents_t font;
  cairo_font_extents(cr, &font);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, Utf8(text), &extents);
  return {extents.x_advance, font.ascent, font.ascent + font.descent};
}

void SetColour(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

void AddPaths(cairo_t* cr, const VecDrawing& d, const VecShape& shape) {
  for (int32_t p = shape.firstPath; p < shape.firstPath + shape.pathCount; ++p) {
    const VecPath& path = d.paths[size_t(p)];
    if (path.count <= 0) continue;
    const VecPoint* pt = &d.points[size_t(path.first)];
    cairo_move_to(cr, pt[0].x, pt[0].y);
    for (int32_t i = 1; i < path.count; ++i) cairo_line_to(cr, pt[i].x, pt[i].y);
    if (path.closed) cairo_close_path(cr);
  }
}

// Paints shapes in their colours; dayBits (0 or 8) picks the shade of
// every colour (kNoShade leaves the colours as they are).
constexpr int kNoShade = -1;
int Shade(int colour, int dayBits) { return dayBits == kNoShade ? colour : (colour & 7) | dayBits; }

void PaintShapes(cairo_t* cr, const VecDrawing& d, const std::vector<VecShape>& shapes, int dayBits) {
  for (const VecShape& shape : shapes) {
    cairo_new_path(cr);
    AddPaths(cr, d, shape);
    SetColour(cr, d.palette[Shade(shape.colour, dayBits) & 15]);
    if (shape.fill) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
    } else {
      cairo_set_line_width(cr, shape.lineWidth);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_stroke(cr);
    }
  }
}

void PaintTexts(cairo_t* cr, const VecDrawing& d, const std::vector<VecText>& texts, int dayBits) {
  for (const VecText& t : texts) {
    UseFont(cr, t.size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const char* text = Utf8(t.text);
    if (t.background >= 0) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, text, &extents);
      SetColour(cr, d.palette[Shade(t.background, dayBits) & 15]);
      cairo_rectangle(cr, t.x, t.y, extents.x_advance, font.ascent + font.descent);
      cairo_fill(cr);
    }
    SetColour(cr, d.palette[Shade(t.colour, dayBits) & 15]);
    cairo_move_to(cr, t.x, t.y + font.ascent);
    cairo_show_text(cr, text);
  }
}

void ClipToMap(cairo_t* cr, const VecClip& clip) {
  if (clip.disc) {
    cairo_arc(cr, clip.cx, clip.cy, clip.r, 0, 2 * M_PI);
  } else {
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
  }
  cairo_clip(cr);
}

// The feature image in one shade, within the clip (pixel centres inside).
void PaintFeatures(uint32_t* pixels, const VecDrawing& d, int dayBits) {
  const VecClip& c = d.mapClip;
  for (int y = 0; y < d.height; ++y) {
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
    const uint8_t* f = d.featureImage + size_t(y) * size_t(d.width);
    uint32_t* row = pixels + size_t(y) * size_t(d.width);
    for (int x = x0; x < x1; ++x) {
      const int colour = f[x] == kFeatureOutside ? d.background : dayBits == 0 ? f[x] : (f[x] | dayBits);
      row[x] = 0xFF000000u | d.palette[colour & 15];
    }
  }
}

// The map in one shade onto surface (pixels): background, clip, features
// or base colour, shapes, texts.
void PaintMap(uint32_t* pixels, const VecDrawing& d, int dayBits) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, d.width, d.height, d.width * 4);
  cairo_t* cr = cairo_create(surface);
  SetColour(cr, d.palette[d.background & 15]);
  cairo_paint(cr);
  if (d.featureImage) {
    cairo_surface_flush(surface);
    PaintFeatures(pixels, d, dayBits);
    cairo_surface_mark_dirty(surface);
  }
  ClipToMap(cr, d.mapClip);
  if (!d.featureImage) {
    SetColour(cr, d.palette[Shade(d.mapBase, dayBits) & 15]);
    cairo_paint(cr);
  }
  PaintShapes(cr, d, d.mapShapes, dayBits);
  cairo_reset_clip(cr);
  PaintTexts(cr, d, d.mapTexts, dayBits);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

// The swap shapes' coverage, or false when there are none.
bool PaintSwapMask(const VecDrawing& d, int& stride) {
  if (d.swapShapes.empty()) return false;
  stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, d.width);
  state.swap.assign(size_t(stride) * size_t(d.height), 0);
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(state.swap.data(), CAIRO_FORMAT_A8, d.width, d.height, stride);
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);  // overlapping shapes swap once: coverage saturates
  PaintShapes(cr, d, d.swapShapes, kNoShade);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  return true;
}

// night := night + (day - night) * w / 255, per channel, w the day weight
// turned over under the swap mask.
void Blend(uint32_t* night, const VecDrawing& d, bool haveSwap, int swapStride) {
  const uint32_t* day = state.day.data();
  for (int y = 0; y < d.height; ++y) {
    const size_t row = size_t(y) * size_t(d.width);
    const uint8_t* weight = d.dayWeight + row;
    const uint8_t* swap = haveSwap ? state.swap.data() + size_t(y) * size_t(swapStride) : nullptr;
    for (int x = 0; x < d.width; ++x) {
      int w = weight[x];
      if (swap && swap[x]) w += (swap[x] * (kWeightFull - 2 * w) + 127) / kWeightFull;
      const uint32_t a = night[row + x], b = day[row + x];
      if (w == 0 || a == b) continue;
      if (w == kWeightFull) {
        night[row + x] = b;
        continue;
      }
      uint32_t out = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = int(a >> shift) & 255, cb = int(b >> shift) & 255;
        out |= uint32_t(ca + ((cb - ca) * w + 127) / kWeightFull) << shift;
      }
      night[row + x] = out;
    }
  }
}

void Render(const VecDrawing& d, uint32_t* pixels) {
  const size_t count = size_t(d.width) * size_t(d.height);
  state.day.resize(count);
  PaintMap(pixels, d, 0);
  PaintMap(state.day.data(), d, 8);
  int swapStride = 0;
  const bool haveSwap = PaintSwapMask(d, swapStride);
  Blend(pixels, d, haveSwap, swapStride);
  state.day = {};
  state.swap = {};

  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(pixels), CAIRO_FORMAT_RGB24, d.width, d.height, d.width * 4);
  cairo_t* cr = cairo_create(surface);
  PaintShapes(cr, d, d.topShapes, kNoShade);
  PaintTexts(cr, d, d.topTexts, kNoShade);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  for (size_t i = 0; i < count; ++i) pixels[i] &= 0xFFFFFFu;
}

bool Start(std::string& error) { return LoadFont(error); }

const VectorModule kModule = {kVectorModuleVersion, Start, Measure, Render};

}  // namespace

extern "C" [[gnu::visibility("default")]] const VectorModule* DayglobeVectorModule() { return &kModule; }
