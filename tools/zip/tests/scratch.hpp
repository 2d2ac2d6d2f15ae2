// A scratch directory for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "zip_records.hpp"

namespace kzip::testing {

// The object owns its directory: pass it by reference, as a copy's destructor would remove the
// directory from under the original.
class Scratch {
public:
  Scratch() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("kormel-zip-test." + std::to_string(seed()));
    std::filesystem::create_directory(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

// Truncates first, so a shorter file leaves nothing of a longer one behind.
inline void write_bytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Stream buffer iterators take the bytes as they are, white space included. A file that cannot be
// opened reads as empty.
inline Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Mailer-log-like text: lines that repeat with small changes, as deflate meets them.
inline Bytes log_text(std::size_t size, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string text;
  // Adds whole lines until there is enough; the cut below then gives exactly size bytes, often
  // ending in the middle of a line.
  while (text.size() < size) {
    text += "+ 10:" + std::to_string(random() % 60) + "  Calling 2:" + std::to_string(200 + random() % 300) + "/" +
            std::to_string(random() % 999) + " (try " + std::to_string(1 + random() % 5) + ")\r\n";
  }
  return Bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// The generator starts from a fixed seed, so a test sees the same bytes on each run, and a longer
// request begins with the bytes of a shorter one.
inline Bytes random_bytes(std::size_t size, unsigned seed = 2) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace kzip::testing
