// Time-lapse (--frames N --step D): after each completed headless pass one
// picture is kept, as a numbered PNG or a frame of one GIF, and the clock
// moves on by the step; the run ends with the Nth picture.
#include <cctype>
#include <cerrno>

#include "platform/backend.h"

namespace {

constexpr int kMaxFrameDigits = 9;  // %0Nd takes N from 1 to 9

struct TimeLapseState {
  int framesWritten = 0;          // pictures kept so far
  GifWriter* gif = nullptr;       // the GIF being written, once its first frame is in
};

TimeLapseState lapse;

// Where the frame number goes: the % of "%d" or "%0Nd", its length; or
// false when the name holds no such field, another %, or more than one.
bool FindFrameField(const std::string& name, size_t& at, size_t& length) {
  auto charAt = [&](size_t i) { return i < name.size() ? name[i] : '\0'; };
  bool found = false;
  for (size_t i = 0; i < name.size(); i++) {
    if (name[i] != '%') continue;
    if (found) return false;
    if (charAt(i + 1) == 'd') length = 2;
    else if (charAt(i + 1) == '0' && charAt(i + 2) >= '1' && charAt(i + 2) <= '0' + kMaxFrameDigits &&
             charAt(i + 3) == 'd')
      length = 4;
    else return false;
    at = i;
    found = true;
    i += length - 1;
  }
  return found;
}

}  // namespace

bool TimeLapseIsGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::tolower(uint8_t(c)));
  return tail == ".gif";
}

bool ValidFrameNamePattern(const std::string& path) {
  size_t at = 0, length = 0;
  return FindFrameField(path, at, length);
}

std::string FrameFileName(const std::string& pattern, int frame) {
  size_t at = 0, length = 0;
  if (!FindFrameField(pattern, at, length)) return {};
  std::string number = std::to_string(frame);
  if (length == 4) {  // "%0Nd"
    const size_t width = size_t(pattern[at + 2] - '0');
    if (number.size() < width) number.insert(0, width - number.size(), '0');
  }
  return pattern.substr(0, at) + number + pattern.substr(at + length);
}

bool TimeLapseActive() { return platformOptions.frames > 0; }

int TimeLapseFramesLeft() { return TimeLapseActive() ? platformOptions.frames - lapse.framesWritten : 0; }

bool WritePicture(const std::string& path, const uint8_t* indices, const uint32_t* palette16) {
  if (!TimeLapseIsGif(path)) return WritePng(path, indices, kPictureWidth, kPictureHeight, palette16);
  errno = 0;
  GifWriter* gif = OpenGif(path, kPictureWidth, kPictureHeight, palette16);
  bool ok = gif && AddGifFrame(gif, indices, palette16);
  const int error = errno ? errno : EIO;
  ok = CloseGif(gif) && ok;
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}

bool WriteRgbPicture(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!TimeLapseIsGif(path)) return WriteRgbPng(path, pixels, width, height);
  errno = 0;
  GifWriter* gif = OpenRgbGif(path, width, height);
  bool ok = gif && AddRgbGifFrame(gif, pixels);
  const int error = errno ? errno : EIO;
  ok = CloseGif(gif) && ok;
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}

bool AddTimeLapseRgbFrame(const uint32_t* pixels, int width, int height) {
  const std::string& name = platformOptions.snapshotPath;
  bool ok;
  if (TimeLapseIsGif(name)) {
    errno = 0;
    if (!lapse.gif) lapse.gif = OpenRgbGif(name, width, height);
    ok = lapse.gif && lapse.gif->width == width && lapse.gif->height == height && AddRgbGifFrame(lapse.gif, pixels);
    if (!ok) {
      const int error = errno ? errno : EIO;
      CloseGif(lapse.gif);
      lapse.gif = nullptr;
      SnapshotWriteFailed(name, error);
    }
  } else {
    ok = WriteRgbPng(FrameFileName(name, lapse.framesWritten + 1), pixels, width, height);
  }
  if (!ok) return false;
  lapse.framesWritten++;
  plat.clockOffsetSeconds += platformOptions.stepSeconds;
  return true;
}

bool AddTimeLapseFrame(const uint8_t* indices, const uint32_t* palette16) {
  const std::string& name = platformOptions.snapshotPath;
  bool ok;
  if (TimeLapseIsGif(name)) {
    errno = 0;
    if (!lapse.gif) lapse.gif = OpenGif(name, kPictureWidth, kPictureHeight, palette16);
    ok = lapse.gif && AddGifFrame(lapse.gif, indices, palette16);
    if (!ok) {
      const int error = errno ? errno : EIO;
      CloseGif(lapse.gif);
      lapse.gif = nullptr;
      SnapshotWriteFailed(name, error);
    }
  } else {
    ok = WritePng(FrameFileName(name, lapse.framesWritten + 1), indices, kPictureWidth, kPictureHeight,
                  palette16);
  }
  if (!ok) return false;
  lapse.framesWritten++;
  plat.clockOffsetSeconds += platformOptions.stepSeconds;
  return true;
}

bool FinishTimeLapse() {
  bool ok = true;
  if (lapse.gif) {
    errno = 0;
    ok = CloseGif(lapse.gif);
    if (!ok) SnapshotWriteFailed(platformOptions.snapshotPath, errno ? errno : EIO);
  }
  lapse = TimeLapseState{};
  return ok;
}
