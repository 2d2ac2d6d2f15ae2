/*
 * The calling thread cuts the input into jobs and posts them to a shared board, where worker
 * threads take them, compress and verify them, and leave each result under its chunk's index. The
 * caller awaits the results by index, so the sink gets them in input order however the workers
 * finish. A failure on either side is kept on the board, which drops the waiting jobs and wakes
 * everyone. The caller joins the threads before it rethrows.
 */
#include "archive/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace kormel::archive {
namespace {

constexpr std::size_t kWindow = 32768;  // the farthest back deflate refers

[[noreturn]] void Broken(const std::string& why) { Refuse("cannot compress", "the new entry", why); }

struct Job {
  std::size_t index = 0;
  Bytes dictionary;
  Bytes input;
  bool last = false;
};

struct Result {
  Bytes output;
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
  bool text = false;
};

// One deflate and one inflate stream per worker, reset for every chunk, and
// a scratch buffer for the output of the longest chunk it may get.
class Worker {
 public:
  explicit Worker(const DeflatePlan& plan) {
    // Negative window bits ask zlib for raw deflate, without header or trailer; 15 bits are the
    // 32768 bytes of kWindow.
    if (deflateInit2(&deflate_, plan.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      Broken("no memory for deflate");
    if (inflateInit2(&inflate_, -15) != Z_OK) {
      // The destructor does not run for a constructor that throws, so the first stream is released
      // by hand.
      deflateEnd(&deflate_);
      Broken("no memory for inflate");
    }
    // deflateBound reckons with a stream finished in one pass; the 64 bytes more leave room for
    // the empty block a sync flush adds.
    scratch_.resize(deflateBound(&deflate_, plan.chunkSize) + 64);
  }
  ~Worker() {
    deflateEnd(&deflate_);
    inflateEnd(&inflate_);
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  Result Compress(const Job& job) {
    // The reset forgets the chunk before and sets total_out back to 0, but keeps the level and the
    // window. The dictionary has to follow it and come before the first deflate call.
    deflateReset(&deflate_);
    if (!job.dictionary.empty() &&
        deflateSetDictionary(&deflate_, job.dictionary.data(), static_cast<uInt>(job.dictionary.size())) != Z_OK)
      Broken("cannot set the deflate dictionary");
    deflate_.next_in = const_cast<Bytef*>(job.input.data());
    deflate_.avail_in = static_cast<uInt>(job.input.size());
    deflate_.next_out = scratch_.data();
    deflate_.avail_out = static_cast<uInt>(scratch_.size());
    const int flush = job.last ? Z_FINISH : Z_SYNC_FLUSH;
    const int result = deflate(&deflate_, flush);
    // A sync flush is complete only when output room is left over: with avail_out at 0, zlib may
    // still hold bytes back.
    if (job.last ? result != Z_STREAM_END : (result != Z_OK || deflate_.avail_in != 0 || deflate_.avail_out == 0))
      Broken("deflate did not take the whole chunk");
    Result out;
    out.output.assign(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(deflate_.total_out));
    out.text = deflate_.data_type == Z_TEXT;
    out.size = job.input.size();
    out.crc = static_cast<std::uint32_t>(crc32_z(0, job.input.data(), job.input.size()));
    Verify(job, out.output);
    return out;
  }

 private:
  // Inflates the chunk as it will be stored and compares it with the input:
  // what a reader of the archive will get, byte for byte.
  void Verify(const Job& job, const Bytes& output) {
    // Must be given the same dictionary as the deflate side, since the chunk may refer back into
    // it.
    inflateReset(&inflate_);
    if (!job.dictionary.empty() &&
        inflateSetDictionary(&inflate_, job.dictionary.data(), static_cast<uInt>(job.dictionary.size())) != Z_OK)
      Broken("cannot set the inflate dictionary");
    inflate_.next_in = const_cast<Bytef*>(output.data());
    inflate_.avail_in = static_cast<uInt>(output.size());
    std::size_t compared = 0;
    std::uint8_t piece[16384];
    for (;;) {
      inflate_.next_out = piece;
      inflate_.avail_out = sizeof piece;
      const int result = inflate(&inflate_, Z_NO_FLUSH);
      const std::size_t got = sizeof piece - inflate_.avail_out;
      // The length is tested first, so memcmp never reads past the input; compared never exceeds
      // the input's size, so the subtraction cannot wrap.
      if (got > job.input.size() - compared || (got > 0 && std::memcmp(piece, job.input.data() + compared, got) != 0))
        Broken("a chunk does not inflate back to its input");
      compared += got;
      if (result == Z_STREAM_END) {
        if (!job.last || inflate_.avail_in != 0) Broken("a chunk ends the stream too soon");
        break;
      }
      // Z_BUF_ERROR only says that a call could do nothing. It may come when the output just
      // filled the piece, as with a chunk of 16384 bytes, and the next round finds nothing left.
      if (result != Z_OK && result != Z_BUF_ERROR) Broken("a chunk does not inflate");
      if (inflate_.avail_in == 0 && inflate_.avail_out != 0) {
        if (job.last) Broken("the last chunk does not end the stream");
        break;
      }
    }
    if (compared != job.input.size()) Broken("a chunk inflates to fewer bytes than its input");
  }

  z_stream deflate_{};
  z_stream inflate_{};
  Bytes scratch_;
};

// The jobs waiting, the results not yet written, and the first failure.
class Board {
 public:
  void Post(Job job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    // Workers and the caller wait on the same condition variable, so waking just one could wake
    // the wrong side.
    changed_.notify_all();
  }
  // Gives false only once the board is stopped and empty: after Stop the jobs still queued are
  // handed out, while Fail has cleared them.
  bool Take(Job& job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || !jobs_.empty(); });
    if (jobs_.empty()) return false;
    job = std::move(jobs_.front());
    jobs_.pop_front();
    return true;
  }
  void Done(std::size_t index, Result result) {
    {
      std::lock_guard lock(mutex_);
      results_.emplace(index, std::move(result));
    }
    changed_.notify_all();
  }
  void Fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      // The first failure wins. An error that Await rethrew in the caller comes back here and
      // changes nothing.
      if (!error_) error_ = error;
      stopped_ = true;
      jobs_.clear();
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // Waits for one chunk's result and takes it off the board. A failure goes before a result that
  // is ready, so nothing more is written after it.
  Result Await(std::size_t index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return error_ || results_.count(index) != 0; });
    if (error_) std::rethrow_exception(error_);
    Result result = std::move(results_.at(index));
    results_.erase(index);
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::map<std::size_t, Result> results_;
  std::exception_ptr error_;
  bool stopped_ = false;
};

// Fills `chunk` from the source as far as it goes.
std::size_t Fill(ByteSource& input, Bytes& chunk) {
  // A read may give fewer bytes than asked for, so only a read of 0 counts as the end.
  std::size_t filled = 0;
  while (filled < chunk.size()) {
    const std::size_t got = input.Read(std::span(chunk).subspan(filled));
    if (got == 0) break;
    filled += got;
  }
  return filled;
}

}  // namespace

DeflatePlan PlanFor(unsigned processors) {
  DeflatePlan plan;
  plan.threads = std::max(1u, processors);
  // One chunk size whatever the processors: the same content then gives
  // the same stream, so that a day's entry stored again with more lines,
  // under another processor mask too, begins with the bytes it had, which
  // the archive then need not write again.
  plan.chunkSize = 256 * 1024;
  // Two chunks beyond the workers' own, so that jobs can wait while the caller writes. With 15
  // processors that is 17 chunks, 4.25 MiB of input.
  plan.inFlight = plan.threads + 2;
  return plan;
}

Deflated DeflateInParallel(ByteSource& input, std::uint64_t size, const std::string& what, const Sink& sink,
                           const DeflatePlan& plan) {
  // Rounds up: 65537 bytes in chunks of 65536 make two, the second of one byte. An empty input
  // still needs one job, to write the final block.
  const std::size_t count = size == 0 ? 1 : static_cast<std::size_t>((size + plan.chunkSize - 1) / plan.chunkSize);
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(plan.threads, count));
  Board board;
  std::vector<std::thread> workers;
  auto work = [&] {
    // An exception leaving a thread's function would end the process, so even a Worker that cannot
    // be built is reported through the board.
    try {
      Worker worker(plan);
      Job job;
      while (board.Take(job)) board.Done(job.index, worker.Compress(job));
    } catch (...) {
      board.Fail(std::current_exception());
    }
  };
  Deflated deflated;
  std::exception_ptr failure;
  try {
    for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
    Bytes dictionary;
    std::size_t posted = 0, written = 0;
    auto writeNext = [&] {
      Result result = board.Await(written);
      if (written == 0) deflated.text = result.text;
      // Gives the CRC of both parts laid end to end from their two CRCs and the second part's
      // length, without reading the data again.
      deflated.crc = static_cast<std::uint32_t>(crc32_combine(deflated.crc, result.crc, static_cast<z_off_t>(result.size)));
      deflated.size += result.size;
      sink(result.output);
      deflated.storedSize += result.output.size();
      ++written;
    };
    for (; posted < count; ++posted) {
      while (posted - written >= plan.inFlight) writeNext();
      Job job;
      job.index = posted;
      job.last = posted + 1 == count;
      const std::uint64_t offset = std::uint64_t{posted} * plan.chunkSize;
      job.input.resize(static_cast<std::size_t>(std::min<std::uint64_t>(plan.chunkSize, size - offset)));
      if (Fill(input, job.input) != job.input.size()) Refuse("cannot store", what, "it grew shorter while it was read");
      job.dictionary = dictionary;
      const std::size_t keep = std::min(kWindow, job.input.size());
      // A chunk of at least 32768 bytes supplies the whole next dictionary. Shorter ones add up:
      // chunks of 1000 bytes give 1000, 2000 and so on to 32000, then 33000 cut to its last 32768.
      if (keep == kWindow || dictionary.empty()) {
        dictionary.assign(job.input.end() - static_cast<std::ptrdiff_t>(keep), job.input.end());
      } else {
        dictionary.insert(dictionary.end(), job.input.begin(), job.input.end());
        if (dictionary.size() > kWindow) dictionary.erase(dictionary.begin(), dictionary.end() - kWindow);
      }
      board.Post(std::move(job));
    }
    // One byte past the promised size shows an input that grew. The sink may already hold earlier
    // chunks by then, so a caller must discard them on failure.
    std::uint8_t probe[1];
    if (input.Read(probe) != 0) Refuse("cannot store", what, "it grew while it was read");
    while (written < count) writeNext();
  } catch (...) {
    failure = std::current_exception();
    board.Fail(failure);
  }
  board.Stop();
  // The threads use board, plan and work by reference, so all must have ended before this function
  // is left, by return or by exception.
  for (std::thread& worker : workers) worker.join();
  if (failure) std::rethrow_exception(failure);
  return deflated;
}

}  // namespace kormel::archive
