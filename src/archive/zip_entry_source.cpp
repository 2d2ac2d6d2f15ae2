/*
 * Gives an entry's content piece by piece, copied or inflated, while keeping a running size and
 * CRC that Finish compares with the directory's values. Bytes from the file come in through
 * ReadStored, which advances the file offset and reports it to a watcher if one is set. After the
 * end, Read gives 0.
 */
#include "archive/zip_entry_source.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kInputPiece = 64 * 1024;

}  // namespace

ZipEntrySource::ZipEntrySource(const HostFile& file, std::uint64_t dataOffset, const CentralEntry& entry,
                               std::string archive)
    : stored_(file, dataOffset, entry.compressedSize),
      storedAt_(dataOffset),
      entry_(entry),
      archive_(std::move(archive)) {
  if (entry.flags & 1) Unreadable("it is encrypted");
  if (entry.method == 8) {
    // Negative window bits make zlib expect raw deflate data, without the zlib header and trailer
    // that a zip entry does not have.
    if (inflateInit2(&stream_, -15) != Z_OK) Unreadable("no memory to inflate it");
    inflating_ = true;
    input_.resize(kInputPiece);
  } else if (entry.method != 0) {
    Unreadable("it is compressed by method " + std::to_string(entry.method));
  }
}

ZipEntrySource::~ZipEntrySource() {
  if (inflating_) inflateEnd(&stream_);
}

void ZipEntrySource::Unreadable(const std::string& why) const {
  Refuse("cannot read back " + entry_.name + " from", archive_, why);
}

void ZipEntrySource::Finish() {
  ended_ = true;
  if (given_ != entry_.size || crc_ != entry_.crc) Unreadable("its bytes do not match its size and CRC");
}

std::size_t ZipEntrySource::ReadStored(std::span<std::uint8_t> into) {
  const std::size_t got = stored_.Read(into);
  storedAt_ += got;
  // Told only after the bytes are in `into`, so a writer let past this offset cannot change what
  // was read.
  if (reached_) reached_(storedAt_);
  return got;
}

std::size_t ZipEntrySource::Read(std::span<std::uint8_t> into) {
  if (ended_ || into.empty()) return 0;
  std::size_t got = 0;
  if (!inflating_) {
    got = ReadStored(into);
    if (got == 0 && given_ < entry_.size) Unreadable("the archive ends inside it");
  } else {
    stream_.next_out = into.data();
    stream_.avail_out = static_cast<uInt>(into.size());
    // Goes round until some output appears or the stream ends, since a return of 0 would be taken
    // for the end.
    while (stream_.avail_out == into.size()) {
      if (stream_.avail_in == 0) {
        stream_.avail_in = static_cast<uInt>(ReadStored(input_));
        stream_.next_in = input_.data();
      }
      const uInt before = stream_.avail_in;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (result != Z_OK && !(result == Z_BUF_ERROR && before > 0)) Unreadable("its deflate stream is damaged");
      if (before == 0 && stream_.avail_in == 0 && stream_.avail_out == into.size())
        Unreadable("its deflate stream is cut short");
    }
    got = into.size() - stream_.avail_out;
  }
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, into.data(), got));
  given_ += got;
  if (given_ > entry_.size) Unreadable("it holds more bytes than its size");
  // A stored entry of 10 bytes read as 4, 4 and 2 is checked within the third call, before its
  // last 2 bytes are handed over.
  if (got == 0 || ended_ || (!inflating_ && given_ == entry_.size)) {
    const bool had = got > 0;
    Finish();
    if (had) return got;
    return 0;
  }
  return got;
}

}  // namespace kormel::archive
