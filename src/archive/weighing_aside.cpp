/*
 * Runs one callback on a thread of its own while a writer keeps behind it: Reached raises the read
 * mark, WaitPast blocks on it, and Settle joins and throws on what the callback threw.
 */
#include "archive/weighing_aside.h"

#include <algorithm>

namespace kormel::archive {

WeighingAside::WeighingAside(std::function<void()> weigh, std::uint64_t storedEnd)
    : weigh_(std::move(weigh)), storedEnd_(storedEnd) {}

WeighingAside::~WeighingAside() { Join(); }

void WeighingAside::Start() {
  thread_ = std::thread([this] {
    std::exception_ptr failure;
    try {
      weigh_();
    } catch (...) {
      failure = std::current_exception();  // thrown on by Settle, in the writing thread
    }
    {
      std::lock_guard lock(mutex_);
      failure_ = failure;
      // Set after a failure too, or a writer in WaitPast could wait forever.
      ended_ = true;
    }
    moved_.notify_all();
  });
}

void WeighingAside::Reached(std::uint64_t end) {
  {
    std::lock_guard lock(mutex_);
    read_ = std::max(read_, end);
  }
  moved_.notify_all();
}

void WeighingAside::WaitPast(std::uint64_t end) {
  // With storedEnd_ at 500, a wait for 800 ends once read_ is 500.
  const std::uint64_t needed = std::min(end, storedEnd_);
  std::unique_lock lock(mutex_);
  moved_.wait(lock, [&] { return ended_ || read_ >= needed; });
}

void WeighingAside::Join() {
  if (thread_.joinable()) thread_.join();
}

void WeighingAside::Settle() {
  Join();
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace kormel::archive
