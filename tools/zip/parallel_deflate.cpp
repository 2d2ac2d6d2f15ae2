#include "parallel_deflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "failure.hpp"

namespace kzip {

namespace {

constexpr std::uint32_t kWindow = 32768;  // the farthest back deflate refers

unsigned thread_count(unsigned asked, std::size_t jobs) {
  unsigned cores = asked != 0 ? asked : std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>(cores, std::max<std::size_t>(jobs, 1)));
}

std::uint32_t dictionary_length(std::uint64_t offset) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, kWindow));
}

// One deflate stream per thread, reset for every chunk it takes.
class Deflater {
public:
  explicit Deflater(int level) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw Failure("cannot start deflate: out of memory");
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() { deflateEnd(&stream_); }

  // Compresses data, with dictionary in front of it, into out; the last
  // chunk ends the stream, the others end on a byte boundary.
  void compress(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> data, bool last,
                std::vector<std::uint8_t>& out, bool& text) {
    deflateReset(&stream_);
    if (!dictionary.empty() &&
        deflateSetDictionary(&stream_, dictionary.data(), static_cast<uInt>(dictionary.size())) != Z_OK)
      throw Failure("cannot set the deflate dictionary");
    out.resize(deflateBound(&stream_, static_cast<uLong>(data.size())) + 16);
    stream_.next_in = const_cast<Bytef*>(data.data());
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = out.data();
    stream_.avail_out = static_cast<uInt>(out.size());
    int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      int result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw Failure("deflate failed");
      if (last ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out > 0) break;
      if (stream_.avail_out == 0) {
        std::size_t used = out.size();
        out.resize(used * 2);
        stream_.next_out = out.data() + used;
        stream_.avail_out = static_cast<uInt>(out.size() - used);
      }
    }
    out.resize(stream_.total_out);
    text = stream_.data_type == Z_TEXT;
  }

private:
  z_stream stream_{};
};

std::vector<DeflatedChunk> cut(std::uint64_t size, std::uint32_t chunk_size) {
  std::vector<DeflatedChunk> chunks;
  std::uint64_t offset = 0;
  do {
    DeflatedChunk chunk;
    chunk.offset = offset;
    chunk.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size, size - offset));
    offset += chunk.size;
    chunks.push_back(chunk);
  } while (offset < size);
  return chunks;
}

// Chunks are compressed in any order by the workers and handed to the sink in
// order by the calling thread; workers run at most a few chunks ahead of the
// sink, so memory stays bounded whatever the input's size.
class Pipeline {
public:
  Pipeline(std::size_t count, unsigned threads) : slots_(count), window_(2 * threads) {}

  // Waits for a chunk to compress; false when there is none left or the work stopped.
  bool take(std::size_t& index) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ >= slots_.size() || next_ < handed_ + window_; });
    if (stopped_ || next_ >= slots_.size()) return false;
    index = next_++;
    return true;
  }
  void done(std::size_t index, std::vector<std::uint8_t> out, std::uint32_t crc, bool text) {
    {
      std::lock_guard lock(mutex_);
      slots_[index] = {std::move(out), crc, text, true};
    }
    changed_.notify_all();
  }
  void fail(std::exception_ptr error) {
    {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = error;
      stopped_ = true;
    }
    changed_.notify_all();
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }
  // Waits for chunk index and takes its output.
  void next_output(std::size_t index, std::vector<std::uint8_t>& out, std::uint32_t& crc, bool& text) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return slots_[index].ready || error_; });
    if (error_) std::rethrow_exception(error_);
    out = std::move(slots_[index].out);
    crc = slots_[index].crc;
    text = slots_[index].text;
    handed_ = index + 1;
    lock.unlock();
    changed_.notify_all();
  }

private:
  struct Slot {
    std::vector<std::uint8_t> out;
    std::uint32_t crc = 0;
    bool text = false;
    bool ready = false;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::size_t window_;
  std::size_t next_ = 0;
  std::size_t handed_ = 0;
  bool stopped_ = false;
  std::exception_ptr error_;
};

// Stops the workers when the calling thread leaves early, before they are joined.
struct StopOnExit {
  Pipeline& pipeline;
  ~StopOnExit() { pipeline.stop(); }
};

}  // namespace

void run_on_cores(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex mutex;
  std::exception_ptr error;
  auto work = [&] {
    while (!stopped) {
      std::size_t index = next++;
      if (index >= count) return;
      try {
        job(index);
      } catch (...) {
        // Carried to the calling thread, which throws it again.
        std::lock_guard lock(mutex);
        if (!error) error = std::current_exception();
        stopped = true;
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < thread_count(threads, count); ++t) pool.emplace_back(work);
    work();
  }
  if (error) std::rethrow_exception(error);
}

Deflated deflate_in_parallel(const ReadAt& input, std::uint64_t size, const Sink& sink, const DeflateOptions& options) {
  Deflated result;
  result.size = size;
  result.chunks = cut(size, options.chunk_size);
  const std::size_t count = result.chunks.size();
  const unsigned threads = thread_count(options.threads, count);
  Pipeline pipeline(count, threads);

  auto work = [&] {
    try {
      Deflater deflater(options.level);
      std::vector<std::uint8_t> buffer;
      std::size_t index;
      while (pipeline.take(index)) {
        const DeflatedChunk& chunk = result.chunks[index];
        std::uint32_t dictionary = dictionary_length(chunk.offset);
        buffer.resize(dictionary + chunk.size);
        input(chunk.offset - dictionary, buffer);
        std::span<const std::uint8_t> all(buffer);
        std::span<const std::uint8_t> data = all.subspan(dictionary);
        std::vector<std::uint8_t> out;
        bool text = false;
        deflater.compress(all.first(dictionary), data, index + 1 == count, out, text);
        std::uint32_t crc = static_cast<std::uint32_t>(crc32_z(0, data.data(), data.size()));
        pipeline.done(index, std::move(out), crc, text);
      }
    } catch (...) {
      // Carried to the calling thread, which throws it again.
      pipeline.fail(std::current_exception());
    }
  };

  std::vector<std::jthread> pool;
  StopOnExit stop_on_exit{pipeline};
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);

  std::vector<std::uint8_t> out;
  std::uint32_t crc = 0;
  for (std::size_t index = 0; index < count; ++index) {
    DeflatedChunk& chunk = result.chunks[index];
    bool text = false;
    pipeline.next_output(index, out, chunk.crc, text);
    if (index == 0) result.text = text;
    chunk.stored_offset = result.stored_size;
    chunk.stored_size = out.size();
    result.stored_size += out.size();
    crc = static_cast<std::uint32_t>(crc32_combine(crc, chunk.crc, static_cast<z_off_t>(chunk.size)));
    sink(out);
  }
  result.crc = crc;
  return result;
}

void check_inflates(const ReadAt& stored, const ReadAt& input, const Deflated& deflated, unsigned threads) {
  const std::size_t count = deflated.chunks.size();
  run_on_cores(count, threads, [&](std::size_t index) {
    const DeflatedChunk& chunk = deflated.chunks[index];
    const bool last = index + 1 == count;
    std::vector<std::uint8_t> in(chunk.stored_size);
    stored(chunk.stored_offset, in);
    std::vector<std::uint8_t> dictionary(dictionary_length(chunk.offset));
    input(chunk.offset - dictionary.size(), dictionary);
    // One byte more than the chunk should give, so that a stream that gives
    // more is seen.
    std::vector<std::uint8_t> out(std::size_t{chunk.size} + 1);

    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) throw Failure("cannot start inflate: out of memory");
    bool good = dictionary.empty() ||
                inflateSetDictionary(&stream, dictionary.data(), static_cast<uInt>(dictionary.size())) == Z_OK;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = good ? inflate(&stream, Z_NO_FLUSH) : Z_DATA_ERROR;
    // A chunk before the last ends between two blocks, on a byte boundary,
    // with no final block yet; zlib reports exactly that state as 128.
    good = good && stream.avail_in == 0 &&
           (last ? result == Z_STREAM_END : (result == Z_OK || result == Z_BUF_ERROR) && stream.data_type == 128);
    std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    if (!good || produced != chunk.size || crc32_z(0, out.data(), produced) != chunk.crc)
      throw Failure("the stored data at input offset " + std::to_string(chunk.offset) +
                    " does not inflate to the input");
  });
}

}  // namespace kzip
