// The archiver's entry point: the one place its failures are caught. Each
// ends the program with a non-zero status and one line on standard error
// that names the file and the reason.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "archive/archiver.h"
#include "base/failure.h"
#include "platform/program_arguments.h"

namespace {

// Status 1 means the work was tried and failed, 2 that the command line was not understood.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Control characters of a name show as '?', so the line stays one line.
std::string Printable(std::string text) {
  for (char& c : text) {
    // The cast matters where char is signed: without it bytes from 0x80 up would be negative,
    // count as below 0x20 and turn a UTF-8 name into question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

int Fail(const std::string& command, const std::string& message, int status) {
  std::cerr << command << ": " << Printable(message) << std::endl;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kormel;
  // Started without even a program name, it takes itself for PKZIP.
  const std::string command = archive::CommandName(argc > 0 ? argv[0] : "PKZIP");
  const archive::FormatKind format = archive::FormatOfCommand(command);
  std::vector<std::string> arguments = platform::ProgramArguments(argc, argv);
  std::string archivePath, file;
  // This comes before ReadCommandLine, because under the name PKZIP these two arguments would pass
  // as an archive and a file. It also works under a name that stands for no format.
  if (arguments.size() == 2 && arguments[0] == "--recover") {
    try {
      archive::RecoverDirectory(arguments[1]);
      return 0;
    } catch (const base::Failure& failure) {
      return Fail(command, failure.description().doing + " " + failure.description().subject + ": " +
                               failure.description().reason,
                  kFailed);
    }
  }
  if (!archive::ReadCommandLine(format, arguments, archivePath, file)) {
    // A name of unknown format gets the PKZIP usage, which tells the other names to install it
    // under.
    return Fail(command, format == archive::FormatKind::lzh || format == archive::FormatKind::arj
                             ? "usage: " + command + " A archive file"
                             : "usage: PKZIP archive file (also installed as LHA and ARJ)",
                kUsage);
  }
  try {
    archive::AddToArchive(format, archivePath, file);
    return 0;
  } catch (const base::Failure& failure) {
    const base::FailureDescription& d = failure.description();
    std::string line = d.doing;
    // Empty parts drop out with their separators: "cannot open", "A.ZIP" and "no such file" give
    // "cannot open A.ZIP: no such file", and without a reason the colon goes too. If all three are
    // empty, what() is shown.
    if (!d.subject.empty()) line += (line.empty() ? "" : " ") + d.subject;
    if (!d.reason.empty()) line += (line.empty() ? "" : ": ") + d.reason;
    return Fail(command, line.empty() ? failure.what() : line, kFailed);
  } catch (const std::bad_alloc&) {
    return Fail(command, "out of memory while adding " + file + " to " + archivePath, kFailed);
  } catch (const std::system_error& error) {
    return Fail(command, std::string("cannot start a thread while adding ") + file + ": " + error.what(), kFailed);
  }
}
