// Time-lapse (--frames N --step D): after each completed headless pass one
// picture is kept, as a numbered PNG or a frame of one GIF, and the clock
// moves on by the step; the run ends with the Nth picture.
#include <limits.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/backend.h"

namespace {

constexpr int kMaxFrameDigits = 9;  // %0Nd takes N from 1 to 9
constexpr size_t kMaxCountDigits = 9;  // a frame number in a name that fits an int

struct TimeLapseState {
  int framesWritten = 0;          // pictures kept so far
  GifWriter* gif = nullptr;       // the GIF being written, once its first frame is in
};

TimeLapseState lapse;

// Completes the one-frame GIF at path: gif is its writer (null: it could not
// be opened, error the errno), added whether its frame was written. It is
// closed into place, or given up and the failure said; true when it is in place.
bool CompleteOneFrameGif(const std::string& path, GifWriter* gif, bool added, int error) {
  bool ok = gif != nullptr;
  if (ok && !added) {
    error = GifWriteError(gif);
    AbortGif(gif);
    ok = false;
  } else if (ok) {
    ok = CloseGif(gif, &error);
  }
  if (!ok) SnapshotWriteFailed(path, error);
  return ok;
}

// Checks a frame given to the time-lapse GIF: when it was not added (the GIF
// could not be opened, error the errno, or not written) the GIF is given up
// and the failure said. Returns added.
bool CheckGifFrame(bool added, int error) {
  if (added) return true;
  if (lapse.gif) error = GifWriteError(lapse.gif);
  AbortGif(lapse.gif);
  lapse.gif = nullptr;
  SnapshotWriteFailed(platformOptions.snapshotPath, error);
  return false;
}

// After a time-lapse picture (kept: it was written) counts it and moves the
// clock on by the step; returns kept.
bool CountFrame(bool kept) {
  if (!kept) return false;
  lapse.framesWritten++;
  plat.clockOffsetSeconds += platformOptions.stepSeconds;
  return true;
}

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

// The number a frame name carries in place of the field: the digits of
// text between prefix and suffix, when it is a frame name at all.
bool FrameNumberIn(const std::string& text, const std::string& prefix, const std::string& suffix, int& number) {
  if (text.size() <= prefix.size() + suffix.size() || !text.starts_with(prefix) || !text.ends_with(suffix))
    return false;
  const std::string digits = text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
  if (digits.size() > kMaxCountDigits || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::stoi(digits);
  return true;
}

// One of the pictures 1..frames of the frame name pattern would be written
// to the file path names.
bool FrameSeriesIncludes(const std::string& pattern, int frames, const std::string& path) {
  size_t at = 0, length = 0;
  if (!FindFrameField(pattern, at, length)) return false;
  const std::string resolved = ResolvedOutputName(path);
  if (resolved.empty()) return false;
  if (pattern.find('/', at) != std::string::npos) {
    // The number names a folder: each picture's name is looked at (the
    // pictures' own file name is the same for all, so most paths differ there).
    const std::string name = pattern.substr(pattern.rfind('/') + 1);
    if (resolved.substr(resolved.rfind('/') + 1) != name) return false;
    for (int frame = 1; frame <= frames; frame++)
      if (SameOutputFile(FrameFileName(pattern, frame), path)) return true;
    return false;
  }
  // The number is in the file name: the folders must be one, and the name a frame's.
  std::string folder, name;
  SplitPath(pattern, folder, name);
  const std::string resolvedFolder = RealPath(folder);
  if (resolvedFolder.empty()) return false;
  const size_t split = resolved.rfind('/');
  if (resolved.substr(0, std::max<size_t>(split, 1)) != resolvedFolder) return false;
  const std::string fileName = resolved.substr(split + 1);
  const size_t field = at - (pattern.size() - name.size());
  int frame = 0;
  return FrameNumberIn(fileName, name.substr(0, field), name.substr(field + length), frame) && frame >= 1 &&
         frame <= frames && FrameFileName(name, frame) == fileName;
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
  int error = EIO;
  GifWriter* gif = OpenGif(path, kPictureWidth, kPictureHeight, palette16, &error);
  return CompleteOneFrameGif(path, gif, gif && AddGifFrame(gif, indices, palette16), error);
}

bool WriteRgbPicture(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!TimeLapseIsGif(path)) return WriteRgbPng(path, pixels, width, height);
  int error = EIO;
  GifWriter* gif = OpenRgbGif(path, width, height, &error);
  return CompleteOneFrameGif(path, gif, gif && AddRgbGifFrame(gif, pixels), error);
}

bool AddTimeLapseRgbFrame(const uint32_t* pixels, int width, int height) {
  const std::string& name = platformOptions.snapshotPath;
  bool ok;
  if (TimeLapseIsGif(name)) {
    int error = EIO;
    if (!lapse.gif) lapse.gif = OpenRgbGif(name, width, height, &error);
    ok = CheckGifFrame(
        lapse.gif && lapse.gif->width == width && lapse.gif->height == height && AddRgbGifFrame(lapse.gif, pixels),
        error);
  } else {
    ok = WriteRgbPng(FrameFileName(name, lapse.framesWritten + 1), pixels, width, height);
  }
  return CountFrame(ok);
}

bool AddTimeLapseFrame(const uint8_t* indices, const uint32_t* palette16) {
  const std::string& name = platformOptions.snapshotPath;
  bool ok;
  if (TimeLapseIsGif(name)) {
    int error = EIO;
    if (!lapse.gif) lapse.gif = OpenGif(name, kPictureWidth, kPictureHeight, palette16, &error);
    ok = CheckGifFrame(lapse.gif && AddGifFrame(lapse.gif, indices, palette16), error);
  } else {
    ok = WritePng(FrameFileName(name, lapse.framesWritten + 1), indices, kPictureWidth, kPictureHeight,
                  palette16);
  }
  return CountFrame(ok);
}

bool FinishTimeLapse() {
  bool ok = true;
  if (lapse.gif) {
    int error = EIO;
    GifWriter* gif = lapse.gif;
    lapse.gif = nullptr;
    ok = CloseGif(gif, &error);
    if (!ok) SnapshotWriteFailed(platformOptions.snapshotPath, error);
  }
  lapse = TimeLapseState{};
  return ok;
}

void AbortTimeLapse() {
  AbortGif(lapse.gif);
  lapse = TimeLapseState{};
}

bool OutputsDistinct(const PlatformOptions& options, std::string& error) {
  const std::string& log = options.logPath;
  const std::string& snapshot = options.snapshotPath;
  if (log.empty() || snapshot.empty()) return true;
  const bool series = options.frames > 0 && !TimeLapseIsGif(snapshot);
  if (series ? !FrameSeriesIncludes(snapshot, options.frames, log) : !SameOutputFile(log, snapshot)) return true;
  error = "--log " + log + (series ? " is the same file as a picture of --snapshot " : " and --snapshot ") +
          (series ? snapshot : snapshot + " are the same file") + "; give each output a file of its own";
  return false;
}
