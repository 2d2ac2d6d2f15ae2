#include "files/day_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/failure.h"
#include "base/text.h"
#include "files/file_names.h"
#include "files/open_faults.h"
#include "platform/host_shape.h"

namespace kormel::files {
namespace {

using platform::HostFault;
using base::RaiseError;

}  // namespace

// How the new content is weighed against the old with one read of the old
// file. The new bytes go into the temporary file as they come, as if they
// were to replace the old content, and are compared with it on the way; as
// long as they agree, what the file holds is the old content's start as
// well. Where they part (or where the new content ends first):
// - when no more than the old content's final CR LF is left, the new
//   content replaces the old, and what is written stands;
// - otherwise the file is turned into old content, line end, new content:
//   the rest of the old content is copied on (that part of the old file is
//   read only then), a CR LF is added when it does not end with one, and the
//   new bytes written so far, which are the old content's start, are read
//   back from the temporary file and written after it.
// The common cases cost little: a kept log read again agrees to the end of
// the old content, and a new log after a deleted one parts within its first
// line.

std::unique_ptr<DayFile> DayFile::Open(const std::string& path,
                                       const platform::FileStatus& existing,
                                       const SameDayTest& sameDay, std::size_t blockSize) {
  std::string target = path;
  if (existing.exists) {
    // A day file that is a link of the node's own stays one: the file it
    // leads to is replaced. Another account's link is never followed.
    HostFault fault = platform::FollowOwnLinks(path, target);
    if (fault == HostFault::none) fault = platform::CheckWritable(target);
    if (fault != HostFault::none) {
      RaiseError(OpenRefusal(fault, OpenMode::output), Refused(OpenDoing(OpenMode::output), path, fault));
    }
  }
  // What killed runs left; a live run's files stay.
  platform::RemoveDeadTemporaries(target);
  // The failure names the day file, the name the sysop knows: the
  // temporary name is the run's own business.
  platform::TemporaryFile temp;
  HostFault fault = platform::CreateTemporaryBeside(target, temp);
  if (fault != HostFault::none) {
    RaiseError(CreateRefusal(fault, OpenMode::output), Refused("cannot create", path, fault));
  }
  std::unique_ptr<DayFile> file(new DayFile(target, temp, existing, blockSize));
  if (!existing.exists) return file;

  // A file that cannot go on belonging to whom it belongs stays as it is.
  fault = platform::GiveOwnerOf(file->temp_, existing);
  if (fault != HostFault::none) {
    RaiseError(OpenRefusal(HostFault::accessDenied, OpenMode::output),
               Refused(OpenDoing(OpenMode::output), path, fault));
  }
  platform::FileStatus created;
  fault = platform::StatHandle(file->temp_, created);
  if (fault != HostFault::none) {
    RaiseError(CreateRefusal(fault, OpenMode::output), Refused("cannot create", path, fault));
  }
  if (existing.size == 0 || !sameDay(existing.modifiedNs, created.modifiedNs)) return file;

  fault = platform::OpenExisting(target, platform::Access::read, file->old_);
  if (fault != HostFault::none) {
    file->old_ = -1;
    RaiseError(OpenRefusal(fault, OpenMode::output), Refused("cannot read", target, fault));
  }
  file->block_.reset(new (std::nothrow) char[file->blockSize_]);
  if (!file->block_) {
    RaiseError(base::error::kOutOfMemory, {"cannot read", target, "No memory for its buffer"});
  }
  file->state_ = State::comparing;
  return file;
}

DayFile::DayFile(std::string target, platform::TemporaryFile temp,
                 const platform::FileStatus& existing, std::size_t blockSize)
    : target_(std::move(target)),
      tempPath_(std::move(temp.path)),
      existing_(existing),
      temp_(temp.handle),
      // Room for the few bytes kept from one block to the next.
      blockSize_(std::max<std::size_t>(blockSize, 4)) {}

DayFile::~DayFile() {
  if (state_ != State::done) GiveUp();
}

HostFault DayFile::Place(const char* bytes, std::size_t count) {
  if (count == 0) return HostFault::none;
  std::size_t stored = 0;
  const HostFault fault = platform::WriteAll(temp_, bytes, count, stored);
  if (fault != HostFault::none) return fault;
  placed_ += count;
  lastTwo_[0] = count >= 2 ? bytes[count - 2] : lastTwo_[1];
  lastTwo_[1] = bytes[count - 1];
  return HostFault::none;
}

bool DayFile::Share(int from, std::uint64_t offset, std::uint64_t count, std::uint64_t& shared) {
  shared = 0;
  if (state_ != State::straight || offset != placed_) return false;
  std::uint64_t got = 0;
  if (platform::ShareBlocks(from, temp_, placed_, count, got) != HostFault::none) return false;
  // Sharing leaves the file position where it was. When it cannot be moved
  // on, the bytes are written from placed_ on, over the shared ones.
  if (got > 0 && platform::SeekTo(temp_, placed_ + got) != HostFault::none) return false;
  // lastTwo_ stays behind, which does no harm: only the weighing against
  // old content reads it, and that is over for good in the straight state.
  placed_ += got;
  shared = got;
  return true;
}

// Reads on in the old file; the block keeps the old content from `keepFrom`.
HostFault DayFile::ReadOld(std::uint64_t keepFrom) {
  const std::size_t keep = static_cast<std::size_t>(OldEnd() - keepFrom);
  std::memmove(block_.get(), block_.get() + (keepFrom - oldAt_), keep);
  oldAt_ = keepFrom;
  oldFill_ = keep;
  std::size_t got = 0;
  const HostFault fault = platform::ReadBlock(old_, block_.get() + keep, blockSize_ - keep, got);
  if (fault != HostFault::none) return fault;
  char* start = block_.get() + keep;
  if (got == 0) {
    oldEnded_ = true;
  } else if (const void* mark = std::memchr(start, kEndOfFileMark, got)) {
    got = static_cast<std::size_t>(static_cast<const char*>(mark) - start);
    oldEnded_ = true;
  }
  oldFill_ += got;
  return HostFault::none;
}

HostFault DayFile::Write(const char* bytes, std::size_t count) {
  while (count > 0 && state_ == State::comparing) {
    if (placed_ == OldEnd()) {
      if (oldEnded_) {
        // The new content holds the whole old content.
        CloseOld();
        block_.reset();
        state_ = State::straight;
        break;
      }
      const HostFault fault = ReadOld(placed_);
      if (fault != HostFault::none) return fault;
      continue;
    }
    const char* old = block_.get() + (placed_ - oldAt_);
    const std::size_t countHere = std::min<std::uint64_t>(count, OldEnd() - placed_);
    std::size_t same = countHere;
    if (std::memcmp(bytes, old, countHere) != 0) {
      same = static_cast<std::size_t>(std::mismatch(bytes, bytes + countHere, old).first - bytes);
    }
    HostFault fault = Place(bytes, same);
    if (fault != HostFault::none) return fault;
    bytes += same;
    count -= same;
    if (same < countHere) {
      fault = Part();
      if (fault != HostFault::none) return fault;
    }
  }
  if (state_ == State::done) return HostFault::other;
  return Place(bytes, count);
}

// The new content parts from the old one here: it differs, or it has ended.
HostFault DayFile::Part() {
  // Enough of the old content to tell whether more than its last line end is left.
  while (!oldEnded_ && OldEnd() - placed_ < 3) {
    const HostFault fault = ReadOld(placed_);
    if (fault != HostFault::none) return fault;
  }
  const std::string_view rest(block_.get() + (placed_ - oldAt_),
                              static_cast<std::size_t>(OldEnd() - placed_));
  if (ReplacesWhereParting(rest, oldEnded_, placed_ > 0 && lastTwo_[1] == '\r')) {
    CloseOld();
    block_.reset();
    state_ = State::straight;
    return HostFault::none;
  }
  return FollowOld();
}

// Turns what the temporary file holds, the new content's first bytes, into
// the whole old content, a line end and those bytes again.
HostFault DayFile::FollowOld() {
  // The old content's lines may be nowhere else now: the new file must be on
  // the disk before it takes their place.
  flush_ = true;
  const std::uint64_t shared = placed_;
  HostFault fault = Place(block_.get() + (placed_ - oldAt_), static_cast<std::size_t>(OldEnd() - placed_));
  while (fault == HostFault::none && !oldEnded_) {
    fault = ReadOld(OldEnd());
    if (fault == HostFault::none) fault = Place(block_.get(), oldFill_);
  }
  if (fault != HostFault::none) return fault;
  CloseOld();
  const std::size_t endSize = static_cast<std::size_t>(std::min<std::uint64_t>(placed_, 2));
  const std::string_view lineEnd = LineEndAfter(std::string_view(lastTwo_ + 2 - endSize, endSize));
  fault = Place(lineEnd.data(), lineEnd.size());
  if (fault != HostFault::none) return fault;
  for (std::uint64_t at = 0; at < shared;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(blockSize_, shared - at));
    std::size_t got = 0;
    fault = platform::ReadAt(temp_, at, block_.get(), want, got);
    if (fault == HostFault::none && got != want) fault = HostFault::other;
    if (fault == HostFault::none) fault = Place(block_.get(), got);
    if (fault != HostFault::none) return fault;
    at += got;
  }
  block_.reset();
  state_ = State::straight;
  return HostFault::none;
}

// The old file is done with; its block may still serve the copying.
void DayFile::CloseOld() {
  // It was only read: a refused close loses nothing.
  if (old_ >= 0) platform::Disregard(platform::CloseHandle(old_));
  old_ = -1;
}

HostFault DayFile::Keep() {
  HostFault fault = state_ == State::comparing ? Part() : HostFault::none;
  // A file that replaces the old content holds only lines that the mailer
  // log still holds, and is flushed before the log is deleted.
  if (fault == HostFault::none && flush_) fault = platform::SyncHandle(temp_);
  // Readable by others only now that it is complete, as the old file was.
  if (fault == HostFault::none) fault = platform::GiveAccessOf(temp_, existing_);
  // Renamed while still open, so that its lock tells every other run that
  // it is alive up to the moment it is the day file.
  if (fault == HostFault::none) fault = platform::RenameOver(tempPath_, target_);
  if (fault == HostFault::none) {
    fault = platform::CloseHandle(temp_);
    temp_ = -1;
    // The day file is in place; a close refused now takes none of it back.
    if (fault != HostFault::none) {
      state_ = State::done;
      GiveUp();
      return fault;
    }
  }
  if (fault != HostFault::none) {
    GiveUp();
    return fault;
  }
  state_ = State::done;
  return HostFault::none;
}

void DayFile::GiveUp() {
  CloseOld();
  block_.reset();
  // Given up after a failure, which is the one reported; a temporary file
  // left behind is removed by the next run's open.
  if (temp_ >= 0) platform::Disregard(platform::CloseHandle(temp_));
  temp_ = -1;
  if (state_ != State::done) platform::Disregard(platform::RemoveFile(tempPath_));
  state_ = State::done;
}

}  // namespace kormel::files
