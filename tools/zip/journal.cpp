/*
 * Keeps the bytes an append is about to overwrite, and puts them back when the append did not
 * finish. journal_for takes the archive's tail and a checksum of the bytes just before it, and
 * write_journal flushes both to a hidden file beside the archive. After that, either retire
 * removes the file once the append is done, or roll_back restores the tail and then retires it.
 * roll_back_all does this for the journals found in a directory, which the caller must have
 * locked.
 */
#include "journal.hpp"

#include <zlib.h>

#include <algorithm>

#include "failure.hpp"

namespace kzip {

namespace {

constexpr char kMagic[4] = {'K', 'Z', 'J', '1'};
constexpr char kSuffix[] = ".kormel-journal";
constexpr std::uint32_t kGuardLength = 4096;

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

// Low byte first, whatever the machine: 0x1234 in 4 bytes becomes 34 12 00 00.
void put(Bytes& b, std::uint64_t v, int length) {
  for (int i = 0; i < length; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads fields in order; any read past the end marks the whole as torn.
class Reader {
public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Gives 0 once torn, so decode can read on and test torn() at the end. At most 8 bytes fit the
  // result.
  std::uint64_t number(int length) {
    std::uint64_t v = 0;
    if (!room(length)) return 0;
    for (int i = 0; i < length; ++i) v |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += length;
    return v;
  }
  std::span<const std::uint8_t> span(std::uint64_t length) {
    if (!room(length)) return {};
    auto piece = bytes_.subspan(at_, length);
    at_ += length;
    return piece;
  }
  bool torn() const { return torn_; }
  std::size_t at() const { return at_; }

private:
  bool room(std::uint64_t length) {
    // at_ stays within the size, so the subtraction cannot wrap, whereas adding a huge length from
    // a damaged journal to at_ could.
    if (torn_ || bytes_.size() - at_ < length) torn_ = true;
    return !torn_;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool torn_ = false;
};

std::uint32_t guard_crc(const File& archive, std::uint64_t tail_offset, std::uint32_t length) {
  return crc_of(archive.read_range(tail_offset - length, length));
}

}  // namespace

std::string journal_name(const std::string& archive) { return "." + archive + kSuffix; }

bool is_journal_name(const std::string& name) {
  const std::string suffix = kSuffix;
  // At least one character must stand between the dot and the suffix, so ".kormel-journal" alone
  // is no journal.
  return name.size() > suffix.size() + 1 && name[0] == '.' &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

Bytes encode(const Journal& journal) {
  Bytes b(std::begin(kMagic), std::end(kMagic));
  put(b, journal.archive.size(), 4);
  b.insert(b.end(), journal.archive.begin(), journal.archive.end());
  put(b, journal.old_length, 8);
  put(b, journal.tail_offset, 8);
  put(b, journal.guard_length, 4);
  put(b, journal.guard_crc, 4);
  put(b, journal.tail.size(), 8);
  b.insert(b.end(), journal.tail.begin(), journal.tail.end());
  // The CRC is worked out before put adds it, so it covers all the bytes in front of it.
  put(b, crc_of(b), 4);
  return b;
}

std::optional<Journal> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Journal journal;
  auto magic = r.span(sizeof kMagic);
  if (r.torn() || !std::equal(magic.begin(), magic.end(), std::begin(kMagic))) return std::nullopt;
  auto name = r.span(r.number(4));
  journal.archive.assign(name.begin(), name.end());
  journal.old_length = r.number(8);
  journal.tail_offset = r.number(8);
  journal.guard_length = static_cast<std::uint32_t>(r.number(4));
  journal.guard_crc = static_cast<std::uint32_t>(r.number(4));
  auto tail = r.span(r.number(8));
  journal.tail.assign(tail.begin(), tail.end());
  // Marks where the bytes covered by the CRC end, before the CRC itself is read.
  std::size_t checked = r.at();
  std::uint32_t crc = static_cast<std::uint32_t>(r.number(4));
  if (r.torn() || r.at() != bytes.size() || crc != crc_of(bytes.first(checked))) return std::nullopt;
  // The tail must reach exactly to the old end, and the guard must fit in front of it, or
  // guard_crc would start before the file.
  if (journal.tail_offset + journal.tail.size() != journal.old_length || journal.guard_length > journal.tail_offset)
    return std::nullopt;
  return journal;
}

// For an archive of 10000 bytes with its tail at 9000, the guard covers bytes 4904 to 8999 and the
// tail holds 1000 bytes. With the tail at 100, the guard shrinks to those 100 bytes.
Journal journal_for(const File& archive, const std::string& name, std::uint64_t tail_offset) {
  Journal journal;
  journal.archive = name;
  journal.old_length = archive.facts().size;
  journal.tail_offset = tail_offset;
  journal.guard_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(tail_offset, kGuardLength));
  journal.guard_crc = guard_crc(archive, tail_offset, journal.guard_length);
  journal.tail = archive.read_range(tail_offset, journal.old_length - tail_offset);
  return journal;
}

void write_journal(const Directory& directory, const Journal& journal) {
  File file = directory.create(journal_name(journal.archive), 0600);
  file.write_at(0, encode(journal));
  // Contents first, then the directory that names them: both must be on disk when the caller
  // starts to overwrite the archive.
  file.sync();
  directory.sync();
}

void roll_back(const Directory& directory, const Journal& journal) {
  File archive = directory.open_update(journal.archive);
  // The append never shortens the archive or writes in front of tail_offset;
  // an archive that differs there has been replaced since, and the journal is
  // not its own.
  if (archive.facts().size < journal.tail_offset ||
      guard_crc(archive, journal.tail_offset, journal.guard_length) != journal.guard_crc)
    throw Failure(directory.path_of(journal_name(journal.archive)) + " was not written for " + archive.path() +
                  " as it is now; both are left as they are");
  // The journal goes only after the restored archive is flushed. A kill before that leaves it in
  // place, and doing these steps again gives the same result.
  archive.write_at(journal.tail_offset, journal.tail);
  archive.truncate(journal.old_length);
  archive.sync();
  retire(directory, journal);
}

void roll_back_all(const Directory& directory) {
  for (const std::string& name : directory.names()) {
    if (!is_journal_name(name)) continue;
    File file = directory.open_read(name);
    std::optional<Journal> journal = decode(file.read_range(0, file.facts().size));
    if (journal && journal_name(journal->archive) != name)
      throw Failure(directory.path_of(name) + " is the journal of " + journal->archive + "; it is left as it is");
    // A torn journal was never flushed whole, so the append it was written for
    // never began; a journal whose archive has gone has nothing to put back.
    if (!journal || !directory.holds(journal->archive)) {
      directory.remove(name);
      directory.sync();
      continue;
    }
    roll_back(directory, *journal);
  }
}

void retire(const Directory& directory, const Journal& journal) {
  directory.remove(journal_name(journal.archive));
  // Without this flush a power cut could bring the journal back, and the next run would undo a
  // finished append.
  directory.sync();
}

}  // namespace kzip
