/*
 * Cuts the data into chunks, packs each as a job and passes the joined bytes to the sink. Write
 * fills one buffer and Submit turns it into a job, run on its own thread or, with one thread, at
 * once. CollectOldest takes jobs from the front of the queue, so the output keeps the data's order
 * whichever worker ends first. Finish must follow the last Write: it submits the partly filled
 * chunk, drains the queue and ends the joined bits.
 */
#include "archive/lzh_encoder.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "archive/lzh_chunk_encoder.h"
#include "archive/lzh_decoder.h"
#include "archive/lzh_failure.h"

namespace kormel::archive {
namespace {

constexpr int kWindowBits = 13;

// Why the bits do not unpack to the chunk; null when they do.
const char* CheckChunk(const LzhBits& bits, std::span<const std::uint8_t> chunk) {
  std::size_t given = 0;
  LzhDecoder decoder(kWindowBits, chunk.size(), [&](std::span<std::uint8_t> into) {
    // Comes to 0 once all bits are given, which tells the decoder the source has ended.
    std::size_t n = std::min(into.size(), bits.bytes.size() - given);
    std::memcpy(into.data(), bits.bytes.data() + given, n);
    given += n;
    return n;
  });
  std::vector<std::uint8_t> back(16384);
  std::size_t at = 0;
  while (at < chunk.size()) {
    std::size_t n = decoder.Read(back);
    if (n == 0) break;
    // The size test comes first, so the comparison never reads past the chunk's end.
    if (n > chunk.size() - at || std::memcmp(back.data(), chunk.data() + at, n) != 0) {
      return "the packed data does not unpack to the data";
    }
    at += n;
  }
  if (decoder.fault()) return decoder.fault();
  if (at != chunk.size() || !decoder.finished()) return "the packed data does not unpack to the data";
  return nullptr;
}

}  // namespace

LzhMethod LzhMethodFor(std::uint64_t original_size, std::uint64_t packed_size) {
  // Equal sizes give -lh0-, so an empty member is stored too.
  return packed_size < original_size ? LzhMethod::lh5 : LzhMethod::lh0;
}

struct LzhEncoder::Job {
  std::vector<std::uint8_t> chunk;
  LzhBits bits;
  const char* fault = nullptr;
  std::exception_ptr error;
  std::thread worker;

  void Run() {
    try {
      bits = EncodeLh5Chunk(chunk);
      fault = CheckChunk(bits, chunk);
    } catch (...) {
      // An exception leaving a thread's function would end the process; CollectOldest rethrows it
      // on the caller's thread.
      error = std::current_exception();
    }
    // The bits are all that is kept until the job's turn comes.
    std::vector<std::uint8_t>().swap(chunk);
  }
};

LzhEncoder::LzhEncoder(unsigned threads, LzhPackedSink sink, std::size_t chunk_bytes)
    : threads_(std::max(1u, threads)), sink_(std::move(sink)), chunk_bytes_(std::max<std::size_t>(1, chunk_bytes)) {}

LzhEncoder::~LzhEncoder() {
  for (auto& job : jobs_) {
    // Destroying a joinable std::thread terminates the process, and the worker still uses its Job.
    if (job->worker.joinable()) job->worker.join();
  }
}

void LzhEncoder::Write(std::span<const std::uint8_t> bytes) {
  crc_.Update(bytes);
  original_size_ += bytes.size();
  while (!bytes.empty()) {
    // At least 1, since a full buffer is submitted at once: the loop always moves on.
    std::size_t n = std::min(bytes.size(), chunk_bytes_ - filling_.size());
    // The chunk grows as data comes, to its size at most: a small member
    // keeps a small buffer.
    if (filling_.size() + n > filling_.capacity()) {
      // Doubles up to the chunk size: with 262144-byte chunks, a full capacity of 200000 grows to
      // 262144, not 400000.
      filling_.reserve(std::min(chunk_bytes_, std::max(2 * filling_.capacity(), filling_.size() + n)));
    }
    filling_.insert(filling_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (filling_.size() == chunk_bytes_) Submit();
  }
}

void LzhEncoder::Finish() {
  if (!filling_.empty()) Submit();
  while (!jobs_.empty()) CollectOldest();
  joiner_.Finish(out_);
  if (!out_.empty()) {
    packed_size_ += out_.size();
    sink_(out_);
    out_.clear();
  }
}

void LzhEncoder::Submit() {
  auto job = std::make_unique<Job>();
  job->chunk = std::move(filling_);
  // A moved-from vector's content is unspecified; the next chunk must start empty.
  filling_ = {};
  if (threads_ == 1) {
    job->Run();
    jobs_.push_back(std::move(job));
    CollectOldest();
    return;
  }
  while (jobs_.size() >= threads_) CollectOldest();
  // The queue holds pointers, so this reference stays good while the deque changes.
  Job& mine = *job;
  jobs_.push_back(std::move(job));
  try {
    mine.worker = std::thread([&mine] { mine.Run(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): the chunk packs on this one,
    // only later.
    mine.Run();
  }
}

void LzhEncoder::CollectOldest() {
  // Off the queue before anything can throw, so a failed job is not collected twice.
  std::unique_ptr<Job> job = std::move(jobs_.front());
  jobs_.pop_front();
  if (job->worker.joinable()) job->worker.join();
  if (job->error) std::rethrow_exception(job->error);
  if (job->fault) RaiseLzhFailure(std::string("packing failed its check: ") + job->fault);
  Emit(job->bits);
}

void LzhEncoder::Emit(const LzhBits& bits) {
  joiner_.Append(bits, out_);
  if (out_.empty()) return;
  packed_size_ += out_.size();
  sink_(out_);
  out_.clear();
}

}  // namespace kormel::archive
