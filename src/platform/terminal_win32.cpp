// Windows implementation of the console's stream, the control handler that
// keeps the console usable, and the key prompt.
//
// The console gets the same bytes as a terminal on Linux. Colours go as
// virtual-terminal sequences when the console takes them; an older console
// that refuses that mode gets them as text attributes, which number the
// colours as DOS did. The cursor is hidden and shown through the console's
// cursor information, which every console obeys.
#include "platform/terminal.h"

#include "platform/window_station.h"
#include "platform/windows_api.h"

#include <cstdlib>
#include <string>

namespace kormel::platform {
namespace {

// The console as the run found it, given back at the end and on Ctrl-C.
struct ConsoleAtStart {
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  WORD attributes = 0;
  CONSOLE_CURSOR_INFO cursor{};
  bool virtualTerminal = false;
};

ConsoleAtStart atStart;
volatile LONG consoleTouched = 0;

// What a colour sequence's number (SGR 30 to 37, 90 to 97) is as a DOS
// colour: ANSI numbers red, green, blue from the low bit up, DOS blue, green, red.
int DosColourOf(int sgr) {
  const int ansi = sgr >= 90 ? sgr - 90 : sgr - 30;
  const int dos = (ansi & 2) | ((ansi & 1) << 2) | ((ansi & 4) >> 2);
  return sgr >= 90 ? dos + 8 : dos;
}

void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD count = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    // A closed or full screen cannot fail the run.
    if (!WriteFile(handle, bytes.data(), count, &n, nullptr) || n == 0) return;
    bytes.remove_prefix(n);
  }
}

void SetCursorShown(bool shown) {
  CONSOLE_CURSOR_INFO cursor = atStart.cursor;
  if (!shown) cursor.bVisible = FALSE;
  SetConsoleCursorInfo(atStart.output, &cursor);
}

void GiveConsoleBack() {
  if (!consoleTouched) return;
  SetConsoleCursorInfo(atStart.output, &atStart.cursor);
  if (atStart.virtualTerminal) {
    WriteBytes(atStart.output, "\x1b[0m");
    SetConsoleMode(atStart.output, atStart.mode);
  } else {
    SetConsoleTextAttribute(atStart.output, atStart.attributes);
  }
}

// Acts on one control sequence that the console writes (ESC [ ... final).
void Perform(std::string_view sequence) {
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const char final = sequence.back();
  if (body == "?25l" || body == "?25h") {
    SetCursorShown(body == "?25h");
    return;
  }
  if (atStart.virtualTerminal) {
    WriteBytes(atStart.output, sequence);
    return;
  }
  if (final != 'm') return;
  const int sgr = std::atoi(std::string(body).c_str());
  if (sgr == 0) {
    SetConsoleTextAttribute(atStart.output, atStart.attributes);
  } else if ((sgr >= 30 && sgr <= 37) || (sgr >= 90 && sgr <= 97)) {
    // The foreground only: the background stays as the console has it.
    const WORD background = atStart.attributes & 0xFFF0;
    SetConsoleTextAttribute(atStart.output, static_cast<WORD>(background | DosColourOf(sgr)));
  }
}

BOOL WINAPI RestoreAndEnd(DWORD) {
  GiveConsoleBack();
  return FALSE;  // the next handler, in the end the system's, ends the program
}

// NO_COLOR set to anything but nothing asks for plain text.
bool PlainTextAsked() {
  wchar_t first[2];
  return GetEnvironmentVariableW(L"NO_COLOR", first, 2) > 0;
}

}  // namespace

StandardOutput::StandardOutput() : terminal_(false) {
  atStart.output = GetStdHandle(STD_OUTPUT_HANDLE);
  // The NUL device passes for a character device, but has no console mode.
  if (!GetConsoleMode(atStart.output, &atStart.mode) || PlainTextAsked()) return;
  terminal_ = true;
  CONSOLE_SCREEN_BUFFER_INFO screen;
  atStart.attributes = GetConsoleScreenBufferInfo(atStart.output, &screen)
                           ? screen.wAttributes
                           : static_cast<WORD>(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
  if (!GetConsoleCursorInfo(atStart.output, &atStart.cursor)) {
    atStart.cursor.dwSize = 25;
    atStart.cursor.bVisible = TRUE;
  }
  atStart.virtualTerminal = SetConsoleMode(atStart.output, atStart.mode | ENABLE_PROCESSED_OUTPUT |
                                                               ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  std::atexit(GiveConsoleBack);
}

void StandardOutput::Write(std::string_view bytes) {
  if (!terminal_) {
    WriteBytes(atStart.output, bytes);
    return;
  }
  consoleTouched = 1;
  while (!bytes.empty()) {
    const std::size_t escape = bytes.find('\x1b');
    if (escape != 0) {
      WriteBytes(atStart.output, bytes.substr(0, escape));
      if (escape == std::string_view::npos) return;
      bytes.remove_prefix(escape);
    }
    // ESC [, parameters, one final letter.
    std::size_t end = 2;
    while (end < bytes.size() && !((bytes[end] >= 'A' && bytes[end] <= 'Z') ||
                                   (bytes[end] >= 'a' && bytes[end] <= 'z'))) {
      ++end;
    }
    if (bytes.size() < 3 || bytes[1] != '[' || end >= bytes.size()) {
      WriteBytes(atStart.output, bytes);
      return;
    }
    Perform(bytes.substr(0, end + 1));
    bytes.remove_prefix(end + 1);
  }
}

Console& Screen() {
  static StandardOutput output;
  static Console console(output);
  return console;
}

void InstallInterruptHandlers() { SetConsoleCtrlHandler(RestoreAndEnd, TRUE); }

bool InteractiveConsole() {
  DWORD mode;
  // A console that nobody can see (a task run while nobody is logged on, a
  // service) would wait for ever.
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) &&
         windows::SeenWindowStation(windows::ProcessWindowStationFlags());
}

namespace {

// CompareObjectHandles came with Windows 10; older systems go without it.
bool SameObject(HANDLE a, HANDLE b) {
  using Compare = BOOL(WINAPI*)(HANDLE, HANDLE);
  static const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CompareObjectHandles")));
  return compare && compare(a, b);
}

// Shift, Ctrl, Alt and the lock keys pressed alone are no key of their own.
bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL:
    case VK_NUMLOCK: case VK_SCROLL: case VK_LWIN: case VK_RWIN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void OpenMissingStandardStreams() {
  // A program started without a stream has no handle, or an invalid one;
  // the commands it starts get NUL in its place, as the run's screen does.
  for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle && handle != INVALID_HANDLE_VALUE) continue;
    const HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (nul != INVALID_HANDLE_VALUE) SetStdHandle(stream, nul);
  }
}

bool StandardErrorIsScreen() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!out || !err || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) return false;
  if (out == err || SameObject(out, err)) return true;
  // A process has one console: two console handles write to the same screen.
  DWORD mode;
  if (GetConsoleMode(out, &mode) && GetConsoleMode(err, &mode)) return true;
  BY_HANDLE_FILE_INFORMATION a, b;
  return GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(err, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

namespace {

// Lines end in CR LF on Windows, in a log file as on the console.
std::string WithWindowsLineEnds(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size() + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
    text += bytes[i];
  }
  return text;
}

}  // namespace

void WriteStandardError(std::string_view bytes) {
  WriteBytes(GetStdHandle(STD_ERROR_HANDLE), WithWindowsLineEnds(bytes));
}

void WriteStandardOutput(std::string_view text) {
  WriteBytes(GetStdHandle(STD_OUTPUT_HANDLE), WithWindowsLineEnds(text));
}

void WaitForKey(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(input, &mode)) return;
  FlushConsoleInputBuffer(input);
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifier(record.Event.KeyEvent.wVirtualKeyCode)) {
      return;
    }
  }
}

}  // namespace kormel::platform
