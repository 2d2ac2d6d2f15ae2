// The files and directories kormel-zip works on. This is the only part of the
// program that makes system calls; every refusal becomes a Failure naming the
// path and the host's reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kzip {

struct FileFacts {
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  std::int64_t modified_ns = 0;
  std::uint32_t mode = 0;     // the whole st_mode, type bits included
  bool regular = false;
};

class File {
public:
  File() = default;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  static File open_read(const std::string& path);

  const std::string& path() const { return path_; }
  FileFacts facts() const;
  // Reads exactly into.size() bytes at offset; a file that ends sooner fails.
  void read_at(std::uint64_t offset, std::span<std::uint8_t> into) const;
  std::vector<std::uint8_t> read_range(std::uint64_t offset, std::uint64_t length) const;
  void write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  void truncate(std::uint64_t length);
  void sync();
  void set_mode(std::uint32_t permissions);

private:
  int fd_ = -1;
  std::string path_;
};

// A directory held open, so that every name in it is reached through the same
// directory even if its path is renamed meanwhile.
class Directory {
public:
  Directory(Directory&& other) noexcept;
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  ~Directory();

  static Directory open(const std::string& path);

  // Waits for and takes the exclusive lock on the directory that every run of
  // kormel-zip on it holds, so that no run rolls back another's journal.
  void lock();
  std::vector<std::string> names() const;
  bool holds(const std::string& name) const;
  std::string path_of(const std::string& name) const;
  File open_read(const std::string& name) const;
  File open_update(const std::string& name) const;
  // Creates a file that must not exist yet.
  File create(const std::string& name, std::uint32_t permissions) const;
  void remove(const std::string& name) const;
  void rename(const std::string& from, const std::string& to) const;
  void sync() const;

private:
  Directory(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::string path_;
};

// The path with every symbolic link resolved; the path itself when it does not exist.
std::string resolved_path(const std::string& path);

// The local time of day and date of a moment, for the DOS time stamps.
struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime local_time(std::int64_t seconds);

// A process id and counter that no other run of the program uses at the same time.
std::string unique_suffix();

// Runs a program with these arguments (the first is its path), the standard
// streams shared, and waits for it: its exit status, or 128 and the signal
// that ended it. Throws a Failure when it cannot be started.
int run_program(const std::vector<std::string>& arguments);

// Ends the process at once, as a kill would: the test hook of kill points.
[[noreturn]] void die_now();

}  // namespace kzip
