// DAYFILE.EXE: the day-file rule for the Windows archivers PKZIP.CMD,
// LHA.CMD and ARJ.CMD, which run it beside themselves in libexec\.
//
//   DAYFILE ENTRY NAME           reads a 7-Zip technical listing on standard
//                                input; prints the size of the entry NAME,
//                                "many" when more than one has that name,
//                                nothing when none has
//   DAYFILE JOIN STORED NEW OUT  STORED is the entry as extracted, with its
//                                stored time; exit 0: OUT is written with
//                                what the entry must hold, with NEW's time;
//                                exit 1: NEW stands as it is
//   DAYFILE CHECK READ MEANT NEW exit 0 when READ, an entry extracted again,
//                                holds MEANT's bytes with a time of NEW's day
//   DAYFILE PLACE FROM TO        puts FROM in TO's place in one step
//
// Any failure: a line on standard error and exit 2.
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "day_rule.h"

namespace {

using kormel::dayfile::LocalTime;

constexpr int kFailed = 2;

std::string Oem(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

int Fail(const char* doing, const wchar_t* path) {
  const DWORD error = GetLastError();
  char words[256] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, words,
                 sizeof words, nullptr);
  std::string reason(words);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  std::fprintf(stderr, "DAYFILE: %s %s: %s\n", doing, path ? Oem(path).c_str() : "",
               reason.empty() ? "failed" : reason.c_str());
  return kFailed;
}

bool ReadAll(HANDLE file, std::string& bytes) {
  char block[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, block, sizeof block, &got, nullptr)) {
      // A pipe whose writer has closed ends the input.
      return GetLastError() == ERROR_BROKEN_PIPE;
    }
    if (got == 0) return true;
    bytes.append(block, got);
  }
}

// A whole file and its last-write time.
bool ReadFileAt(const wchar_t* path, std::string& bytes, FILETIME& written) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool read = GetFileTime(file, nullptr, nullptr, &written) && ReadAll(file, bytes);
  const DWORD error = GetLastError();
  CloseHandle(file);
  SetLastError(error);
  return read;
}

// The local time of a file time, by the rules of summer time of its own date.
bool LocalTimeOf(const FILETIME& when, LocalTime& local) {
  SYSTEMTIME utc, here;
  if (!FileTimeToSystemTime(&when, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &here)) {
    return false;
  }
  local = {here.wYear, here.wMonth, here.wDay, here.wHour, here.wMinute, here.wSecond};
  return true;
}

std::wstring LeafOf(const wchar_t* path) {
  const std::wstring_view whole(path);
  const std::size_t at = whole.find_last_of(L"\\/:");
  return std::wstring(at == std::wstring_view::npos ? whole : whole.substr(at + 1));
}

int Entry(const wchar_t* name) {
  std::string listing;
  if (!ReadAll(GetStdHandle(STD_INPUT_HANDLE), listing)) return Fail("cannot read", L"the listing");
  const auto found = kormel::dayfile::FindEntry(listing, Oem(name));
  if (found.count > 1) std::printf("many\n");
  else if (found.count == 1) std::printf("%s\n", found.size.c_str());
  return 0;
}

int Join(const wchar_t* storedPath, const wchar_t* freshPath, const wchar_t* outPath) {
  std::string stored, fresh;
  FILETIME storedTime, freshTime;
  if (!ReadFileAt(storedPath, stored, storedTime)) return Fail("cannot read", storedPath);
  if (!ReadFileAt(freshPath, fresh, freshTime)) return Fail("cannot read", freshPath);
  LocalTime storedLocal, freshLocal;
  if (!LocalTimeOf(storedTime, storedLocal) || !LocalTimeOf(freshTime, freshLocal)) {
    return Fail("cannot tell the day of", freshPath);
  }
  if (!kormel::dayfile::SameDay(storedLocal, freshLocal, Oem(LeafOf(freshPath)))) return 1;
  const auto joined = kormel::dayfile::Join(stored, fresh);
  if (!joined) return 1;

  HANDLE out = CreateFileW(outPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return Fail("cannot create", outPath);
  DWORD written = 0;
  // The earlier run's lines may be nowhere else: on the disk before the
  // archive that holds them takes the old one's place.
  const bool done = WriteFile(out, joined->data(), static_cast<DWORD>(joined->size()), &written, nullptr) &&
                    written == joined->size() && SetFileTime(out, nullptr, nullptr, &freshTime) &&
                    FlushFileBuffers(out);
  const DWORD error = GetLastError();
  CloseHandle(out);
  if (!done) {
    DeleteFileW(outPath);
    SetLastError(error);
    return Fail("cannot write", outPath);
  }
  return 0;
}

int Check(const wchar_t* readPath, const wchar_t* meantPath, const wchar_t* freshPath) {
  std::string read, meant, fresh;
  FILETIME readTime, meantTime, freshTime;
  if (!ReadFileAt(readPath, read, readTime)) return Fail("cannot read", readPath);
  if (!ReadFileAt(meantPath, meant, meantTime)) return Fail("cannot read", meantPath);
  HANDLE file = CreateFileW(freshPath, FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE || !GetFileTime(file, nullptr, nullptr, &freshTime)) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return Fail("cannot read", freshPath);
  }
  CloseHandle(file);
  LocalTime readLocal, freshLocal;
  if (!LocalTimeOf(readTime, readLocal) || !LocalTimeOf(freshTime, freshLocal)) {
    return Fail("cannot tell the day of", freshPath);
  }
  return read == meant && kormel::dayfile::SameDay(readLocal, freshLocal, Oem(LeafOf(freshPath))) ? 0 : 1;
}

int Place(const wchar_t* from, const wchar_t* to) {
  if (!MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Fail("cannot put in place", to);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"ENTRY" && argc == 3) return Entry(argv[2]);
  if (mode == L"JOIN" && argc == 5) return Join(argv[2], argv[3], argv[4]);
  if (mode == L"CHECK" && argc == 5) return Check(argv[2], argv[3], argv[4]);
  if (mode == L"PLACE" && argc == 4) return Place(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: DAYFILE ENTRY name | JOIN stored new out | CHECK read meant new | PLACE from to\n");
  return kFailed;
}
