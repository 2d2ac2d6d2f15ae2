/*
 * Converts names, paths and messages between OEM bytes and UTF-16. Most of the Windows calls are
 * made twice, first to learn the size and then to fill a string of that size. SystemPath widens
 * its input through WideFromOem, and SystemMessage narrows its result through OemFromWide. No
 * state is kept between calls. A failed query ends in an empty string, except that SystemMessage
 * falls back on the error's number.
 */
#include "platform/windows_text.h"

#include "platform/windows_api.h"

#include <string>

namespace kormel::platform::windows {

std::wstring WideFromOem(std::string_view text) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered without it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count = MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text.data(), size, wide.data(), count);
  return wide;
}

std::string OemFromWide(std::wstring_view text, bool* exact) {
  if (exact) *exact = true;
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  BOOL replaced = FALSE;
  // The same pointer goes to both calls, and null leaves replacements unreported.
  // WC_NO_BEST_FIT_CHARS makes a character without an exact OEM byte count as replaced, where a
  // look-alike would otherwise pass unnoticed.
  BOOL* replacedFlag = exact ? &replaced : nullptr;
  const int count = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr,
                                        0, nullptr, replacedFlag);
  std::string oem(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(), size, oem.data(), count,
                      nullptr, replacedFlag);
  if (exact) *exact = replaced == FALSE;
  return oem;
}

std::wstring SystemPath(const std::string& path) {
  std::wstring wide = WideFromOem(path);
  // Both separate alike; wine would take a name that begins with a slash
  // for a path of its Linux host.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.empty()) return {};
  // Already in a form that GetFullPathNameW would not keep: \\?\ and \\.\ (a device).
  if (wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  // The first call counts the terminator and this one does not: C:\A gives 5, then 4. A result of
  // 5 or more here means the path no longer fits, as when the current directory changed in
  // between.
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) return {};
  full.resize(size);
  // The plain form ends at MAX_PATH characters with its terminator; a
  // directory's, at twelve fewer, so that an 8.3 name still fits in it.
  if (full.size() < MAX_PATH - 12 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  // Reached from 248 characters on (260 - 12). A share needs the UNC form: \\srv\data becomes
  // \\?\UNC\srv\data.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string SystemMessage(unsigned long code) {
  wchar_t* words = nullptr;
  // Windows allocates the buffer and stores its address in `words`, hence the cast and the
  // LocalFree below. Inserts such as %1 stay as text, since no arguments are given for them.
  const DWORD size = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring text = size > 0 && words ? std::wstring(words, size) : std::wstring();
  if (words) LocalFree(words);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.')) {
    text.pop_back();
  }
  if (text.empty()) return "Error " + std::to_string(code);
  return OemFromWide(text);
}

namespace {

std::wstring DirectoryFrom(UINT(WINAPI* ask)(LPWSTR, UINT)) {
  const UINT size = ask(nullptr, 0);
  if (size == 0) return {};
  std::wstring directory(size, L'\0');
  const UINT got = ask(directory.data(), size);
  // Success gives the length without the terminator, so it is below `size`; anything else yields
  // an empty name.
  directory.resize(got < size ? got : 0);
  return directory;
}

}  // namespace

std::wstring SystemDirectory() { return DirectoryFrom(GetSystemDirectoryW); }
std::wstring WindowsDirectory() { return DirectoryFrom(GetWindowsDirectoryW); }

}  // namespace kormel::platform::windows
