// Writing a day file (FDLOG.<day number>, FDTRANS.<day number>) so that a
// second run on the same day neither loses the first run's lines nor
// doubles them.
//
// The rule itself, which old day file counts as the run's day's and how the
// new content is weighed against it, is files/day_rule.h's.
//
// The run's content goes into a temporary file beside the day file
// (platform::CreateTemporaryBeside), which takes the day file's place in one
// rename when the channel is closed; until then the old day file stays as it
// was, whatever befalls the run. When the
// old file was last changed on the run's day, its content (its bytes up to
// the first end-of-file mark) is weighed against the new:
// - new content that begins with the old one, a final CR LF of the old not
//   counted, is the kept mailer log read again: it replaces the old;
// - any other new content follows the old one, on a new line.
// A day file from another day is simply replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "files/day_rule.h"
#include "platform/file_system.h"
#include "platform/safe_files.h"

namespace kormel::files {

/// How much of the old content is read at a time.
inline constexpr std::size_t kOldContentBlock = 512 * 1024;

class DayFile {
 public:
  /// Makes ready to write the day file at the host path `path`, of which
  /// `existing` tells what a stat found. Raises what opening the day file
  /// for output would raise, and nothing is written then: a day file that
  /// may not be written, or that must be read and cannot be, and a
  /// directory that cannot take the temporary file.
  static std::unique_ptr<DayFile> Open(const std::string& path,
                                       const platform::FileStatus& existing,
                                       const SameDayTest& sameDay,
                                       std::size_t blockSize = kOldContentBlock);
  ~DayFile();
  DayFile(const DayFile&) = delete;
  DayFile& operator=(const DayFile&) = delete;

  /// The temporary file's handle, for the hints a channel gives the host.
  int handle() const { return temp_; }

  /// Writes the next bytes of the new content.
  platform::HostFault Write(const char* bytes, std::size_t count);

  /// Makes the next bytes of the new content, which has reached `offset`,
  /// those of the file `from` from that offset on, up to `count` bytes and
  /// as far as whole blocks go, by sharing that file's blocks
  /// (platform::ShareBlocks): for a new content that begins as that file
  /// does. `shared` tells how many bytes are shared; they count as written.
  /// False, and nothing changed, when the host refuses, when the new content
  /// has not reached `offset` exactly, or while it is weighed against old
  /// content of the same day, which needs its bytes.
  bool Share(int from, std::uint64_t offset, std::uint64_t count, std::uint64_t& shared);

  /// Completes the file and puts it in the day file's place. On a refusal
  /// the old day file stays as it was.
  platform::HostFault Keep();

  /// Removes the temporary file; the old day file stays as it was.
  void GiveUp();

 private:
  DayFile(std::string target, platform::TemporaryFile temp, const platform::FileStatus& existing,
          std::size_t blockSize);

  platform::HostFault Place(const char* bytes, std::size_t count);
  platform::HostFault ReadOld(std::uint64_t keepFrom);
  std::uint64_t OldEnd() const { return oldAt_ + oldFill_; }
  platform::HostFault Part();
  platform::HostFault FollowOld();
  void CloseOld();

  enum class State { straight, comparing, done };

  std::string target_;    // the day file, its links followed
  std::string tempPath_;
  platform::FileStatus existing_;  // what the temporary file takes over
  int temp_ = -1;
  int old_ = -1;          // the old day file, while its content is weighed
  State state_ = State::straight;
  bool flush_ = false;    // the file keeps old content, which it must not lose
  std::size_t blockSize_;
  std::unique_ptr<char[]> block_;  // old content [oldAt_, oldAt_ + oldFill_)
  std::uint64_t oldAt_ = 0;
  std::size_t oldFill_ = 0;
  bool oldEnded_ = false;  // the old content's end lies within the block
  std::uint64_t placed_ = 0;  // bytes in the temporary file
  char lastTwo_[2] = {0, 0};  // its last two bytes
};

}  // namespace kormel::files
