// The stored entry weighed on a thread of its own while the new entry is
// written in place on the guess that it replaces the old one, as a kept log
// read again does on the day's rerun: the decoding of the old entry then
// overlaps the compressing of the new one. The writer overwrites the stored
// entry's bytes only once the weighing has read them, and nothing stands
// before the weighing has ended and said the guess was right.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kormel::archive {

class WeighingAside {
 public:
  /// For `weigh`, which reads the stored entry's bytes up to `storedEnd`.
  WeighingAside(std::function<void()> weigh, std::uint64_t storedEnd);
  ~WeighingAside();
  WeighingAside(const WeighingAside&) = delete;
  WeighingAside& operator=(const WeighingAside&) = delete;

  /// Starts the weighing on its thread.
  void Start();
  /// Tells, from the weighing, how far it has read the stored bytes.
  void Reached(std::uint64_t end);
  /// Waits until the weighing has read the stored bytes up to `end`, or ended.
  void WaitPast(std::uint64_t end);
  /// Waits for the weighing to end; fails as it failed.
  void Settle();
  /// Waits for the weighing to end, however it ends: before the archive is
  /// put back after a failure elsewhere.
  void Join();

 private:
  std::function<void()> weigh_;
  std::uint64_t storedEnd_;
  std::mutex mutex_;
  std::condition_variable moved_;
  std::uint64_t read_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace kormel::archive
