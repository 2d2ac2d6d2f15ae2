// Holds a file open as a Windows program would, for the suite of the held
// mailer log:
//
//   hold_file PATH read|write SHARE READY STOP
//
// opens PATH for reading or for appending, sharing what SHARE names (a
// string of r, w and d: read, write, delete), creates the file READY once it
// has, and holds PATH until the file STOP exists (at most 60 s, so that no
// case hangs).
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: hold_file PATH read|write SHARE READY STOP\n");
    return 2;
  }
  const bool write = std::strcmp(argv[2], "write") == 0;
  DWORD share = 0;
  if (std::strchr(argv[3], 'r')) share |= FILE_SHARE_READ;
  if (std::strchr(argv[3], 'w')) share |= FILE_SHARE_WRITE;
  if (std::strchr(argv[3], 'd')) share |= FILE_SHARE_DELETE;
  const HANDLE file = CreateFileA(argv[1], write ? FILE_APPEND_DATA : GENERIC_READ, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[1], GetLastError());
    return 1;
  }
  const HANDLE ready = CreateFileA(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (int waited = 0; waited < 6000; ++waited) {
    if (GetFileAttributesA(argv[5]) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(10);
  }
  CloseHandle(file);
  return 0;
}
