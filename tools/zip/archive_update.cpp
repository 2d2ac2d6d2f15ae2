/*
 * Stores one file in a zip archive either by appending in place under a journal or by writing a
 * hidden copy and renaming it. Both ways start from the locked, cleaned-up directory that enter
 * gives, and share store_entry, finish_archive and check_archive. The order is what protects the
 * old archive: data, local header, central directory, flush, reading back, the caller's check, and
 * only then the journal's removal or the rename. A failure on the way is thrown as an exception,
 * and the catch blocks undo the work before passing it on.
 */
#include "archive_update.hpp"

#include <zlib.h>

#include <algorithm>
#include <map>

#include "failure.hpp"
#include "journal.hpp"
#include "kill_point.hpp"
#include "parallel_deflate.hpp"
#include "posix_file.hpp"
#include "zip_records.hpp"

namespace kzip {

namespace {

constexpr char kCopyMark[] = ".kormel-new.";
// Copies and CRC runs go through memory in pieces of 1 MiB, so their memory use does not grow with
// the archive.
constexpr std::size_t kCopyPiece = 1 << 20;

// For the archive a.zip a copy is named ".a.zip.kormel-new." and a suffix. enter deletes whatever
// matches here, so this test and the name built in write_anew must change together.
bool is_copy_name(const std::string& name) {
  return name.size() > 1 && name[0] == '.' && name.find(kCopyMark) != std::string::npos;
}

// The locked directory of an archive, with what killed runs left there put right.
struct Place {
  Directory directory;
  std::string name;
};

// The lock comes first because the journal and copy of a run still at work look just like
// leftovers. The directory is flushed once after all removals, and not at all when there were
// none. The name is only carried along and may be empty, as recover_directory passes it.
Place enter(const std::string& directory_path, const std::string& name) {
  Place place{Directory::open(directory_path), name};
  place.directory.lock();
  roll_back_all(place.directory);
  bool removed = false;
  for (const std::string& leftover : place.directory.names()) {
    if (!is_copy_name(leftover)) continue;
    place.directory.remove(leftover);
    removed = true;
  }
  if (removed) place.directory.sync();
  return place;
}

Place enter_archive(const std::string& archive) {
  // A link to the archive: the work, and the journal, go beside the archive itself.
  std::string path = resolved_path(archive);
  // "logs/a.zip" splits into "logs" and "a.zip", "a.zip" into "." and "a.zip". "/a.zip" needs its
  // own case, since cutting at slash 0 would leave an empty directory name. A path that ends in a
  // slash leaves no name and is refused.
  std::size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") throw Failure("no archive name in " + archive);
  return enter(directory, name);
}

// Shifts offsets so that the data at base reads as if it began at 0. The returned function holds a
// reference, so the File must outlive it.
ReadAt reader(const File& file, std::uint64_t base = 0) {
  return [&file, base](std::uint64_t offset, std::span<std::uint8_t> into) { file.read_at(base + offset, into); };
}

// The file to store, as it was when the run looked at it first.
struct Input {
  File file;
  FileFacts facts;
};

// The facts taken here set the size, time and mode of the entry, and check_unchanged later
// compares against them. The size limit here is also what lets store_entry narrow the size to 32
// bits.
Input open_input(const std::string& path) {
  Input input{File::open_read(path), {}};
  input.facts = input.file.facts();
  if (!input.facts.regular) throw Failure(path + " is not a file");
  if (input.facts.size > kMaxOffset)
    throw Failure(path + " is too large for an archive without Zip64", Outcome::not_in_place);
  return input;
}

void check_unchanged(const Input& input) {
  FileFacts now = input.file.facts();
  if (now.size != input.facts.size || now.modified != input.facts.modified ||
      now.modified_ns != input.facts.modified_ns)
    throw Failure(input.file.path() + " changed while it was being stored");
}

// Must run before an offset or size is narrowed to the 32-bit fields of the zip records. Callers
// that only have an offset to test pass 0 entries.
void check_fits(std::uint64_t end, std::size_t entries) {
  if (end > kMaxOffset || entries > kMaxEntries)
    throw Failure("the archive would need Zip64", Outcome::not_in_place);
}

// A range of the new file and the CRC of the bytes as they were read from the old one, kept so
// that write_anew can read the range back and compare.
struct Copied {
  std::uint64_t offset;
  std::uint64_t length;
  std::uint32_t crc;
};

// A length of 2.5 MiB goes in pieces of 1, 1 and 0.5 MiB; a length of 0 copies nothing and gives
// CRC 0. The CRC is taken from the source's bytes, so a later read of the target tests the write
// as well.
Copied copy_bytes(const File& from, std::uint64_t offset, std::uint64_t length, File& to, std::uint64_t at) {
  Copied copied{at, length, 0};
  Bytes piece;
  for (std::uint64_t done = 0; done < length; done += piece.size()) {
    piece.resize(std::min<std::uint64_t>(kCopyPiece, length - done));
    from.read_at(offset + done, piece);
    to.write_at(at + done, piece);
    copied.crc = static_cast<std::uint32_t>(crc32_z(copied.crc, piece.data(), piece.size()));
  }
  return copied;
}

std::uint32_t crc_of_range(const File& file, std::uint64_t offset, std::uint64_t length) {
  std::uint32_t crc = 0;
  Bytes piece;
  for (std::uint64_t done = 0; done < length; done += piece.size()) {
    piece.resize(std::min<std::uint64_t>(kCopyPiece, length - done));
    file.read_at(offset + done, piece);
    crc = static_cast<std::uint32_t>(crc32_z(crc, piece.data(), piece.size()));
  }
  return crc;
}

// Writes the entry's local header and data at entry.local_offset and fills in
// its sizes and CRC.
Deflated store_entry(File& archive, NewEntry& entry, const Input& input) {
  entry.modified = input.facts.modified;
  entry.mode = input.facts.mode;
  entry.size = static_cast<std::uint32_t>(input.facts.size);
  // The data's place is fixed before the header exists. Callers ask local_header_length again once
  // method, sizes and CRC are filled in, so its answer must not depend on those.
  const std::uint64_t data_offset = entry.local_offset + local_header_length(entry);
  Deflated deflated;
  if (input.facts.size == 0) {
    entry.method = 0;  // as zip stores an empty file
  } else {
    std::uint64_t written = 0;
    // The running count is the only position kept, so the pieces must arrive in order and one at a
    // time.
    deflated = deflate_in_parallel(reader(input.file), input.facts.size, [&](std::span<const std::uint8_t> piece) {
      archive.write_at(data_offset + written, piece);
      if (written == 0) kill_point("mid-data");
      written += piece.size();
    });
    // The end can be tested only now that the deflated size is known. If the bytes are stored
    // plain below, they take no more room than the stream tested here, so this test covers both
    // cases.
    check_fits(data_offset + deflated.stored_size, 0);
    entry.text = deflated.text;
    entry.crc = deflated.crc;
    // Equal sizes count as not shrunk: 100 bytes that deflate to 100 are stored plain, 99 are kept
    // deflated. The CRC stays valid because it is that of the input, not of the stream.
    if (deflated.stored_size >= input.facts.size) {
      // What deflate does not shrink is stored as it is, as zip does; the
      // stream written first is cut off by the directory that follows.
      entry.method = 0;
      copy_bytes(input.file, 0, input.facts.size, archive, data_offset);
      deflated.stored_size = input.facts.size;
      deflated.chunks.clear();
    }
  }
  // The local header goes in last, in the gap left for it, because only now are method, sizes and
  // CRC all settled.
  entry.compressed_size = static_cast<std::uint32_t>(deflated.stored_size);
  archive.write_at(entry.local_offset, local_header(entry));
  return deflated;
}

// Writes the central directory and end record after the entries, cuts the
// file there and flushes it.
void finish_archive(File& archive, std::uint64_t directory_offset, const Bytes& directory, std::size_t entries,
                    std::span<const std::uint8_t> comment) {
  // Tests the offset behind the directory and the entry count before either goes into the end
  // record.
  check_fits(directory_offset + directory.size(), entries);
  Bytes end = end_record(entries, directory.size(), directory_offset, comment);
  Bytes tail = directory;
  tail.insert(tail.end(), end.begin(), end.end());
  archive.write_at(directory_offset, tail);
  // Whatever lies behind the new end must go, such as the rest of a longer deflate stream or of
  // the old tail. Cutting comes before the flush, so that the flush covers the final length too.
  archive.truncate(directory_offset + tail.size());
  archive.sync();
  kill_point("after-directory");
}

// Reads the written archive back: its directory must list the new entry once,
// where it was written, and the entry's data must inflate to the input.
ArchiveIndex check_archive(const File& archive, const NewEntry& entry, const Deflated& deflated, const Input& input) {
  ArchiveIndex index = read_index(archive);
  auto same = [&](const CentralEntry& e) { return e.name == entry.name; };
  auto found = std::find_if(index.entries.begin(), index.entries.end(), same);
  // The count is tested first: found may be the end iterator, and the later terms read through it
  // only when exactly one entry has the name.
  if (std::count_if(index.entries.begin(), index.entries.end(), same) != 1 ||
      found->local_offset != entry.local_offset || found->crc != entry.crc || found->size != entry.size ||
      found->compressed_size != entry.compressed_size || found->method != entry.method ||
      found->local_length != local_header_length(entry))
    throw Failure(archive.path() + " does not list " + entry.name + " as it was written");
  // The local header repeats what the central directory says, and is compared separately because
  // it was written separately.
  LocalHeader local = read_local_header(archive, entry.local_offset);
  if (local.crc != entry.crc || local.size != entry.size || local.compressed_size != entry.compressed_size ||
      local.method != entry.method)
    throw Failure(archive.path() + ": the local header of " + entry.name + " is not as it was written");
  const std::uint64_t data_offset = entry.local_offset + found->local_length;
  if (entry.method == 0) {
    // Stored data needs only its CRC compared; deflated data is inflated and held against the
    // input itself.
    if (crc_of_range(archive, data_offset, entry.size) != entry.crc)
      throw Failure(archive.path() + ": the stored bytes of " + entry.name + " are not the input");
  } else {
    check_inflates(reader(archive, data_offset), reader(input.file), deflated);
  }
  // Stands after the last read of the input, so that a change during the storing or the checking
  // is caught.
  check_unchanged(input);
  return index;
}

// Take an archive of 1000 bytes with its directory at 800: the journal keeps bytes 800 to 999 and
// the new entry starts at 800. With a header of 40 and data of 300 bytes the new directory goes to
// 1140. The name must not be in the archive yet, which add_file sees to.
void append(Place& place, File& archive, const ArchiveIndex& index, const Input& input, const std::string& name,
            const Check& check) {
  Journal journal = journal_for(archive, place.name, index.directory_offset);
  // The journal has to be flushed before store_entry overwrites the first byte of the old
  // directory.
  write_journal(place.directory, journal);
  kill_point("after-journal");
  try {
    NewEntry entry;
    entry.name = name;
    entry.local_offset = static_cast<std::uint32_t>(index.directory_offset);
    Deflated deflated = store_entry(archive, entry, input);
    // The old directory comes from the journal's copy, since store_entry has by now written over
    // the one in the archive. The tail begins with it; the end record behind it is left out and
    // built afresh.
    Bytes directory(journal.tail.begin(), journal.tail.begin() + static_cast<std::ptrdiff_t>(index.directory_size));
    Bytes added = central_record(entry);
    directory.insert(directory.end(), added.begin(), added.end());
    std::uint64_t directory_offset = entry.local_offset + local_header_length(entry) + entry.compressed_size;
    finish_archive(archive, directory_offset, directory, index.entries.size() + 1, index.comment);

    ArchiveIndex now = check_archive(archive, entry, deflated, input);
    if (now.entries.size() != index.entries.size() + 1) throw Failure(archive.path() + " does not list every entry");
    // Old records stand first and in their old order, with the new one behind them, so the same
    // index must give the same bytes.
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      if (now.entries[i].record != index.entries[i].record)
        throw Failure(archive.path() + ": the entry " + index.entries[i].name + " is not as it was");
    }
    if (check) check(archive.path());
    // This makes the append final: as long as the journal exists, the next run would undo it.
    retire(place.directory, journal);
  } catch (...) {
    // Put back at once rather than by the next run; the reason is thrown on.
    roll_back(place.directory, journal);
    throw;
  }
}

// The byte ranges the old entries take: from each local header to the next,
// or to the central directory, so that data descriptors come along.
std::map<std::uint32_t, std::uint64_t> extents(const File& archive, const ArchiveIndex& index) {
  std::map<std::uint32_t, std::uint64_t> ends;
  for (const CentralEntry& entry : index.entries) {
    // The 0 is a placeholder that the backward walk below replaces.
    if (!ends.emplace(entry.local_offset, 0).second)
      throw Failure(archive.path() + " is damaged: two entries share one local header");
  }
  std::uint64_t end = index.directory_offset;
  // Walking from the back, each entry ends where the following one starts: offsets 0, 300 and 700
  // with the directory at 1000 get the ends 300, 700 and 1000.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    it->second = end;
    end = it->first;
  }
  for (const CentralEntry& entry : index.entries) {
    // An extent may be longer than header and data together, but a shorter one would mean that
    // copying it cuts the entry's data off.
    if (entry.local_offset + entry.local_length + entry.compressed_size > ends[entry.local_offset])
      throw Failure(archive.path() + " is damaged: the data of " + entry.name + " runs into the next entry");
  }
  return ends;
}

// Writes the archive anew under a hidden name beside it: the old archive's
// bytes in front of its first entry and its entries but those of the name, as
// they are, then the new entry; and puts it in place once checked.
void write_anew(Place& place, const File* old, const ArchiveIndex* index, const Input& input,
                const std::string& name, const Check& check) {
  // old and index are either both given or both null, the latter for a first archive. The copy
  // lies in the archive's own directory so that a rename can put it in place.
  std::string copy_name = "." + place.name + kCopyMark + unique_suffix();
  File copy = place.directory.create(copy_name, 0666);
  try {
    std::vector<Copied> copies;
    Bytes directory;
    std::size_t entries = 0;
    std::uint64_t at = 0;
    if (old != nullptr) {
      copy.set_mode(old->facts().mode);
      std::map<std::uint32_t, std::uint64_t> ends = extents(*old, *index);
      // Without entries, everything up to the central directory counts as bytes in front and is
      // kept.
      std::uint64_t first = ends.empty() ? index->directory_offset : ends.begin()->first;
      if (first > 0) copies.push_back(copy_bytes(*old, 0, first, copy, 0));
      at = first;
      // The map sorts by old offset, so data is copied in file order whatever the directory's
      // order. If several entries have the name, all of them are dropped.
      std::map<std::uint32_t, std::uint64_t> moved;  // old local offset to new
      for (const CentralEntry& entry : index->entries) {
        if (entry.name == name) continue;
        moved[entry.local_offset] = 0;
      }
      // With entries at 0, 300 and 700 and the directory at 1000, replacing the one at 300 leaves
      // the first at 0, moves the last to 300 and puts the new entry at 600.
      for (auto& [offset, new_offset] : moved) {
        std::uint64_t length = ends[offset] - offset;
        check_fits(at + length, 0);
        copies.push_back(copy_bytes(*old, offset, length, copy, at));
        new_offset = at;
        at += length;
      }
      // A second pass, because the records keep the directory's order and need the new offsets
      // that the first pass found.
      for (const CentralEntry& entry : index->entries) {
        if (entry.name == name) continue;
        Bytes record = moved_record(entry, static_cast<std::uint32_t>(moved[entry.local_offset]));
        directory.insert(directory.end(), record.begin(), record.end());
        ++entries;
      }
    }
    check_fits(at, entries + 1);
    NewEntry entry;
    entry.name = name;
    entry.local_offset = static_cast<std::uint32_t>(at);
    Deflated deflated = store_entry(copy, entry, input);
    Bytes added = central_record(entry);
    directory.insert(directory.end(), added.begin(), added.end());
    finish_archive(copy, at + local_header_length(entry) + entry.compressed_size, directory, entries + 1,
                   index != nullptr ? std::span<const std::uint8_t>(index->comment) : std::span<const std::uint8_t>());

    ArchiveIndex now = check_archive(copy, entry, deflated, input);
    if (now.entries.size() != entries + 1) throw Failure(copy.path() + " does not list every entry");
    // check_archive reads back only the new entry's data, so the copied ranges are compared here.
    for (const Copied& copied : copies) {
      if (crc_of_range(copy, copied.offset, copied.length) != copied.crc)
        throw Failure(copy.path() + ": the bytes copied to " + std::to_string(copied.offset) + " differ");
    }
    if (check) check(copy.path());
    // finish_archive has already flushed the copy, so the name moves to complete contents; the
    // directory's flush then makes the rename itself last.
    place.directory.rename(copy_name, place.name);
    place.directory.sync();
  } catch (...) {
    // The archive itself was never touched; the copy goes, the reason is thrown on.
    place.directory.remove(copy_name);
    throw;
  }
}

}  // namespace

void add_file(const std::string& archive_path, const std::string& file, const std::string& name,
              const Check& check) {
  // Runs before any file is opened. Zip records hold the name's length in 16 bits, hence the limit
  // of 65535 bytes.
  if (name.empty() || name.size() > 0xFFFF || name.find_first_of("/\\") != std::string::npos)
    throw Failure("not a bare file name: " + name);
  // The input is opened before the directory is locked, so a missing or oversized file fails
  // without touching the archive's directory.
  Input input = open_input(file);
  Place place = enter_archive(archive_path);
  if (!place.directory.holds(place.name)) {
    write_anew(place, nullptr, nullptr, input, name, check);
    return;
  }
  File archive = place.directory.open_update(place.name);
  if (!archive.facts().regular) throw Failure(archive.path() + " is not a file");
  ArchiveIndex index = read_index(archive);
  bool holds_name = std::any_of(index.entries.begin(), index.entries.end(),
                                [&](const CentralEntry& entry) { return entry.name == name; });
  if (holds_name) {
    write_anew(place, &archive, &index, input, name, check);
  } else {
    // Refuses before a journal is written, and makes the narrowing of the directory offset in
    // append sound.
    check_fits(index.directory_offset, index.entries.size() + 1);
    append(place, archive, index, input, name, check);
  }
}

// The work is all done on the way into the directory; the Place that comes back is dropped.
void recover_directory(const std::string& directory) { enter(directory, ""); }

}  // namespace kzip
