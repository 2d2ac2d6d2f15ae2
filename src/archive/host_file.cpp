/*
 * Wraps the platform's file calls so that a fault becomes a raised failure naming the file. A
 * HostFile owns one handle, -1 meaning none, and hands it on only by moving; Close runs from the
 * destructor and before another handle is taken in. The reads and writes take an explicit offset,
 * so callers share no file position. TryOpen and TryLock are the exceptions that answer false, the
 * first for any fault in opening, the second only for a lock held elsewhere. The functions at the
 * end split and join paths.
 */
#include "archive/host_file.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/failure.h"
#include "platform/host_shape.h"
#include "platform/random_access.h"
#include "platform/safe_files.h"

namespace kormel::archive {

using platform::HostFault;

void Refuse(const std::string& doing, const std::string& path, const std::string& reason) {
  base::RaiseError(base::error::kIllegalFunctionCall, {doing, path, reason});
}

void Refuse(const std::string& doing, const std::string& path, HostFault fault) {
  Refuse(doing, path, platform::ReasonOf(fault));
}

HostFile::HostFile(HostFile&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  // Without this both objects would close the same handle.
  other.handle_ = -1;
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  // Moving a file onto itself must do nothing: Close would otherwise drop the very handle about to
  // be taken over.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

HostFile::~HostFile() { Close(); }

void HostFile::Close() {
  // Nothing written is lost here: every file that matters is flushed first.
  if (handle_ >= 0) platform::Disregard(platform::CloseHandle(handle_));
  // Makes a second Close harmless, such as the destructor's after an explicit one. Closing the old
  // number again could hit another file that has since been given it.
  handle_ = -1;
}

HostFile HostFile::Open(const std::string& path, platform::Access access) {
  int handle = -1;
  if (const HostFault fault = platform::OpenExisting(path, access, handle); fault != HostFault::none)
    Refuse("cannot open", path, fault);
  return HostFile(handle, path);
}

HostFile HostFile::Adopt(int handle, std::string path) { return HostFile(handle, std::move(path)); }

// On failure `file` stays as it was and the reason is dropped. On success the move assignment
// first closes whatever `file` held.
bool HostFile::TryOpen(const std::string& path, platform::Access access, HostFile& file) {
  int handle = -1;
  if (platform::OpenExisting(path, access, handle) != HostFault::none) return false;
  file = HostFile(handle, path);
  return true;
}

HostFile HostFile::CreatePrivate(const std::string& path) {
  int handle = -1;
  if (const HostFault fault = platform::CreatePrivate(path, handle); fault != HostFault::none)
    Refuse("cannot create", path, fault);
  return HostFile(handle, path);
}

platform::FileStatus HostFile::Status() const {
  platform::FileStatus status;
  if (const HostFault fault = platform::StatHandle(handle_, status); fault != HostFault::none)
    Refuse("cannot look at", path_, fault);
  return status;
}

std::size_t HostFile::ReadSomeAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t done = 0;
  // The host may give less than was asked before the end, so only a read of 0 bytes ends the loop
  // early. With 10 bytes wanted and 6 left, reads of 4, 2 and 0 return 6. A fault raises even when
  // some bytes have already arrived.
  while (done < into.size()) {
    std::size_t got = 0;
    if (const HostFault fault = platform::ReadAt(handle_, offset + done, reinterpret_cast<char*>(into.data() + done),
                                                 into.size() - done, got);
        fault != HostFault::none)
      Refuse("cannot read", path_, fault);
    if (got == 0) break;
    done += got;
  }
  return done;
}

void HostFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
  // When this raises, the front of `into` may already be overwritten.
  if (ReadSomeAt(offset, into) != into.size()) Refuse("cannot read", path_, "the file ends too soon");
}

Bytes HostFile::ReadRange(std::uint64_t offset, std::uint64_t length) const {
  // The whole length is allocated before anything is read, so the caller must bound a length that
  // comes from a file.
  Bytes bytes(static_cast<std::size_t>(length));
  ReadAt(offset, bytes);
  return bytes;
}

void HostFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (const HostFault fault =
          platform::WriteAt(handle_, offset, reinterpret_cast<const char*>(bytes.data()), bytes.size());
      fault != HostFault::none)
    Refuse("cannot write", path_, fault);
}

void HostFile::CutTo(std::uint64_t length) {
  if (const HostFault fault = platform::CutTo(handle_, length); fault != HostFault::none)
    Refuse("cannot cut", path_, fault);
}

void HostFile::Sync() {
  if (const HostFault fault = platform::SyncHandle(handle_); fault != HostFault::none)
    Refuse("cannot flush", path_, fault);
}

bool HostFile::TryLock() {
  const HostFault fault = platform::TryLock(handle_);
  // Only this fault means that the lock is held elsewhere; others raise, so that a broken lock
  // call is not waited on as if it were a busy file.
  if (fault == HostFault::locked) return false;
  if (fault != HostFault::none) Refuse("cannot lock", path_, fault);
  return true;
}

bool HostFile::LockWithin(int seconds) {
  // The steady clock keeps the wait the same when the system's time is changed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // The lock is tried before the deadline is looked at, so a wait of 0 seconds still makes one
  // attempt. After that it tries about every 50 ms.
  while (!TryLock()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

void HostFile::ReopenFor(platform::Access access) {
  if (const HostFault fault = platform::ReopenHoldingLocks(handle_, access); fault != HostFault::none)
    Refuse("cannot open again", path_, fault);
}

void HostFile::GiveOwnerAndMode(const platform::FileStatus& like, const std::string& shownAs) {
  // The owner goes first, because on POSIX systems a change of owner can clear the set-user-ID and
  // set-group-ID bits of the mode. If the mode then fails, the new owner stays.
  if (const HostFault fault = platform::GiveOwnerOf(handle_, like); fault != HostFault::none)
    Refuse("cannot keep the owner and group of", shownAs, fault);
  if (const HostFault fault = platform::GiveAccessOf(handle_, like); fault != HostFault::none)
    Refuse("cannot keep the mode of", shownAs, fault);
}

void SyncDirectory(const std::string& path) {
  if (const HostFault fault = platform::SyncPath(path); fault != HostFault::none)
    Refuse("cannot flush the directory", path, fault);
}

void RemoveName(const std::string& path) {
  if (const HostFault fault = platform::RemoveFile(path); fault != HostFault::none)
    Refuse("cannot remove", path, fault);
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t leaf = platform::LeafStart(path);
  if (leaf == 0) return ".";
  // The separator stays on: "logs/MONTH.ARJ" gives "logs/", which Beside joins without adding a
  // second one.
  return path.substr(0, leaf);
}

std::string BareName(const std::string& path) { return path.substr(platform::LeafStart(path)); }

std::string Beside(const std::string& directory, const std::string& name) {
  // Turns the "." that DirectoryOf gives for a bare name back into a bare name, so a journal
  // beside "MONTH.ARJ" gets no "./" in front.
  if (directory.empty() || directory == ".") return name;
  // No last part after the final separator means the directory already ends in one; "logs" without
  // it gets the host's separator below.
  if (platform::LeafStart(directory) == directory.size()) return directory + name;
  return directory + platform::NameSeparator() + name;
}

}  // namespace kormel::archive
