// Linux: a write lease, which the kernel grants only while no other process
// has the file open, for writing or for reading.
//
// With the lease held the file goes to a name of this run's own in the same
// directory, and the lease is read again: an open that began before the
// rename is waiting for the lease to break, and the file goes back to its
// name; an open that begins after it finds no file at the old name, and a
// mail program creates its log anew. Nothing slow runs while the lease is
// held, since a mail program's open waits for it.
#include "platform/unheld_deletion.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kormel::platform {
namespace {

// The kernel sends the lease holder SIGIO when another process begins to
// open the file; its default action would end the run. Only the lease's own
// state is looked at, so the signal has nothing to do. A handler, not
// SIG_IGN, so that the commands the run starts later get the default back.
void NoteBreak(int) {}

void CatchLeaseBreaks() {
  struct sigaction action {};
  action.sa_handler = NoteBreak;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGIO, &action, nullptr);
}

// The part that a killed run's name and this run's share: a hidden name,
// which no pattern of the design matches, that says whose log it was.
std::string LeftoverPrefix(const std::string& leaf) { return "." + leaf + ".kormel-"; }

// A name no other run uses: 16 random hexadecimal digits.
std::string UniqueName(const std::string& leaf) {
  unsigned char bytes[8] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string name = LeftoverPrefix(leaf);
  for (unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    name += digits;
  }
  return name;
}

// A file under this log's hidden name that a run stopped between its rename
// and its unlink left: the log's lines, perhaps with more that a program
// wrote after. Only what this user, root or the log's owner made counts:
// another account's file planted there must not keep the log for ever.
bool FindLeftover(int directory, const std::string& leaf, std::uint32_t logOwner,
                  std::string& found) {
  // A directory that may be entered but not listed can hold no leftover
  // that the run would find: its deletion goes ahead as it would anyway.
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return false;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return false;
  }
  const std::string prefix = LeftoverPrefix(leaf);
  const uid_t self = geteuid();
  bool seen = false;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    struct stat st;
    if (fstatat(directory, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    if (st.st_uid != self && st.st_uid != 0 && st.st_uid != logOwner) continue;
    found = name;
    seen = true;
    break;
  }
  closedir(dir);
  return seen;
}

bool SameFile(const struct stat& st, const FileStatus& seen) {
  return S_ISREG(st.st_mode) && st.st_dev == seen.device && st.st_ino == seen.inode &&
         static_cast<std::uint64_t>(st.st_size) == seen.size &&
         static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec ==
             seen.modifiedNs;
}

// The lease-held part, with its descriptors; every way out of it gives the
// lease back and closes them.
class Deletion {
 public:
  Deletion(int directory, std::string leaf, std::string unique)
      : directory_(directory), leaf_(std::move(leaf)), unique_(std::move(unique)) {}
  ~Deletion() {
    if (file_ >= 0) {
      if (leased_) fcntl(file_, F_SETLEASE, F_UNLCK);
      close(file_);
    }
  }
  Deletion(const Deletion&) = delete;
  Deletion& operator=(const Deletion&) = delete;

  UnheldDeletionResult Run(const FileStatus& seen) {
    // Without blocking: a FIFO put at the name meanwhile, or another
    // process's lease, must not make the run wait.
    file_ = openat(directory_, leaf_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file_ < 0) {
      if (errno == ENOENT) return OutcomeOf(UnheldDeletion::gone);
      if (errno == ELOOP) return OutcomeOf(UnheldDeletion::changed);
      if (errno == EWOULDBLOCK) return OutcomeOf(UnheldDeletion::heldOpen);
      return Refused(errno);
    }
    if (fcntl(file_, F_SETLEASE, F_WRLCK) == 0) {
      leased_ = true;
    } else if (errno == EAGAIN) {
      return OutcomeOf(UnheldDeletion::heldOpen);
    } else if (errno != EINVAL && errno != EACCES) {
      return Refused(errno);
    }
    // Else no lease here (a network file system; another user's file and
    // no CAP_LEASE): what was seen alone decides.

    struct stat st;
    if (fstat(file_, &st) != 0) return Refused(errno);
    if (!SameFile(st, seen)) return OutcomeOf(UnheldDeletion::changed);

    if (renameat2(directory_, leaf_.c_str(), directory_, unique_.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == ENOENT) return OutcomeOf(UnheldDeletion::gone);
      return Refused(errno);
    }
    // Another file put at the name between the open and the rename has been
    // moved instead: it goes back.
    struct stat moved;
    if (fstatat(directory_, unique_.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        moved.st_dev != st.st_dev || moved.st_ino != st.st_ino) {
      return PutBack(UnheldDeletion::changed);
    }
    // A break is pending when an open began before the rename: the lease
    // reads as what it is being broken to.
    if (leased_ && fcntl(file_, F_GETLEASE) != F_WRLCK) return PutBack(UnheldDeletion::heldOpen);
    // Without a lease, a writer that had it open may have written since.
    if (fstat(file_, &st) != 0 || !SameFile(st, seen)) return PutBack(UnheldDeletion::changed);

    if (unlinkat(directory_, unique_.c_str(), 0) != 0) {
      const int err = errno;
      UnheldDeletionResult result = PutBack(UnheldDeletion::refused);
      result.fault = FaultOfHostCode(static_cast<unsigned long>(err));
      return result;
    }
    return OutcomeOf(UnheldDeletion::deleted);
  }

 private:
  static UnheldDeletionResult Refused(int err) {
    return OutcomeOf(UnheldDeletion::refused, FaultOfHostCode(static_cast<unsigned long>(err)));
  }

  // Back to its own name, never over a file created there meanwhile: then
  // the lines stay under this run's name, which the result names.
  UnheldDeletionResult PutBack(UnheldDeletion outcome) {
    UnheldDeletionResult result = OutcomeOf(outcome);
    if (renameat2(directory_, unique_.c_str(), directory_, leaf_.c_str(), RENAME_NOREPLACE) != 0) {
      result.where = unique_;
    }
    return result;
  }

  int directory_;
  std::string leaf_;
  std::string unique_;
  int file_ = -1;
  bool leased_ = false;
};

}  // namespace

UnheldDeletionResult DeleteUnheld(const std::string& path, const FileStatus& seen) {
  const std::size_t slash = path.rfind('/');
  const std::string directoryPath =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string directoryPrefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);

  // O_PATH: the directory need only be entered, as for a plain unlink.
  const int directory = open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) {
    return OutcomeOf(UnheldDeletion::refused, FaultOfHostCode(static_cast<unsigned long>(errno)));
  }
  UnheldDeletionResult result;
  std::string leftover;
  if (FindLeftover(directory, leaf, seen.owner, leftover)) {
    result = OutcomeOf(UnheldDeletion::leftover);
    result.where = directoryPrefix + leftover;
  } else {
    CatchLeaseBreaks();
    {
      // Everything the lease-held part needs is made before it.
      Deletion deletion(directory, leaf, UniqueName(leaf));
      result = deletion.Run(seen);
    }
    if (!result.where.empty()) result.where = directoryPrefix + result.where;
  }
  close(directory);
  return result;
}

}  // namespace kormel::platform
