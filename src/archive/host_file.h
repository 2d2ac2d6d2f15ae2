// The files the archiver reads and writes, over the platform's primitives:
// a handle that closes itself, whose every refusal raises a failure naming
// the file and the host's reason. The archiver exits non-zero on any of
// them, which kormel's archive step reports as 5, so that is their number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kormel::archive {

using Bytes = std::vector<std::uint8_t>;

/// Raises the archiver's failure: what was being done, to which file, why.
[[noreturn]] void Refuse(const std::string& doing, const std::string& path, const std::string& reason);
/// The same, with the host's words for `fault`.
[[noreturn]] void Refuse(const std::string& doing, const std::string& path, platform::HostFault fault);

class HostFile {
 public:
  HostFile() = default;
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  /// An existing regular file, opened without waiting and without following
  /// another account's link (platform::OpenExisting).
  static HostFile Open(const std::string& path, platform::Access access);
  /// Takes over a handle of the platform's file primitives.
  static HostFile Adopt(int handle, std::string path);
  /// The same, saying only whether it could: for a leftover a run may leave.
  static bool TryOpen(const std::string& path, platform::Access access, HostFile& file);
  /// A new file that no other account may open, at a name that must be free.
  static HostFile CreatePrivate(const std::string& path);

  bool isOpen() const { return handle_ >= 0; }
  int handle() const { return handle_; }
  const std::string& path() const { return path_; }
  platform::FileStatus Status() const;

  /// Reads exactly `into.size()` bytes at `offset`; a file that ends sooner fails.
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  /// Reads up to `into.size()` bytes at `offset`: how many the file had.
  std::size_t ReadSomeAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
  Bytes ReadRange(std::uint64_t offset, std::uint64_t length) const;
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void CutTo(std::uint64_t length);
  void Sync();
  /// Takes the lock a live run holds; false when another process holds it.
  bool TryLock();
  /// The same, waiting up to `seconds` for another process to let it go
  /// (a killed run's process may take a moment to end).
  bool LockWithin(int seconds);
  /// Goes on with a handle of `access` on the same file, its locks held
  /// throughout (platform::ReopenHoldingLocks): read only while a reader run
  /// as a child looks at it, which on Windows no writer's handle may hold.
  void ReopenFor(platform::Access access);
  /// Gives the file `like`'s owner, group and mode (a new file's mode when
  /// `like` does not exist), or fails naming `shownAs`, the file the sysop knows.
  void GiveOwnerAndMode(const platform::FileStatus& like, const std::string& shownAs);
  void Close();

 private:
  HostFile(int handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  int handle_ = -1;
  std::string path_;
};

/// Flushes a directory, so that the names changed in it last.
void SyncDirectory(const std::string& path);
void RemoveName(const std::string& path);
/// The directory part of a path ("." for a bare name) and its last part.
std::string DirectoryOf(const std::string& path);
std::string BareName(const std::string& path);
/// `directory` and `name` joined by the host's separator.
std::string Beside(const std::string& directory, const std::string& name);

}  // namespace kormel::archive
