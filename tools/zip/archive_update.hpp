// Adding one file to a zip archive, so that a kill at any moment leaves the
// old archive or the new one, never a damaged one.
//
// - No archive yet: the archive is written under a hidden name beside it,
//   flushed, checked and renamed into place.
// - An archive without an entry of that name: the new entry goes in place of
//   the old central directory, followed by the new directory, after a journal
//   of the overwritten bytes has been flushed (see journal.hpp).
// - An archive with an entry of that name: the archive is written anew beside
//   it, the other entries copied as they are, and renamed into place.
//
// Every run holds the directory's lock, first rolls back the journals and
// removes the hidden copies that killed runs left, and checks its result by
// reading the new central directory back and inflating the new entry. A
// caller's own check then runs on the archive as it is to stand, the journal
// or the copy still there and the lock still held, so that what it refuses is
// put back as surely as a failure of the program's own.
#pragma once

#include <functional>
#include <string>

namespace kzip {

// A caller's check of the written archive (the archive itself after an append,
// the copy that is to take its place otherwise): throws a Failure to refuse it.
using Check = std::function<void(const std::string& written)>;

// Stores file in archive under the entry name; throws a Failure when it has not.
void add_file(const std::string& archive, const std::string& file, const std::string& name,
              const Check& check = {});

// What every run does first: rolls back the journals and removes the leftover
// copies in the directory.
void recover_directory(const std::string& directory);

}  // namespace kzip
