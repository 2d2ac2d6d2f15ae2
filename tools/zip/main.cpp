// kormel-zip: adds one file to a zip archive, compressing on every core and
// growing an archive in place, so that a month archive costs no more to add
// to than an empty one. kormel's PKZIP runs it.
//
//   kormel-zip ARCHIVE FILE [NAME]   stores FILE in ARCHIVE as NAME (FILE's bare
//                                    name by default), creating ARCHIVE when it
//                                    is missing and replacing an entry NAME
//   kormel-zip --check PROGRAM ARCHIVE FILE [NAME]
//                                    the same, and before the new archive stands
//                                    runs PROGRAM WRITTEN FILE NAME, WRITTEN being
//                                    the archive after an append in place (its
//                                    journal still there) or the copy that is to
//                                    replace it; an exit status other than 0
//                                    puts the old archive back, and the run fails
//   kormel-zip --roll-back DIRECTORY only rolls back what killed runs left there
//
// Exit status: 0 once the archive has been read back and holds the file; 1 on
// any failure, the archive left as it was; 2 for a wrong command line; 3 when
// the archive or the file needs Zip64 (or the directory cannot be locked): the
// archive is untouched and zip can store the file instead.
//
// KORMEL_ZIP_KILL_AT is a test hook only: see kill_point.hpp.
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "archive_update.hpp"
#include "failure.hpp"
#include "posix_file.hpp"

namespace {

constexpr int kUsage = 2;

std::string bare_name(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int fail(const std::string& message, int status) {
  std::cerr << "kormel-zip: " << message << '\n';
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  bool roll_back = first == "--roll-back";
  std::string checker;
  int at = 1;
  if (first == "--check" && argc > 2) {
    checker = argv[2];
    at = 3;
  }
  int operands = argc - at;
  if (roll_back ? argc != 3 : operands != 2 && operands != 3)
    return fail("usage: kormel-zip [--check PROGRAM] ARCHIVE FILE [NAME] | kormel-zip --roll-back DIRECTORY",
                kUsage);
  try {
    if (roll_back) {
      kzip::recover_directory(argv[2]);
      return 0;
    }
    std::string file = argv[at + 1];
    std::string name = operands == 3 ? argv[at + 2] : bare_name(file);
    kzip::Check check;
    if (!checker.empty()) {
      check = [&](const std::string& written) {
        int status = kzip::run_program({checker, written, file, name});
        if (status != 0)
          throw kzip::Failure(checker + " refused " + written + " (exit status " + std::to_string(status) + ")");
      };
    }
    kzip::add_file(argv[at], file, name, check);
    return 0;
  } catch (const kzip::Failure& failure) {
    return fail(failure.what(), static_cast<int>(failure.outcome()));
  } catch (const std::bad_alloc&) {
    return fail("out of memory", static_cast<int>(kzip::Outcome::failed));
  } catch (const std::exception& error) {
    return fail(error.what(), static_cast<int>(kzip::Outcome::failed));
  }
}
