// Platform internals: the platform's one state record and the seam through
// which a frontend (headless, window, terminal) feeds keys, mouse and time in
// and takes pictures out. Included only by src/platform/ and platform tests.
//
// How a frontend plugs in:
//   - the window and the terminal are modules (dayglobe-window.so,
//     dayglobe-tty.so) loaded when chosen, so a run without them maps none
//     of their libraries; each hands frontend.cpp a FrontendModule record;
//   - its pump is called by every look for input: it turns the frontend's
//     events into PushKey (PC key codes into the BIOS buffer, moving the
//     tail), SetShiftState, plat.mouseX/Y, SetMouseButtons (or ClickMouseButtons
//     where no release is reported) and plat.userBreak;
//   - its present is called after VideoChanged, on the next look for input
//     (pump, wait, idle) and never from inside a draw, so the picture hooks
//     it reads (platform.h) never re-enter the graphics device while it
//     draws; at most once a frame is the frontend's own business; the text
//     screen it reads through Console();
//   - the clock, the tick counter and frame pacing ask RealTimeFrontend():
//     headless runs stand still and advance one tick per reading.
#pragma once
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

// ---------------------------------------------------------------------------
// [SECTION] Key script
// ---------------------------------------------------------------------------

// One item of a key script: a key, a Ctrl or Alt toggle, a mouse state, a {pass}.
enum class ScriptKind : uint8_t { Key, Ctrl, Alt, Mouse, Pass };

// A key script item as parsed from --keys.
struct ScriptItem {
  ScriptKind kind;    // what the item does
  uint8_t character;  // Key: the character, 0 for an extended key
  uint8_t scanCode;   // Key: the scan code (the second byte of an extended key)
  int x, y;           // Mouse: position
  int buttons;        // Mouse: button bits
};

// Parses a --keys script. False with a one-line message on a bad script.
bool ParseKeyScript(std::string_view text, std::vector<ScriptItem>& items, std::string& error);

// ---------------------------------------------------------------------------
// [SECTION] Platform state
// ---------------------------------------------------------------------------

// The BIOS keyboard buffer: 16 two-byte slots at offsets 001Eh..003Ch of the
// BIOS data area; head == tail means empty, so 15 keys fit.
constexpr int kKeySlots = 16;
constexpr uint16_t kKeyBufferStart = 0x1E;

constexpr uint32_t kDefaultFreeMemory = 400000;  // bytes, as a 640 KB PC reported after loading

// An instant of the monotonic clock (pacing and waits).
using SteadyTime = std::chrono::steady_clock::time_point;

// The platform's one state record: what every service and backend shares.
struct PlatformState {
  Frontend active = Frontend::Headless;  // the frontend running (headless until started)
  bool started = false;             // PlatformStart has run and PlatformStop not yet
  std::string heldWarnings;         // warning lines kept while the terminal frontend shows the program

  // Keyboard buffer, shift state, ticks
  uint16_t keySlot[kKeySlots] = {};  // scan code * 256 + character
  uint16_t keyHead = kKeyBufferStart;  // offset of the next key to read
  uint16_t keyTail = kKeyBufferStart;  // offset where the next typed key goes
  bool haveSecondByte = false;      // ReadKey returned the 0 of an extended key
  uint8_t secondByte = 0;           // ... and this scan code comes next
  uint8_t shiftState = 0;           // bit 2 Ctrl, bit 3 Alt (set through SetShiftState)
  uint8_t shiftPresses = 0;         // shift bits that went down since the last pointer read
  uint32_t ticks = 0;               // headless tick count
  SteadyTime startTime{};           // real-time frontends: ticks and clock count from here

  // Key script (--keys)
  std::vector<ScriptItem> script;   // the parsed --keys script
  size_t scriptNext = 0;            // next item to deliver
  bool passWaitArmed = false;       // the {pass} at scriptNext has noted its pass count
  long passWaitTarget = 0;          // ... and waits until passesCompleted reaches this
  long passWaitPointerTarget = 0;   // ... or, met by a pointer read, until pointerReads reaches this
  long pointerReads = 0;            // pointer reads of the tools so far
  bool scriptMouseGiven = false;    // a {mouse} item has been delivered ...
  int scriptMouseX = 0, scriptMouseY = 0;  // ... and named this position
  long passesCompleted = 0;         // display passes completed so far
  long passesAtScriptEnd = 0;       // passesCompleted when the script was used up

  // Mouse (int 33h answers, 640x350 coordinates)
  bool mouseInstalled = false;      // the mouse driver answers
  int mouseX = 320, mouseY = 175, mouseButtons = 0;  // position and button bits (1 left, 2 right, 4 middle)
  int mousePresses = 0;             // buttons pressed since the last pointer read, released or not
  int mouseLowX = 0, mouseHighX = 639, mouseLowY = 0, mouseHighY = 349;  // the range the pointer keeps to

  // Text console
  ConsoleScreen console{};          // the 80x25 text screen
  std::string consoleLine;          // text written since the last line end
  bool consoleLineOpen = false;     // something was written since the last line end

  // Clock
  int64_t clockOffsetSeconds = 0;   // added to every clock reading (the time-lapse's steps)

  // Memory and pacing
  uint32_t freeMemory = kDefaultFreeMemory;  // bytes the PC of old would report free
  SteadyTime nextFrameSlot{};       // earliest instant of the next page flip (--fps)

  // Transcript and user break
  FILE* log = nullptr;
  bool standardOutputFailed = false;  // a write to standard output failed: nothing more goes there
  volatile std::sig_atomic_t userBreak = 0;  // set by the SIGINT handler, polled by CheckUserBreak

  std::string statusText;           // the status line (SetStatusText)
  bool videoChanged = false;        // VideoChanged since the frontend was last told (FrontendPump)
  SteadyTime lastMousePoll{};       // when the program last read the mouse (MouseState)
  long mousePolls = 0;              // how many times it has read it
};

// The platform state.
extern PlatformState plat;

// Clears keyboard, script, mouse, console, memory and pass count (start of a run).
void ResetPlatformState();

// What ends a frontend's wait before its time.
enum class WakeOn : uint8_t {
  Time,   // nothing: the full time passes
  Key,    // a key in the buffer
  Event,  // any input or window event (a key, the mouse, a repaint)
};

// The steady time at which the PC clock's second next changes.
SteadyTime NextClockSecond();

// The universal instant (seconds since 1970) that the --at reading names:
// where the PC clock starts when --at is given.
int64_t ClockStartInstant();
// With --at headless: the PC clock reads this universal instant from now on.
void SetClockInstant(int64_t universalSeconds);

// ---------------------------------------------------------------------------
// [SECTION] Keyboard seam
// ---------------------------------------------------------------------------

// The frontends' mouse and shift-key changes: a press is remembered until
// the next pointer read, so a click quicker than a tick still counts.
void SetMouseButtons(int buttons);      // the buttons held now (bits 1 left, 2 right, 4 middle)
void ClickMouseButtons(int buttons);    // presses whose release is not reported (a terminal)
void SetShiftState(uint8_t state);      // the shift-state byte now (bit 2 Ctrl, bit 3 Alt)

// Puts one key into the BIOS buffer and moves the tail; a full buffer drops
// the key (the BIOS beeps). An extended key is character 0 with its scan code.
void PushKey(uint8_t character, uint8_t scanCode);

// Who looks for input; each kind has its rule for {pass} and for the end of
// the script (keyboard.cpp, kLookRules).
enum class InputLook : uint8_t {
  KeyFetch,  // the main loop's key fetch (KeyAvailable)
  Pointer,   // the tools' pointer read
  Wait,      // a wait for a key (ReadKey, WaitForKey on an empty buffer)
  Line,      // a line read (ConsoleReadLine)
};

// A look for input: pumps the frontend and, when the buffer is empty, puts
// the next item of the key script in, or (headless, script used up) the
// look's end key.
void LookForInput(InputLook look);

// Looks (and lets time pass between looks) until the buffer holds a key.
void AwaitKey(InputLook look);

// No key (nor the second byte of an extended key) is waiting.
bool KeyBufferEmpty();

// The key script has been delivered completely.
bool ScriptUsedUp();

// Loads the key script of platformOptions into the state (at PlatformStart).
bool LoadKeyScript(std::string& error);

// ---------------------------------------------------------------------------
// [SECTION] Frontend modules and the frontend switch (frontend.cpp)
// ---------------------------------------------------------------------------

// Changes whenever FrontendModule or PlatformState change shape, so a module
// of another build is refused.
constexpr int kFrontendModuleVersion = 1;

// A frontend's entry points. A module exports one function, named in
// frontend.cpp's module table, that returns its record.
struct FrontendModule {
  int version;                           // kFrontendModuleVersion of the build that made it
  size_t platformStateSize;              // sizeof(PlatformState) of that build
  bool (*available)();                   // it can run here (the window: a real display)
  bool (*start)(std::string& error);     // false with a one-line message when it cannot
  void (*stop)();                        // gives the screen (and the terminal) back
  void (*pump)();                        // events into keys, mouse and break; cheap at every KeyTail
  void (*present)();                     // what is on display may have changed
  // Sleeps until then or the wake condition, taking events and presenting
  // as they come.
  void (*wait)(SteadyTime until, WakeOn wake);
  void (*idle)();                        // a blocking read found nothing: wait for an event
  void (*tone)(int hertz);               // 0 stops the tone
  void (*warpMouse)(int x, int y);       // MouseSetPosition: the system pointer follows
  void (*holdScreen)();                  // shows the picture until a fresh key, the close or a break
};

// Loads the module file fileName from beside the program (a build), the
// module folder of the prefix the program was installed to, or the
// configured one, and finds its function entry. Null when the file is in
// none (looked: the folders tried), when it will not load (failure: why) or
// has no such function; path: the file found, empty when none is.
void* OpenModule(const char* fileName, const char* entry, std::string& path, std::string& looked,
                 std::string& failure);

// Tests link a frontend's code in: its record is used instead of loading
// the module.
void UseLinkedFrontend(Frontend which, const FrontendModule* module);

// Starts the chosen frontend (loading its module); false with a message when it cannot.
bool FrontendStart(std::string& error);
// Stops the frontend that runs, if any.
void FrontendStop();
void FrontendPump();              // events into keys, mouse and break
void FrontendPresent();           // show what the picture hooks / the console hold
void FrontendWait(SteadyTime until, WakeOn wake);  // sleeps, the frontend taking events meanwhile
void FrontendIdle();              // a blocking read found nothing: let time pass
void FrontendTone(int hertz);     // 0 stops the tone
void FrontendWarpMouse(int x, int y);  // the program moved the mouse
void FrontendHoldScreen();        // keeps what is shown until a fresh key, the close or a break
bool RealTimeFrontend();          // window or terminal: clock and ticks run in real time

// ---------------------------------------------------------------------------
// [SECTION] Whole files (files.cpp)
// ---------------------------------------------------------------------------

// Reads the regular file at path (relative to the open folder dirFd unless
// absolute; AT_FDCWD for the current folder) whole when it holds at
// most limit bytes (and never more than the 64 MB a data file may hold);
// false with bytes empty when it is larger, is no regular file or cannot be
// read, and then *why (when given) says which ("it is a named pipe, not a
// regular file", "it is larger than 1 MB", "it cannot be read: ..."), or is
// empty when nothing is at path. The open does not wait on a FIFO.
bool ReadRegularFile(int dirFd, const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                     std::string* why = nullptr);

// ---------------------------------------------------------------------------
// [SECTION] Pictures written to files (png.cpp, gif.cpp, timelapse.cpp)
// ---------------------------------------------------------------------------

// An animated GIF being written a frame at a time.
// After the first frame, a frame stores only the rectangle that changed, its
// unchanged pixels transparent; each frame is left in place for the next.
struct GifWriter {
  void* gif = nullptr;         // giflib's file record
  int width = 0, height = 0;   // every frame's size
  uint32_t palette[16] = {};   // the first frame's colours: the global colour map
  OutputFile file;             // where the bytes go until the GIF is complete
  std::vector<uint8_t> shown;  // the picture the frames so far leave on display (width x height indices)
  uint32_t shownPalette[16] = {};  // ... in these colours
  bool haveShown = false;      // a frame has been written
  std::vector<uint8_t> row;    // one row of the frame being written
};
// Opens the file and writes the header, a global colour map and the loop
// extension; null when it cannot be written (with the errno value in *error
// when error is given).
GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16, int* error);
GifWriter* OpenGif(const std::string& path, int width, int height, const uint32_t* palette16);
// Appends a frame shown 1/10 s; false on a write failure.
bool AddGifFrame(GifWriter* writer, const uint8_t* indices, const uint32_t* palette16);
// Writes the trailer, puts the file in the target's place and frees the
// writer; false on failure (the old target then stays; the errno value in
// *error when error is given).
bool CloseGif(GifWriter* writer, int* error);
bool CloseGif(GifWriter* writer);
// Gives the GIF up (the old target stays) and frees the writer.
void AbortGif(GifWriter* writer);
// The errno value of the writer's failed write (EIO when the system gave none).
int GifWriteError(const GifWriter* writer);
// The same for pictures of 0xRRGGBB pixels: no global colour map, each frame
// with a colour map of its own colours (giflib's median cut when it has more
// than 256).
GifWriter* OpenRgbGif(const std::string& path, int width, int height, int* error);
// Appends such a frame (the writer's size), shown 1/10 s; false on a write failure.
bool AddRgbGifFrame(GifWriter* writer, const uint32_t* pixels);
// Writes a truecolour PNG of 0xRRGGBB pixels; false as WritePng.
bool WriteRgbPng(const std::string& path, const uint32_t* pixels, int width, int height);
// A truecolour picture about to be painted into pixels whose bands
// (BandCount, BandFirstRow) are deflated as each is painted: the next
// WriteRgbPng of those pixels uses them (once) instead of deflating again.
void StartEarlyRgbPng(const uint32_t* pixels, int width, int height);
// Deflates band b of that picture, which holds its final pixels; bands may
// be deflated at once on several threads.
void DeflateEarlyRgbBand(int band);
// Forgets the bands deflated early (the picture was not painted whole).
void DropEarlyRgbPng();
// Says on standard error that the picture file path cannot be written
// (error: an errno value).
void SnapshotWriteFailed(const std::string& path, int error);

// Waits for the vector module's loading, if it was started, to end (before
// the process ends, whether or not a picture was drawn).
void SettleVectorModule();

// Gives up a time-lapse cut short: a GIF being written is removed (the old
// file stays); the numbered pictures already written stay.
void AbortTimeLapse();
// The outputs of options (the log, the snapshot or each picture of a
// time-lapse) are distinct files; else false with a message naming them.
bool OutputsDistinct(const PlatformOptions& options, std::string& error);
// A time-lapse to one GIF: the name ends in ".gif" (case ignored).
bool TimeLapseIsGif(const std::string& path);
// A numbered-PNG name: exactly one "%d" or "%0Nd" (N 1..9) and no other "%".
bool ValidFrameNamePattern(const std::string& path);
// The name of frame number frame (from 1) for such a pattern; the name is
// never used as a format string. Empty for a name that is not a pattern.
std::string FrameFileName(const std::string& pattern, int frame);

// ---------------------------------------------------------------------------
// [SECTION] Background runs (background.cpp, wallpaper.cpp)
// ---------------------------------------------------------------------------

constexpr int64_t kShortestEvery = 10;          // seconds: --every's shortest interval
constexpr int64_t kWallpaperEvery = 5 * 60;     // seconds: --wallpaper's interval without --every

// Reads an X window number: decimal, or hexadecimal after 0x as xwininfo
// shows it; false with a message for anything else or 0.
bool ParseWindowId(const std::string& text, uint64_t& id, std::string& error);
// The options of --every, --wallpaper, --root and --window-id together:
// fills in what they imply (headless, the interval, XSCREENSAVER_WINDOW);
// false with a message when they do not go together.
bool CheckBackgroundOptions(PlatformOptions& options, std::string& error);
// The first deadline after now (seconds since 1970 of the clock): the next
// multiple of every.
int64_t NextDeadline(int64_t now, int64_t every);
// Starts a background run (when one is asked for): the timer and, with
// --wallpaper, the lock, the desktop's setter and the screen's size (the
// --size of the pictures unless given). False with a message when it
// cannot run.
bool StartBackground(std::string& error);
// Sets the clock to the first picture's instant and takes the end signals
// (once the frontend runs).
void ArmBackground();
// Writes a background picture to path; false (said) when it cannot.
bool WriteBackgroundPicture(const std::string& path, const BackgroundPicture& picture);
// Ends a background run: the setter's helper, the signals, the lock.
void StopBackground();

// What --wallpaper sets in a session with these desktops (XDG_CURRENT_DESKTOP)
// and displays: "GNOME", "Cinnamon", "MATE", "KDE Plasma", "sway", "X11 root
// window", or empty when nothing can be set.
std::string WallpaperSetterTitle(std::string_view desktops, bool wayland, bool x11);
// --wallpaper: takes the session's lock and finds how to set the desktop's
// background; false with a message when another run holds the lock or
// nothing can be set.
bool StartWallpaper(std::string& error);
// Writes the picture into the cache folder and sets it as the background;
// a failure is said on standard error (a repeated one once) and the run goes on.
void SetWallpaper(const BackgroundPicture& picture);
// Ends what the setter keeps running and gives the lock back.
void StopWallpaper();

// ---------------------------------------------------------------------------
// [SECTION] The X display (x11.cpp, through the module dayglobe-x11.so)
// ---------------------------------------------------------------------------

// The screen's size on the X display of DISPLAY: the root window's, or
// with largestOutput the largest monitor's (XRandR; the root's without it).
// False with a message when there is no display or the module is missing.
bool X11ScreenSize(bool largestOutput, int& width, int& height, std::string& error);
// Sets the root window's background to the picture (width x height pixels
// 0xFFRRGGBB, row by row), with _XROOTPMAP_ID and ESETROOT_PMAP_ID as
// background setters do, freeing the pixmap it replaces. False with a message.
bool X11SetRootPicture(const uint32_t* pixels, int width, int height, std::string& error);
// The root window of the display's default screen; 0 with a message.
uint64_t X11RootWindow(std::string& error);
// The window exists on the display; false with a message when it does not.
bool X11WindowExists(uint64_t window, std::string& error);

// Asks on an open connection (an Xlib Display*, SDL's) for the window's
// exposures and size changes, keeping what it asked for before.
void X11WatchWindow(void* display, uint64_t window);

// What dayglobe-x11.so hands the program (x11_root.cpp).
struct X11Module {
  int version;  // kX11ModuleVersion of the build that made it
  bool (*screenSize)(bool largestOutput, int& width, int& height, std::string& error);
  bool (*setRootPicture)(const uint32_t* pixels, int width, int height, std::string& error);
  uint64_t (*rootWindow)(std::string& error);
  bool (*windowExists)(uint64_t window, std::string& error);
  void (*watchWindow)(void* display, uint64_t window);
};
constexpr int kX11ModuleVersion = 1;  // changes whenever X11Module changes shape

// Tests link the X11 code in: its record is used instead of loading the module.
void UseLinkedX11(const X11Module* module);

// ---------------------------------------------------------------------------
// [SECTION] Other programs and locks (process.cpp)
// ---------------------------------------------------------------------------

// Starts a program with these arguments (args[0] looked up on PATH unless it
// holds a slash), never through a shell, with the default signal handling
// and an empty signal mask; ownGroup: in a process group of its own, so a
// Ctrl-C at the terminal does not reach it. Its PID, or -1 with error set
// (ENOENT: no such program).
int StartProgram(const std::vector<std::string>& args, bool ownGroup, int& error);
// Waits at most timeout for a started program to end. True when it ended,
// with its wait status in status; false while it still runs.
bool AwaitProgram(int pid, std::chrono::milliseconds timeout, int& status);
// Ends a started program (SIGTERM, then SIGKILL after a grace time) and reaps it.
void EndProgram(int pid);
// The wait status in words: "exit code 3", "killed by signal 9".
std::string DescribeWaitStatus(int status);
// Takes the exclusive lock of the file at path (created when missing) and
// writes this process's PID into it; the lock holds until ReleaseLock. False
// when another process holds it (its PID in holder, 0 when unknown) or the
// file cannot be made (error set).
bool TakeLock(const std::string& path, int& fd, long& holder, int& error);
// Gives a lock back.
void ReleaseLock(int& fd);

// ---------------------------------------------------------------------------
// [SECTION] Code page 437 (cp437.cpp)
// ---------------------------------------------------------------------------

// Decodes UTF-8 text into code page 437 characters (those without one, and
// controls, are dropped); returns how many were written to out.
int TextToCp437(std::string_view utf8, uint8_t* out, int capacity);
// The UTF-8 of the symbol a PC shows for character c (a smiley for 1, a
// box corner for 0xDA, ...).
const char* Cp437ToUtf8(uint8_t c);
// Code page 437 text as UTF-8, every byte as the symbol a PC shows for it
// (27 is "←"), so the result holds no control character.
std::string Cp437TextToUtf8(std::string_view text);
// Text for a message on standard error: each control byte (C0, DEL), each
// byte that is not part of well-formed UTF-8 and each UTF-8 C1 control shown
// as \xHH (ESC as \x1b); other UTF-8 kept.
std::string EscapeControlBytes(std::string_view text);

// ---------------------------------------------------------------------------
// [SECTION] Console internals
// ---------------------------------------------------------------------------

// Ends the console line being written: standard output (headless) and log,
// both as UTF-8 (Cp437TextToUtf8).
void FlushConsoleLine();
// Tests and fuzzing: OpenTextFile and OpenRecordFile serve a file of this
// name (case ignored) from these bytes, ahead of every folder, until
// ClearMemoryFiles. FindFiles does not list it.
void SetMemoryFile(std::string_view name, const uint8_t* data, size_t size);
// Forgets every memory file.
void ClearMemoryFiles();
// --data names an existing folder (or is empty); else false with a message.
bool CheckDataFolder(const std::string& folder, std::string& error);
// Puts /dev/null on a closed standard descriptor (0, 1, 2), opened so that
// the stream's own reads or writes still fail, so no file the program opens
// takes its number (the log would get what goes to standard output).
void HoldStandardDescriptors();
// Opens the --log file (empty path: no log). False when it cannot be written.
bool OpenLog(const std::string& path);
// Closes the log; a failed write or close ends with OutputFailed.
void CloseLog();
// A write to an output file failed: says so on standard error, naming the
// file (with the system's reason), and ends with run-time error 101.
[[noreturn]] void OutputFailed(std::string_view file, int error);
