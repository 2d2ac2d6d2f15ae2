// The tests' driver of kormel's LZH code, so that real LZH tools can read what
// it writes and it can read what they write:
//
//   kormel_lzh_tool add [-tN] ARCHIVE FILE NAME TIME   adds FILE as member NAME
//       (over the end mark of an ARCHIVE that exists), packed on N threads
//   kormel_lzh_tool list ARCHIVE        one line per member
//   kormel_lzh_tool cat ARCHIVE NAME    the member's data on standard output
//
// Failures print their line and exit 1.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "archive/lzh_encoder.h"
#include "archive/lzh_header.h"
#include "archive/lzh_member_reader.h"
#include "archive/lzh_walker.h"
#include "base/failure.h"

namespace {

using namespace kormel::archive;

// Gives the archive reader random access to a file on disk through one stream. Each read moves
// that stream's position, so two threads must not share an object.
class FileArchive : public LzhByteSource {
 public:
  explicit FileArchive(const std::string& path) : file_(path, std::ios::binary) {
    if (!file_) throw std::runtime_error("cannot open " + path);
  }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // A read that met the end of the file leaves the stream's error bits set, and every later read
    // would give nothing; clearing them keeps the calls independent of each other.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
    return static_cast<std::size_t>(file_.gcount());
  }

 private:
  std::ifstream file_;
};

// std::tm counts years from 1900 and months from 0, so March 1998 goes in as 98 and 2. With
// tm_isdst at -1, mktime itself finds out whether summer time held.
std::int64_t LocalTime(const LzhCivilTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Writes the data before its header, since sizes, CRC and method are known only once packing ends.
// A first header with zero sizes is built just for its length, which reserves the room; the final
// one must come out equally long, or it would leave a gap or run into the data.
int Add(unsigned threads, const std::string& archive_path, const std::string& file_path, const std::string& name,
        std::int64_t time) {
  std::uint64_t at = 0;
  if (std::filesystem::exists(archive_path)) {
    FileArchive archive(archive_path);
    at = ListLzhMembers(archive, LocalTime).end_offset;
  } else {
    // Creates an empty file, because the fstream below, opened for both reading and writing, fails
    // on a missing one. Without trunc it leaves existing members alone.
    std::ofstream(archive_path, std::ios::binary);
  }
  std::fstream out(archive_path, std::ios::binary | std::ios::in | std::ios::out);
  LzhNewMember member{name, time, LzhMethod::lh5, 0, 0, 0};
  std::vector<std::uint8_t> header = WriteLzhLevel2Header(member);
  out.seekp(static_cast<std::streamoff>(at + header.size()));
  std::vector<char> buffer(1 << 16);
  {
    LzhEncoder encoder(threads, [&](std::span<const std::uint8_t> bytes) {
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    });
    std::ifstream in(file_path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file_path);
    // The last, short block makes read fail yet leaves gcount above 0, so it is still packed:
    // 70,000 bytes come as 65,536 and 4,464. An empty file takes no turn.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      encoder.Write({reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(in.gcount())});
    }
    encoder.Finish();
    member.original_size = encoder.original_size();
    member.packed_size = encoder.packed_size();
    member.crc = encoder.crc();
  }
  // Data that does not shrink is stored, as LZH tools do.
  member.method = LzhMethodFor(member.original_size, member.packed_size);
  // The raw bytes go over the packed ones from the same offset. The CRC stays that of the first
  // pass, so FILE must read the same twice.
  if (member.method == LzhMethod::lh0) {
    member.packed_size = member.original_size;
    out.seekp(static_cast<std::streamoff>(at + header.size()));
    std::ifstream in(file_path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
      out.write(buffer.data(), in.gcount());
    }
  }
  out.put(0);
  header = WriteLzhLevel2Header(member);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + archive_path);
  // Cuts off what lies behind the new end mark, such as the rest of a packed attempt longer than
  // the stored data. With the member at 0, a 40-byte header and 100 bytes of data, 141 bytes
  // remain.
  std::filesystem::resize_file(archive_path, at + header.size() + member.packed_size + 1);
  return 0;
}

int List(const std::string& archive_path) {
  FileArchive archive(archive_path);
  LzhListing listing = ListLzhMembers(archive, LocalTime);
  for (const auto& m : listing.members) {
    std::printf("%llu %llu %llu %llu %04x %s %d %lld %s\n", static_cast<unsigned long long>(m.offset),
                static_cast<unsigned long long>(m.header_size), static_cast<unsigned long long>(m.packed_size),
                static_cast<unsigned long long>(m.original_size), m.crc, m.method_name.c_str(), m.level,
                static_cast<long long>(m.time), m.name.c_str());
  }
  std::printf("end %llu %s\n", static_cast<unsigned long long>(listing.end_offset), listing.has_end_mark ? "mark" : "none");
  return 0;
}

// Writes the first member of that name; later ones with the same name are not reached.
int Cat(const std::string& archive_path, const std::string& name) {
  FileArchive archive(archive_path);
  LzhListing listing = ListLzhMembers(archive, LocalTime);
  for (const auto& m : listing.members) {
    if (m.name != name) continue;
    LzhMemberReader reader(archive, m);
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
      std::size_t n = reader.Read(buffer);
      std::fwrite(buffer.data(), 1, n, stdout);
      // A short read ends the member; one of exactly 65,536 bytes takes a second turn that reads
      // 0.
      if (n < buffer.size()) return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  std::fprintf(stderr, "kormel_lzh_tool: no member %s\n", name.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  unsigned threads = 1;
  if (!args.empty() && args[0] == "add" && args.size() > 1 && args[1].rfind("-t", 0) == 0) {
    threads = static_cast<unsigned>(std::stoul(args[1].substr(2)));
    args.erase(args.begin() + 1);
  }
  try {
    if (args.size() == 5 && args[0] == "add") return Add(threads, args[1], args[2], args[3], std::stoll(args[4]));
    if (args.size() == 2 && args[0] == "list") return List(args[1]);
    if (args.size() == 3 && args[0] == "cat") return Cat(args[1], args[2]);
  } catch (const kormel::base::Failure& failure) {
    std::fprintf(stderr, "%s\n", kormel::base::FailureLine(failure).c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kormel_lzh_tool: %s\n", e.what());
    return 1;
  }
  // An unknown command or a wrong argument count ends here, with 2 instead of a failure's 1.
  std::fprintf(stderr, "usage: kormel_lzh_tool add [-tN] ARCHIVE FILE NAME TIME | list ARCHIVE | cat ARCHIVE NAME\n");
  return 2;
}
