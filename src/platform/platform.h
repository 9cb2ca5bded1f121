// Platform: every service the system asks of the machine (clock, keyboard,
// ticks, speaker, text console, files, memory, process, video hand-off).
// One backend per frontend answers them; nothing outside platform/ knows
// SDL, terminals or the operating system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// [SECTION] Options and command line
// ---------------------------------------------------------------------------

// Where the program shows itself; Auto picks the window when a display is there.
enum class Frontend : uint8_t { Auto, Window, Terminal, Headless };

// The platform options of the command line (the arguments beginning with --).
struct PlatformOptions {
  Frontend frontend = Frontend::Auto;  // --headless, --tty, or the window
  bool haveAt = false;          // --at given
  int64_t atUnixSeconds = 0;    // --at as seconds since 1970-01-01 00:00 (as typed, no zone)
  bool localClock = false;      // --local-clock
  std::string keys;             // --keys script
  std::string snapshotPath;     // --snapshot FILE.png
  std::string logPath;          // --log FILE
  std::string dataDir;          // --data DIR (else DAYGLOBE_DATA, else the shipped folder)
  int fps = 20;                 // --fps N, 0 = unpaced
  int scale = 0;                // --scale N, 0 = pick from the desktop
  bool fullscreen = false;      // --fullscreen
  bool smooth = false;          // --smooth: the window blends its scaled pixels (else crisp blocks)
  int frames = 0;               // --frames N: headless time-lapse of N pictures, 0 = one snapshot
  int64_t stepSeconds = 0;      // --step DURATION between the time-lapse's instants
  bool wantVersion = false;     // --version: print the version and the data folder, run nothing
  int64_t everySeconds = 0;     // --every DURATION between background pictures, 0 = none
  bool wallpaper = false;       // --wallpaper: background pictures set as the desktop's background
  std::string wallpaperCommand; // --wallpaper-command CMD: the program that sets it instead
  bool rootWindow = false;      // --root: the window frontend draws into the X root window
  uint64_t windowId = 0;        // --window-id ID (or XSCREENSAVER_WINDOW): ... into this X window, 0 = none
  int sizeWidth = 0;            // --size WxH: pictures drawn at this size from vectors, 0 = the EGA picture
  int sizeHeight = 0;           // ... and this height
};

// --size: the sides a picture may have, and the memory its drawing may take.
constexpr int kSmallestPictureSide = 64;
constexpr int kLargestPictureSide = 16384;
constexpr int64_t kLargestPictureBytes = int64_t(1) << 30;  // 1 GB
// Bytes a picture at --size takes per pixel while it is drawn and written:
// the picture (4), the day weights, the coverage mask and the map's colours
// from its planes (1 each), and for a GIF the palette indices (1).
constexpr int kPictureBytesPerPixel = 8;

// The options of this run (set by RunDayglobe from the command line).
extern PlatformOptions platformOptions;

// Splits argv into platform options (taken out) and keyword parameters (in
// order). Returns false with a one-line message in error on a bad option.
// Sets wantHelp for --help.
bool ParseCommandLine(int argc, char** argv, PlatformOptions& options,
                      std::vector<std::string>& parameters, bool& wantHelp,
                      std::string& error);

// The --help text: platform options and the keyword summary.
void PrintUsage();

// The --version text: program name, version, and the data folder in use.
void PrintVersion();

// ---------------------------------------------------------------------------
// [SECTION] Run-time errors and the process
// ---------------------------------------------------------------------------

// A fatal run-time error travelling to the top, where ExitHandler reports it.
struct RunErrorException {
  int code;  // the run-time error code (0: the orderly end)
};

// Ends the program with run-time error code (thrown to the top).
[[noreturn]] void RunError(int code);

// Ends the program with exit code 0 (thrown to the top, like RunError(0)).
// Used by the orderly end once the screen is back in text mode.
[[noreturn]] void ExitProcess(int code);

// Ends the process with code once the program has run (after PlatformStop):
// a headless run flushes the standard streams and ends at once, without
// taking down the program's objects one by one; other runs (and sanitizer
// builds, whose leak check runs at the exit) exit as usual.
[[noreturn]] void EndProcess(int code);

// Writes "dayglobe: MESSAGE" as one line on standard error: something the
// user should know that does not stop the program. Control bytes in it (of
// file text it quotes) are shown escaped, as \x1b.
void ReportWarning(std::string_view message);

// Coprocessor indication: 0 none, 1 8087, 2 80287, 3 80387.
int CoprocessorType();

// Starts the chosen frontend (window, terminal or headless) and the log.
// Returns false with a message when it cannot (for instance no display).
bool PlatformStart(std::string& error);

// Completes standard output and closes the log (the orderly end). A write
// or close that fails ends with run-time error 101, its message naming the
// file on standard error.
void FinishOutput();

// Closes the frontend, flushes and closes the log (a failure here, after
// the end was decided, is said on standard error only).
void PlatformStop();

// The text screen holds a fatal error's report: the window and terminal copy
// it to standard error and keep it on display until a key or the window's
// close; headless returns at once (its console already went to standard output).
void HoldFinalReport();

// User break (Ctrl-C, Ctrl-Break, SIGINT): polled by the input services,
// which then end the program with RunError(255).
void CheckUserBreak();

// ---------------------------------------------------------------------------
// [SECTION] Clock
// ---------------------------------------------------------------------------

// One reading of the PC clock, taken as one instant and broken down once,
// so the date and time always belong together.
struct ClockReading {
  uint16_t year, month, day, hour, minute, second;  // the instant's calendar fields
};
// Reads the PC clock once: the system clock in UTC (local time with
// --local-clock), started at the --at instant when given.
ClockReading ReadClock();

// ---------------------------------------------------------------------------
// [SECTION] Keyboard, shift state, tick counter
// ---------------------------------------------------------------------------

// The key fetch: a key is waiting in the keyboard buffer. Headless this is a
// look for input, which may put the next key of the script into an empty
// buffer.
bool KeyAvailable();

// A key typed earlier is waiting in the buffer. Never takes a key from the
// script: for the loops that throw typed keys away.
bool KeyWaiting();

// Reads one key, waiting for one if necessary. An extended key arrives as 0
// followed by its code (F1 is 0, 59). Headless with the script used up, the
// wait gets Escape.
uint8_t ReadKey();

// Waits until a key is available, without reading it (headless with the
// script used up: Escape).
void WaitForKey();

// Reads and drops every key already typed (none is taken from the script).
void DiscardWaitingKeys();

// The pointer read's look for input (zoom and distance tools), once per
// read: may put the next script item in (key, mouse move, Ctrl or Alt); a
// {pass} met here completes at the next pointer read; headless with the
// script used up it types Escape, so the tool ends.
void LookForPointerInput();

// The keyboard buffer's tail: changes whenever a key is typed.
uint16_t KeyTail();

// The tail recorded at the start of the main loop's pass; long drawing steps
// give up when a key has arrived since.
extern uint16_t keyTailMark;

// A key has been typed since keyTailMark was recorded.
inline bool KeyArrived() { return KeyTail() != keyTailMark; }

// Shift-state byte: bit 2 Ctrl held, bit 3 Alt held.
uint8_t ShiftState();

// Low byte of the tick counter, 18.2 ticks a second (headless: advances by
// one at every reading).
uint8_t TickCount();

// ---------------------------------------------------------------------------
// [SECTION] Speaker
// ---------------------------------------------------------------------------

void StartTone(int hertz);     // the speaker sounds at hertz until StopTone
void StopTone();               // the speaker falls silent
void Delay(int milliseconds);  // waits (headless: returns at once)

// ---------------------------------------------------------------------------
// [SECTION] Text console (80 x 25 cells)
// ---------------------------------------------------------------------------

constexpr uint8_t kConsoleAttribute = 0x0E;  // the program's console text: yellow on black
constexpr int kConsoleColumns = 80;  // cells a console row holds
constexpr int kConsoleRows = 25;     // rows of the console

struct ConsoleCell {
  uint8_t character;  // code page 437
  uint8_t attribute;  // background * 16 + foreground
};

struct ConsoleScreen {
  ConsoleCell cells[kConsoleRows][kConsoleColumns];  // row, column (0-based)
  int cursorColumn;  // 1-based
  int cursorRow;     // 1-based
  uint8_t attribute; // attribute of later writes
};

// The text screen as it stands (for pictures and frontends).
const ConsoleScreen& Console();

void ConsoleSetAttribute(uint8_t attribute);  // attribute of what is written next
void ConsoleClear();                          // in the current attribute, cursor to 1,1
void ConsoleGotoXY(int column, int row);      // 1-based
void ConsoleWrite(std::string_view text);     // at the cursor, wrapping and scrolling
void ConsoleWriteField(std::string_view text, int width);  // right-aligned, wider when needed
void ConsoleWriteInt(long value, int width);               // right-aligned, wider when needed
void ConsoleWriteReal(double value, int width, int decimals);  // fixed point
void ConsoleEndLine();                        // cursor to the start of the next line
// Reads a line up to Enter with echo and Backspace; keeps at most maxChars.
std::string ConsoleReadLine(size_t maxChars);

// A letter a..z as A..Z, every other character as it is: how keywords, zone
// keys and file names compare (independent of the locale).
inline char UpperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// The text with UpperChar applied to every character.
inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

// Formats a real in fixed point, right-aligned in width (wider when needed),
// exactly as the console writes it. Shared with the graphics-screen texts.
std::string FormatReal(double value, int width, int decimals);

// ---------------------------------------------------------------------------
// [SECTION] Files (read only; bare names looked up in the current folder,
// then the data folder; case ignored; a name with a path separator is never
// opened)
// ---------------------------------------------------------------------------
// A file of the name that is no regular file (a folder, a named pipe, a
// device, a link to one or to nothing), cannot be read or holds more than
// 64 MB is taken as missing, so the look-up goes on to the next folder; a
// warning names it and says why, once in a run.

// An open data file: on disk, read only as far as it is needed, or held in
// memory (tests and fuzzing fill bytes and set open). The file is closed by
// CloseFile, or when the record goes out of scope.
struct DataFile {
  std::FILE* stream = nullptr;  // the file on disk, or nullptr: bytes
  std::vector<uint8_t> bytes;   // the content, when held in memory
  size_t position = 0;          // memory: byte position of the next read
  bool open = false;            // opened and not yet closed

  DataFile() = default;
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  DataFile(DataFile&& other) noexcept;
  DataFile& operator=(DataFile&& other) noexcept;
  ~DataFile();
};

// Opens a text file by its bare name; false when it is not found or not readable.
bool OpenTextFile(DataFile& file, std::string_view name);
// Reads the next line (without its line end) keeping at most maxChars
// characters; the rest of the line is skipped. False at end of file.
bool ReadTextLine(DataFile& file, std::string& line, size_t maxChars);
// Nothing is left to read in the file.
bool AtEndOfFile(const DataFile& file);

// Files of 128-byte records.
constexpr int kRecordSize = 128;  // bytes of a record
// Opens a record file by its bare name; false when it is not found or not readable.
bool OpenRecordFile(DataFile& file, std::string_view name);
// Reads count records into destination; fewer available ends the program
// with run-time error 100.
void ReadRecords(DataFile& file, uint8_t* destination, int count);
void SeekRecord(DataFile& file, long record);  // the next read starts at record (0-based)
long RecordCount(const DataFile& file);        // whole records the file holds

// Reads a file found by its bare name whole when it holds at most limit
// bytes; false (bytes empty) when it is not found, is larger or unreadable.
bool ReadWholeFile(std::string_view name, size_t limit, std::vector<uint8_t>& bytes);

// Closes the file (also when it holds the bytes in memory).
void CloseFile(DataFile& file);

// Names matching a pattern such as "MAP*.EGA" ("*" matches any characters,
// case ignored) in the current folder, the user's folder and then the data
// folder; a name found in several is given once (the earlier folder wins).
std::vector<std::string> FindFiles(std::string_view pattern);

// The resolved path a bare name would open, or empty (for tests and tools).
std::string ResolveDataFile(std::string_view name);

// The folder a user's own files come from: "dayglobe" under
// $XDG_CONFIG_HOME, else under ~/.config; empty when neither is known.
// Looked in after the current folder and before the data folder.
std::string UserConfigFolder();
constexpr const char* kUserFolderName = "dayglobe";  // the user folder's name under the config base

// The data folder in use (--data, DAYGLOBE_DATA, the installed or the
// shipped one), as --version shows it.
std::string DataFolder();

// ---------------------------------------------------------------------------
// [SECTION] Memory (as a PC of old reports it)
// ---------------------------------------------------------------------------

// Total free memory in bytes.
uint32_t FreeMemory();
// Takes size bytes from the free memory; ends with run-time error 203 when
// there is not enough. Release gives them back.
void ReserveMemory(uint32_t size);
// Gives size bytes back to the free memory.
void ReleaseMemory(uint32_t size);
// Tests may set the free-memory figure.
void SetFreeMemory(uint32_t bytes);

// ---------------------------------------------------------------------------
// [SECTION] Output files (outfile.cpp): every picture written goes through here
// ---------------------------------------------------------------------------
// The bytes go to a hidden temporary file in the target's folder whose name
// keeps the target's extension (".day.png.Xy12Ab.png"); once complete it is
// flushed to disk and renamed over the target. The target is always the old
// file or the new one, whole: a failure (a full disk, a write error) or a
// signal that ends the process (SIGINT, SIGTERM, SIGHUP) removes the
// temporary file and leaves the old target as it was. A link is followed
// (the file it names is replaced, keeping its permissions); a target that
// exists and is no regular file (a device, a FIFO) is written in place.

// A file being written whole. Give it up with AbortOutputFile (or by letting
// it go out of scope) unless CommitOutputFile put it in place.
struct OutputFile {
  int fd = -1;                    // the temporary file (or a device written in place); -1: none open
  std::string path;               // the target as named
  std::string target;             // the file replaced at the commit (path with a link followed)
  std::string temporary;          // the temporary file; empty when written in place or closed
  int slot = -1;                  // its place among the files an ending signal removes
  int error = 0;                  // errno of the first failure; 0 while all went well
  std::vector<uint8_t> gathered;  // small writes not yet passed to the system

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // gives the file up when it was not committed
};

// Starts writing path (a temporary file beside it); false with file.error
// (an errno value) when it cannot be written.
bool OpenOutputFile(OutputFile& file, const std::string& path);
// Appends size bytes; false with file.error once a write has failed (later
// writes then do nothing).
bool WriteOutputFile(OutputFile& file, const void* data, size_t size);
// Completes the file: writes what is gathered, flushes it to disk and
// renames it over the target. False with file.error when anything failed;
// the temporary file is then removed and the target left as it was. A user
// break (Ctrl-C) that came meanwhile gives the file up and is taken
// (RunError(255)).
bool CommitOutputFile(OutputFile& file);
// Gives the file up: the temporary file is removed, the target left as it was.
void AbortOutputFile(OutputFile& file);
// Writes size bytes as the whole file path, as above; false with error (an
// errno value) when it cannot.
bool WriteWholeFile(const std::string& path, const void* data, size_t size, int& error);

// An output could be written at path (empty: nothing to write): a device
// that takes writes, or a regular file (existing and writable, or not yet
// there) in a folder that takes new files; else false with the reason.
bool OutputPathWritable(const std::string& path, std::string& reason);
// The file path names, as output sees it: links followed (in its folder,
// and itself when it exists). Empty for an existing file that is no regular
// file (a device is written in place and clashes with nothing).
std::string ResolvedOutputName(const std::string& path);
// The outputs a and b would write one regular file (through links, or two
// names of one file).
bool SameOutputFile(const std::string& a, const std::string& b);
// The absolute name of path with every link and "." or ".." resolved
// (realpath), or empty when it cannot be resolved (nothing there).
std::string RealPath(const std::string& path);
// The folder part of path ("." for a bare name, "/" at the root) and the name in it.
void SplitPath(const std::string& path, std::string& folder, std::string& name);

// ---------------------------------------------------------------------------
// [SECTION] Video hand-off and pacing
// ---------------------------------------------------------------------------

// The graphics device tells the frontend that what is on display may have
// changed (page shown, palette, text/graphics mode); the frontend hears of
// it at the next look for input, never during the draw, and presents a new
// picture at most once a frame.
void VideoChanged();

// Called at the page flip of a completed display pass: waits for the pass's
// frame slot (--fps), as a flip waits for the vertical retrace; a key ends
// the wait at once.
void WaitForFrameSlot();

// Called after the page flip of a completed pass whose picture only the next
// second of the PC clock can change: sleeps until that second, waking at once
// on a key, mouse or window event. Returns at once headless or while the key
// script still has items to deliver.
void WaitForClockTick();

// Called when a display pass has completed. Returns true when a headless run
// has reached its end (key script used up and one more pass completed); the
// caller then writes the snapshot and ends the program as by X.
bool DisplayPassCompleted();

// Time-lapse (--frames): true when the run keeps a picture after every
// completed pass instead of one snapshot at the end.
bool TimeLapseActive();
// Keeps one 640x350 picture (palette indices, 16 colours 0xRRGGBB) as the
// next frame and moves the clock on by --step; false when it cannot be written.
bool AddTimeLapseFrame(const uint8_t* indices, const uint32_t* palette16);
// Pictures still to keep (0 when the time-lapse is complete or not running).
int TimeLapseFramesLeft();
// Completes the time-lapse's files (the GIF's end); false when that fails.
bool FinishTimeLapse();

// Writes the 640x350 picture as --snapshot names it: a GIF when the name ends
// in ".gif" (case ignored), else a PNG; false, with the file named on
// standard error and nothing broken left behind, when it cannot be written.
bool WritePicture(const std::string& path, const uint8_t* indices, const uint32_t* palette16);

// Writes a width x height picture of opaque 0xRRGGBB pixels as --snapshot
// names it: a GIF (with a palette of the picture's colours, at most 256) when
// the name ends in ".gif", else a truecolour PNG; false as WritePicture.
bool WriteRgbPicture(const std::string& path, const uint32_t* pixels, int width, int height);
// Keeps one width x height picture of 0xRRGGBB pixels as the next time-lapse
// frame (every frame of a run the same size) and moves the clock on by
// --step; false when it cannot be written.
bool AddTimeLapseRgbFrame(const uint32_t* pixels, int width, int height);

// Writes a 640x350 picture of palette indices (0..15) with its 16 RGB colours
// (0xRRGGBB) as an indexed PNG. Returns false when the file cannot be written,
// after saying so on standard error (naming the file) and removing what was
// written of it.
bool WritePng(const std::string& path, const uint8_t* indices, int width, int height,
              const uint32_t* palette16);

// ---------------------------------------------------------------------------
// [SECTION] Background pictures (--every, --wallpaper)
// ---------------------------------------------------------------------------

// A background run: headless pictures written now and at every multiple of
// --every of the clock, until SIGTERM or SIGINT.
bool BackgroundActive();

// A background run's picture: the 640x350 EGA picture as palette indices
// with its 16 colours (0xRRGGBB), or, with pixels given, a picture at
// --size of opaque 0xRRGGBB pixels.
struct BackgroundPicture {
  const uint8_t* indices = nullptr;    // the EGA picture's 640x350 palette indices ...
  const uint32_t* palette16 = nullptr; // ... and its colours
  const uint32_t* pixels = nullptr;    // a picture at --size, row by row; null: the EGA picture
  int width = 0, height = 0;           // ... its size
};

// At the end of a completed pass of a background run: writes the picture
// (a failure is said and the next deadline tries again), sets the desktop's
// background with --wallpaper, sleeps until the next deadline and moves the
// clock there. False when SIGTERM or SIGINT ended the wait: the caller ends
// the program as by X.
bool AddBackgroundPicture(const BackgroundPicture& picture);

// ---------------------------------------------------------------------------
// [SECTION] What the frontends show
// ---------------------------------------------------------------------------
// The picture on display and the title come from the layers above through
// hooks: the graphics device installs the picture hooks, the driver the
// title. A frontend reads the picture only through the calls below.

constexpr int kPictureWidth = 640, kPictureHeight = 350;  // pixels of the pictures the hooks give

struct PictureHooks {
  bool (*textMode)();                   // the adapter shows the 80x25 text screen (Console())
  void (*palette)(uint32_t* rgb16);     // the 16 colours in force as 0xRRGGBB
  // The rows of the picture on display that differ from what renderRows
  // last gave (every row after a mode or palette change, and at first);
  // false when none does.
  bool (*changedRows)(int& first, int& last);
  // Rows first..last (0..349) of the picture on display as opaque
  // 0xFFRRGGBB pixels, 640 a row, row first at out[0].
  void (*renderRows)(int first, int last, uint32_t* out);
};

// Installs the picture hooks (the graphics device, at its start).
void InstallPictureHooks(const PictureHooks& hooks);
// Installs the title hook: it writes the program's title ("Dayglobe - Map 1")
// into out as a terminated string of at most capacity bytes.
void InstallTitleHook(void (*title)(char* out, size_t capacity));

// The frontends' side of the hooks; with none installed the picture is
// black graphics and the title "Dayglobe".
bool PictureTextMode();                                 // the text screen is on display
void PicturePalette(uint32_t* rgb16);                   // the 16 colours in force as 0xRRGGBB
bool PictureChangedRows(int& first, int& last);         // rows changed since the last call, if any
void PictureRows(int first, int last, uint32_t* out);   // rows first..last as 32-bit pixels
void ProgramTitle(char* out, size_t capacity);          // the title, terminated, within capacity

// The status line (the pointer tools' hints): shown after the title in the
// window and on a line below the picture in the terminal. Empty: none.
void SetStatusText(std::string_view text);
// The status line in force.
std::string_view StatusText();

// ---------------------------------------------------------------------------
// [SECTION] Pictures at any size (the vector module, dayglobe-vector.so)
// ---------------------------------------------------------------------------
// The layers above describe the picture as a plain display list in output
// pixels (x right, y down, pixel (x, y) covering x..x+1, y..y+1); the module
// paints it with cairo, anti-aliased, and measures text for the layout.
//
// The picture is painted in this order:
//   1. the background colour everywhere (the frame colour around the map);
//   2. the map from the feature image (when given) and the map shapes over
//      it, within the map's clip (a rectangle or a disc), and the map texts
//      over them (not clipped: labels may reach past a disc), each colour in
//      its night shade (bit 3 cleared) blended towards its day shade (bit 3
//      set) by the pixel's day weight (0 night .. 255 day), the weight first
//      turned over (w -> 255 - w) under the swap shapes (the sun and moon
//      markers, which show the other shade as the EGA picture's XOR does);
//   3. the top shapes and texts in their own colours (legend, place times).

// A point in output pixels.
struct VecPoint {
  float x, y;
};

// A path: points [first, first + count) of the drawing's points.
struct VecPath {
  int32_t first;   // first point
  int32_t count;   // points
  uint8_t closed;  // closed (and filled when its shape fills)
};

// How a shape is painted, and where.
enum VecPaint : uint8_t { kVecStroke = 0, kVecFillWinding = 1, kVecFillEvenOdd = 2 };
enum VecShapeClip : uint8_t { kVecClipNone = 0, kVecClipInside = 1, kVecClipOutside = 2 };

// A run of paths painted alike, as one path.
struct VecShape {
  uint8_t paint;       // VecPaint: stroked, or filled by the non-zero or the even-odd rule
  uint8_t colour;      // palette index 0..15
  float lineWidth;     // stroke width in pixels
  int32_t firstPath;   // paths [firstPath, firstPath + pathCount) of the drawing
  int32_t pathCount;
  uint8_t clip = kVecClipNone;  // VecShapeClip: painted only inside or only outside box
  float box[4] = {};            // left, top, right, bottom of that box
};

// A line of text in the picture's font.
struct VecText {
  std::string text;    // code page 437 characters
  float x, y;          // top-left corner of the text's box (the line's ascent above the baseline)
  float size;          // font size in pixels
  uint8_t colour;      // palette index
  int16_t background;  // palette index of the box behind the text, -1 for none
};

// The font's measure of a text: its advance and the box of a line.
struct VecTextMetrics {
  double width;    // advance of the text, pixels
  double ascent;   // above the baseline, pixels
  double height;   // ascent and descent: the box of one line
};

// Where the map lies: a rectangle, or a disc.
struct VecClip {
  uint8_t disc;             // 1: a disc of radius r around (cx, cy); 0: the rectangle
  double left, top, right, bottom;  // the rectangle, pixels
  double cx, cy, r;         // the disc
};

constexpr uint8_t kFeatureOutside = 255;  // a feature image's pixel that the map does not cover

// The whole display list of one picture.
struct VecDrawing {
  int width = 0, height = 0;         // output pixels
  uint32_t palette[16] = {};         // the colours in force, 0xRRGGBB
  uint8_t background = 0;            // palette index of the area outside the map
  VecClip mapClip = {};              // where the map is painted
  const uint8_t* featureImage = nullptr;  // width x height colour numbers under the map shapes (kFeatureOutside: the background), or null
  uint8_t mapBase = 0;               // without a feature image: the colour the map area starts in
  std::vector<VecPoint> points;      // every path's points
  std::vector<VecPath> paths;        // every shape's paths
  std::vector<VecShape> mapShapes;   // painted in the night and the day colours
  std::vector<VecText> mapTexts;     // ... over the map shapes
  std::vector<VecShape> swapShapes;  // turn the day weight over (markers)
  std::vector<VecShape> topShapes;   // painted over the blended picture, own colours
  std::vector<VecText> topTexts;     // ... and these texts over them
  uint8_t* dayWeight = nullptr;      // width x height weights, 0 night .. 255 day (turned over under the swap shapes by the painting)
  uint8_t keepMap = 0;               // more pictures follow (a time-lapse): the painter may keep the map
                                     // in both shades while its part of the list stays the same
};

// Memory for a picture's pixels: whole pages mapped from the system and given
// back to it at once when freed (a picture's buffers are tens of megabytes).
// PictureFree takes what PictureAlloc gave, with its size.
void* PictureAlloc(size_t bytes);
void PictureFree(void* memory, size_t bytes);
template <typename T>
struct PictureAllocator {
  using value_type = T;
  PictureAllocator() = default;
  template <typename U>
  PictureAllocator(const PictureAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(PictureAlloc(n * sizeof(T))); }
  // Elements made without a value are left as the memory holds them (zero
  // when newly mapped): the painters write every pixel, so a picture's
  // buffer is not written twice, nor faulted in by one thread alone.
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0) ::new (static_cast<void*>(p)) U;
    else ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  void deallocate(T* p, size_t n) { PictureFree(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const PictureAllocator<U>&) const { return true; }
};
// A buffer of a picture's size.
template <typename T>
using PictureBuffer = std::vector<T, PictureAllocator<T>>;

// Runs work(first, end) for bands of rows [first, end) that together make
// [0, rows), several at once on a few threads; returns when all are done.
// work may write only its own rows' memory.
void RunRowBands(int rows, const std::function<void(int first, int end)>& work);
// Runs work(t) for every task t in [0, count) on the same threads, several
// at once; returns when all are done. Tasks share nothing they write.
void RunTasks(int count, const std::function<void(int task)>& work);
// Starts work on a thread of its own beside the caller's and returns a
// number for WaitSideWork; work shares nothing with the caller's until
// then. With every such thread busy, work is done here and now (-1).
int StartSideWork(std::function<void()> work);
// Returns once side work id (from StartSideWork) has ended, passing on
// what it threw; -1, or work waited for already, returns at once.
void WaitSideWork(int id);
// Returns once all side work has ended (what it threw is dropped): the
// run's end, before the state it works on is taken down.
void WaitAllSideWork();

// Starts loading the vector module (once) on a thread of its own; false
// with a message when it is not installed.
bool VectorModuleLoad(std::string& error);
// The font's measure of text (code page 437) at size pixels. Waits for the
// module's loading; a module that did not load ends the run with its
// message and exit 1.
VecTextMetrics VectorTextMetrics(std::string_view text, double size);
// Paints the drawing into pixels (width x height opaque 0xRRGGBB, row by
// row); scratch memory of the module's own. Waits for the module as
// VectorTextMetrics does.
void VectorRender(const VecDrawing& drawing, uint32_t* pixels);

// ---------------------------------------------------------------------------
// [SECTION] Transcript (--log)
// ---------------------------------------------------------------------------

// The transcript is UTF-8: every code page 437 character as its symbol.
// "console: TEXT" for each line written to the text console.
void LogConsoleLine(std::string_view text);
// "text X Y COLOUR "STRING"" for each string drawn on the graphics screen.
void LogGraphicsText(int x, int y, int colour, std::string_view text);

// ---------------------------------------------------------------------------
// [SECTION] Mouse driver (answers as the int 33h driver, 640x350 coordinates)
// ---------------------------------------------------------------------------

// True when a mouse driver is installed (its interrupt vector is set).
bool MouseDriverInstalled();
// Reset: returns the number of buttons, 0 when no mouse answers.
int MouseReset();
// Position and button bits (1 left, 2 right, 4 middle). Takes no item of
// the key script (the pointer read's look does).
void MouseState(int& x, int& y, int& buttons);
// Puts the mouse at (x, y), kept within its range (the window warps the system pointer there).
void MouseSetPosition(int x, int y);

// The pointer buttons pressed since the last call, released since or not:
// bit 0 left button or Ctrl, bit 1 right button or Alt, bit 2 middle button.
int TakePointerPresses();

// The pointer read's wait for the next tick: sleeps in the frontend until the
// tick counter moves on from lastTick or an event arrives. Returns at once
// headless (its ticks move on at every reading).
void WaitForPointerTick(uint8_t lastTick);
// The columns (rows) the mouse keeps to, low..high.
void MouseSetRangeX(int low, int high);
void MouseSetRangeY(int low, int high);
