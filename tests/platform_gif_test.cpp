// Time-lapse GIFs: frames after the first store only the changed rectangle
// with transparency; decoded as a viewer does (each frame left in place), every
// frame shows exactly the picture given.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace {

constexpr int kWidth = 21, kHeight = 7;  // an odd width: rows are not whole words

using Picture = std::vector<uint8_t>;

// The colours of a palette whose entries all differ.
void MakePalette(uint32_t* palette, uint32_t seed) {
  for (int i = 0; i < 16; i++) palette[i] = seed * 0x010101u + uint32_t(i) * 0x0F0A05u;
}

// Decodes the GIF at path as a viewer shows it: the RGB canvas after each frame.
std::vector<std::vector<uint32_t>> ShownFrames(const std::string& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr);
  if (!gif) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  std::vector<std::vector<uint32_t>> shown;
  std::vector<uint32_t> canvas(size_t(gif->SWidth) * size_t(gif->SHeight), 0);
  for (int f = 0; f < gif->ImageCount; f++) {
    const SavedImage& image = gif->SavedImages[f];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, f, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << f;
    EXPECT_EQ(control.DelayTime, 10) << f;
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; y++)
      for (int x = 0; x < d.Width; x++) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType c = map->Colors[index];
        canvas[size_t(d.Top + y) * size_t(gif->SWidth) + size_t(d.Left + x)] =
            uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
      }
    shown.push_back(canvas);
  }
  DGifCloseFile(gif, &error);
  return shown;
}

TEST(TimeLapseGif, EveryFrameShowsItsPictureWithLessStored) {
  uint32_t palette[16], otherPalette[16];
  MakePalette(palette, 1);
  MakePalette(otherPalette, 7);
  Picture base(kWidth * kHeight);
  for (size_t i = 0; i < base.size(); i++) base[i] = uint8_t((i * 7 / 5) % 16);
  for (int x = 0; x < 16; x++) base[size_t(2 * kWidth + x)] = uint8_t(x);
  // The frames: each differs from the one before as its comment says.
  std::vector<std::pair<Picture, const uint32_t*>> frames;
  frames.push_back({base, palette});                         // the first: whole
  frames.push_back({base, palette});                         // nothing changed
  Picture one = base;
  one[3 * kWidth + kWidth - 1] = uint8_t((one[3 * kWidth + kWidth - 1] + 1) % 16);  // one pixel, past the last whole word
  frames.push_back({one, palette});
  Picture every = one;  // every colour among the changed pixels: none can be transparent
  for (int x = 0; x < 16; x++) every[size_t(2 * kWidth + x)] = uint8_t((x + 1) % 16);
  frames.push_back({every, palette});
  Picture block = every;                                     // a block in the middle, the rest as before
  for (int y = 1; y < 5; y++)
    for (int x = 9; x < 13; x++) block[size_t(y * kWidth + x)] = 15 - block[size_t(y * kWidth + x)];
  frames.push_back({block, palette});
  frames.push_back({block, otherPalette});                   // new colours: stored whole with its own map
  frames.push_back({base, otherPalette});

  const std::string path = testing::TempDir() + "dg_gif_test.gif";
  GifWriter* gif = OpenGif(path, kWidth, kHeight, palette);
  ASSERT_NE(gif, nullptr);
  for (const auto& [picture, colours] : frames) ASSERT_TRUE(AddGifFrame(gif, picture.data(), colours));
  ASSERT_TRUE(CloseGif(gif));

  const auto shown = ShownFrames(path);
  ASSERT_EQ(shown.size(), frames.size());
  for (size_t f = 0; f < frames.size(); f++)
    for (size_t i = 0; i < base.size(); i++)
      ASSERT_EQ(shown[f][i], frames[f].second[frames[f].first[i]]) << "frame " << f << " pixel " << i;

  // What was stored: the changed rectangles only.
  int error = 0;
  GifFileType* read = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(DGifSlurp(read), GIF_OK);
  struct Stored {
    int left, top, width, height;
    bool transparent;
  } expected[] = {{0, 0, kWidth, kHeight, false}, {0, 0, 1, 1, true},        {kWidth - 1, 3, 1, 1, true},
                  {0, 2, 16, 1, false},           {9, 1, 4, 4, true},         {0, 0, kWidth, kHeight, false},
                  {0, 1, kWidth, 4, false}};  // back to the first picture: rows 1-4, all colours changed
  for (int f = 0; f < read->ImageCount; f++) {
    const GifImageDesc& d = read->SavedImages[f].ImageDesc;
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(read, f, &control);
    EXPECT_EQ((std::vector<int>{d.Left, d.Top, d.Width, d.Height}),
              (std::vector<int>{expected[f].left, expected[f].top, expected[f].width, expected[f].height}))
        << "frame " << f;
    EXPECT_EQ(control.TransparentColor != NO_TRANSPARENT_COLOR, expected[f].transparent) << "frame " << f;
  }
  DGifCloseFile(read, &error);
  std::remove(path.c_str());
}

}  // namespace
