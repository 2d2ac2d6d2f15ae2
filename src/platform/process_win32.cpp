// Windows implementation of running a program.
#include "platform/process.h"

#include "platform/windows_api.h"

#include <algorithm>

#include "platform/windows_files.h"
#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

using windows::OemFromWide;
using windows::WideFromOem;

// While a command runs, the user's Ctrl-C and Ctrl-Break are meant for it:
// it has the console too and gets them itself. This process lets them pass;
// closing the console or ending the session still ends it.
BOOL WINAPI IgnoreInterrupts(DWORD event) {
  // TRUE ends the search through the handlers, so the default one, which would end the process, is
  // not reached. FALSE passes the other events on to it.
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Holds the handler registered for the object's lifetime. A handler routine is not inherited by a
// child process, unlike the ignore state set with a null handler, so the command still reacts to
// Ctrl-C.
class InterruptsIgnored {
 public:
  InterruptsIgnored() { SetConsoleCtrlHandler(IgnoreInterrupts, TRUE); }
  ~InterruptsIgnored() { SetConsoleCtrlHandler(IgnoreInterrupts, FALSE); }
  InterruptsIgnored(const InterruptsIgnored&) = delete;
  InterruptsIgnored& operator=(const InterruptsIgnored&) = delete;
};

StartFault FaultOfStart(DWORD error) {
  // Shortages of memory or system resources are told apart; every other code means that this
  // program could not be started.
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_COMMITMENT_LIMIT: return StartFault::noResources;
    default: return StartFault::cannotStart;
  }
}

// The search starts at index 1, so "Path=C:\BIN" gives "Path" and the drive entry gives "=C:". An
// entry without '=' is a name as a whole, since substr takes npos as the rest.
std::wstring_view NameOf(std::wstring_view entry) {
  // "=C:=C:\FIDO", the current directory of drive C:, has a name that begins with '='.
  const std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals);
}

// The comparison is ordinal, so the order does not depend on the user's locale. A failed call
// returns 0, which counts as not before.
bool NameBefore(std::wstring_view a, std::wstring_view b) {
  const std::wstring_view nameA = NameOf(a), nameB = NameOf(b);
  return CompareStringOrdinal(nameA.data(), static_cast<int>(nameA.size()), nameB.data(),
                              static_cast<int>(nameB.size()), TRUE) == CSTR_LESS_THAN;
}

// The environment block: entries sorted by name without regard to case, as
// Windows keeps its own, each ended by a NUL, and one more NUL at the end.
std::wstring EnvironmentBlock(const std::vector<std::string>& environment) {
  std::vector<std::wstring> entries;
  entries.reserve(environment.size());
  for (const std::string& entry : environment) {
    // An empty entry would add a lone NUL, which reads as the end of the block and hides all
    // entries after it.
    if (!entry.empty()) entries.push_back(WideFromOem(entry));
  }
  // Stable, so entries whose names differ only in case keep the order the caller gave them.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) { return NameBefore(a, b); });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  // {"B=2", "a=1"} becomes a=1, NUL, B=2, NUL, NUL.
  block += L'\0';
  return block;
}

// Lets the program have this process's standard streams, whatever they are.
STARTUPINFOW StandardStreams() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag the child takes exactly the three handles below, and they work there only if
  // they are inheritable and CreateProcessW is told to inherit.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE stream : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    // A process without a console may have no stream here, and then there is nothing to mark.
    if (stream && stream != INVALID_HANDLE_VALUE) {
      SetHandleInformation(stream, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  return startup;
}

ProgramEnd Run(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, HANDLE output) {
  ProgramEnd end;
  const std::string& ownName = arguments.empty() ? program : arguments.front();
  // The name is wrapped in quotes below; one inside it would end the first word early and turn the
  // rest into arguments. It is refused before any handle is opened.
  if (ownName.find('"') != std::string::npos) {
    end.fault = StartFault::cannotStart;
    end.reason = windows::SystemMessage(ERROR_INVALID_NAME);
    return end;
  }
  std::string line = "\"" + ownName + "\"";
  // {"C:\cmd.exe", "/C", "exit 3"} becomes "C:\cmd.exe" /C exit 3, with quotes around the first
  // word only. An argument with blanks must come already quoted if the program is to read it as
  // one.
  for (std::size_t i = 1; i < arguments.size(); ++i) line += " " + arguments[i];
  // Not const: CreateProcessW may write into the command line buffer.
  std::wstring commandLine = WideFromOem(line);
  std::wstring block = EnvironmentBlock(environment);
  const std::wstring application = WideFromOem(program);
  STARTUPINFOW startup = StandardStreams();
  // INVALID_HANDLE_VALUE serves as the mark for absence: in `output` it means no redirection, in
  // `nothing` that there is no handle to close.
  HANDLE nothing = INVALID_HANDLE_VALUE;
  if (output != INVALID_HANDLE_VALUE) {
    // Makes the NUL handle inheritable from its creation; a read from that device meets the end of
    // input at once.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr);
    // The caller's handle must be inheritable as well, or the child could not write to it.
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    startup.hStdInput = nothing;
    startup.hStdOutput = output;
  }
  PROCESS_INFORMATION started{};

  // Registered before the start, so that no Ctrl-C falls between the program's start and the
  // handler; it stays until the function returns.
  InterruptsIgnored ignored;
  if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &started)) {
    // Read first, because the CloseHandle that follows may change the last error.
    const DWORD error = GetLastError();
    if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
    end.fault = FaultOfStart(error);
    end.reason = windows::SystemMessage(error);
    return end;
  }
  // The child holds its own inherited copy, so this one is no longer needed.
  if (nothing != INVALID_HANDLE_VALUE) ::CloseHandle(nothing);
  ::CloseHandle(started.hThread);
  DWORD code = 255;  // lost track of the program: count it as a failed command
  if (WaitForSingleObject(started.hProcess, INFINITE) == WAIT_OBJECT_0) {
    GetExitCodeProcess(started.hProcess, &code);
  }
  ::CloseHandle(started.hProcess);
  // The exit code is unsigned, so 0xC0000005 comes out as -1073741819.
  end.status = static_cast<int>(code);
  return end;
}

}  // namespace

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
  return Run(program, arguments, environment, INVALID_HANDLE_VALUE);
}

ProgramEnd RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment, int output) {
  return Run(program, arguments, environment, HandleOf(output));
}

std::vector<std::string> EnvironmentEntries() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (!block) return entries;
  // The block is a run of NUL-ended strings closed by an empty one. The step of size plus 1 passes
  // over each entry's NUL.
  for (const wchar_t* entry = block; *entry; entry += std::wstring_view(entry).size() + 1) {
    entries.push_back(OemFromWide(entry));
  }
  // The block is a copy made for this call and has to be given back; the entries were converted
  // out of it before.
  FreeEnvironmentStringsW(block);
  return entries;
}

std::string ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (size == 0) return {};
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller
    // result is complete. Otherwise the buffer doubles, from 260 to 520 and on, and the call is
    // repeated.
    if (size < path.size()) {
      path.resize(size);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  // "C:\KORMEL\kormel.exe" becomes "C:\KORMEL".
  path.resize(separator);
  return OemFromWide(path);
}

std::string StandardSearchPath() {
  const std::wstring system = windows::SystemDirectory();
  return OemFromWide(system + L";" + windows::WindowsDirectory() + L";" + system + L"\\Wbem");
}

}  // namespace kormel::platform
