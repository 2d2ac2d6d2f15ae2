#include "files/channels.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "base/failure.h"
#include "files/file_names.h"
#include "files/host_path.h"
#include "files/open_faults.h"

namespace kormel::files {
namespace {

using platform::HostFault;
using base::RaiseError;
namespace error = base::error;

constexpr char kEndOfFileMark = '\x1a';
constexpr const char* kAlreadyOpen = "Already open on another channel";

struct Channel final : InputSource {
  OpenMode mode = OpenMode::input;
  std::string key;
  std::string hostPath;
  platform::FileStatus identity;
  int handle = -1;
  std::unique_ptr<char[]> buffer;
  std::size_t fill = 0;      // input: bytes up to the first mark
  OutputBuffer out;          // output: the bytes held
  std::size_t position = 0;  // input: next byte to deliver
  bool sawEnd = false;       // input: the file's end or its mark has been read
  bool sawFileEnd = false;   // input: a read found nothing more in the file
  std::uint64_t taken = 0;   // input: bytes read from the file so far
  std::uint64_t markAt = 0;  // input: where in the file the end-of-file mark met stands
  bool cutPending = false;   // output: the first write-out cuts the file
  std::uint64_t toReserve = 0;  // output: space to set aside once the file is cut
  bool reserved = false;     // output: space may be set aside beyond the end
  std::unique_ptr<DayFile> dayFile;  // a day file: the handle is its temporary file's
  std::string textEnd;       // append: the last bytes in front of where writing starts

  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  // A channel given up on the way, when its open fails after the file was
  // opened, gives the handle back (a day file gives itself up); Release
  // hands it over itself.
  ~Channel() override {
    // Only a failure of its own brings a channel here; that is the one reported.
    if (handle >= 0 && !dayFile) platform::Disregard(platform::CloseHandle(handle));
  }

  std::string_view Available() override {
    while (position == fill) {
      if (sawEnd) return {};
      Refill();
    }
    return {buffer.get() + position, fill - position};
  }
  void Consume(std::size_t count) override { position += count; }
  std::string Name() const override { return hostPath; }

  // Reads straight into the caller's buffer once this one is used up, so that
  // a large file is not copied twice.
  std::size_t Take(char* destination, std::size_t capacity) override {
    if (position < fill || sawEnd || capacity == 0) return InputSource::Take(destination, capacity);
    const std::size_t got = ReadUpToMark(destination, capacity);
    if (got == 0) sawEnd = true;
    return got;
  }

  void Refill() {
    position = 0;
    fill = ReadUpToMark(buffer.get(), kChannelBufferSize);
    if (fill == 0) sawEnd = true;
  }

  // Reads one block; the bytes in front of an end-of-file mark count, and the
  // mark ends the input.
  std::size_t ReadUpToMark(char* destination, std::size_t capacity) {
    std::size_t got = 0;
    HostFault fault = platform::ReadBlock(handle, destination, capacity, got);
    if (fault != HostFault::none) {
      RaiseError(TransferRefusal(fault), Refused("cannot read", hostPath, fault));
    }
    taken += got;
    if (got == 0) {
      sawFileEnd = true;
    } else if (const void* mark = std::memchr(destination, kEndOfFileMark, got)) {
      const std::size_t before = static_cast<std::size_t>(static_cast<const char*>(mark) - destination);
      markAt = taken - got + before;
      got = before;
      sawEnd = true;
    }
    return got;
  }
};

std::array<std::unique_ptr<Channel>, 256> table;

// A channel used against the rules of the layer.
[[noreturn]] void BadChannel(int channel, const char* reason) {
  RaiseError(error::kBadFileNameOrNumber, {"", "channel " + std::to_string(channel), reason});
}

void CheckNumber(int channel) {
  if (channel < 1 || channel > 255) BadChannel(channel, "No such channel");
}

Channel& OpenChannel(int channel) {
  CheckNumber(channel);
  if (!table[channel]) BadChannel(channel, "Not open");
  return *table[channel];
}

Channel& InputChannel(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode != OpenMode::input) BadChannel(channel, "Not open for input");
  return ch;
}

Channel& OutputChannel(int channel) {
  Channel& ch = OpenChannel(channel);
  if (ch.mode == OpenMode::input) BadChannel(channel, "Not open for output");
  return ch;
}

// A refusal (no room, a file system that cannot) changes nothing: the writes
// that follow find out what there is room for. Even a refused request may
// have set some room aside, so the close gives back whatever there is.
void Reserve(Channel& ch, std::uint64_t bytes) {
  platform::Disregard(platform::ReserveSpace(ch.handle, bytes));
  ch.reserved = true;
}

// How a channel's file is left: closed by its step, or given up, when a
// write-out failed or the end of the run closes what a failure left open.
enum class Leaving { closed, givenUp };

// Gives up a channel's handle and frees it, whatever the host says. A day
// file takes its place only when its step closes it.
HostFault Release(int channel, Leaving leaving) {
  Channel& ch = *table[channel];
  // What was set aside and not written is given back; it was only a hint.
  if (ch.reserved) platform::Disregard(platform::GiveBackReserve(ch.handle));
  HostFault fault = HostFault::none;
  if (!ch.dayFile) {
    fault = platform::CloseHandle(ch.handle);
  } else if (leaving == Leaving::closed) {
    fault = ch.dayFile->Keep();
  } else {
    ch.dayFile->GiveUp();
  }
  ch.handle = -1;
  table[channel].reset();
  return fault;
}

// The number for a write-out (or a day file's completion) the host refused.
base::ErrorNumber WriteRefusal(HostFault fault) {
  return fault == HostFault::noSpace ? error::kDiskFull : TransferRefusal(fault);
}

// Writes bytes to a channel's file, cutting it first when its cut is still
// pending. A write-out that cannot store everything closes the file at once,
// keeping what was stored, and frees the channel.
void WriteOutBytes(int channel, const char* bytes, std::size_t count) {
  Channel& ch = *table[channel];
  HostFault fault = HostFault::none;
  if (ch.cutPending) {
    fault = platform::CutToStart(ch.handle);
    ch.cutPending = false;
  }
  if (fault == HostFault::none && count > 0) {
    if (ch.toReserve > 0) Reserve(ch, ch.toReserve);
    ch.toReserve = 0;
    std::size_t stored = 0;
    fault = ch.dayFile ? ch.dayFile->Write(bytes, count)
                       : platform::WriteAll(ch.handle, bytes, count, stored);
  }
  if (fault == HostFault::none) return;
  base::FailureDescription what = Refused("cannot write to", ch.hostPath, fault);
  // The write's refusal is the one to report; the channel is given up with it.
  platform::Disregard(Release(channel, Leaving::givenUp));
  RaiseError(WriteRefusal(fault), std::move(what));
}

// Writes out what the buffer holds.
void WriteOut(int channel) {
  Channel& ch = *table[channel];
  const std::size_t count = ch.out.fill;
  ch.out.fill = 0;
  WriteOutBytes(channel, ch.out.bytes, count);
}

// Puts the write position of an append channel on the first end-of-file mark
// among the last bytes of the file, or at its end.
void FindAppendStart(Channel& ch) {
  char tail[kAppendMarkWindow];
  const std::uint64_t size = ch.identity.size;
  const std::uint64_t start = size > kAppendMarkWindow ? size - kAppendMarkWindow : 0;
  std::size_t got = 0;
  HostFault fault = platform::ReadAt(ch.handle, start, tail, static_cast<std::size_t>(size - start), got);
  if (fault != HostFault::none) {
    RaiseError(TransferRefusal(fault), Refused("cannot read", ch.hostPath, fault));
  }
  std::uint64_t at = start + got;
  if (const void* mark = std::memchr(tail, kEndOfFileMark, got)) {
    at = start + static_cast<std::uint64_t>(static_cast<const char*>(mark) - tail);
  }
  // The text that the new text will follow ends here; read on its own, since
  // a mark at the window's start has that text in front of the window.
  char end[2];
  const std::uint64_t endAt = at >= sizeof end ? at - sizeof end : 0;
  fault = platform::ReadAt(ch.handle, endAt, end, static_cast<std::size_t>(at - endAt), got);
  if (fault != HostFault::none) {
    RaiseError(TransferRefusal(fault), Refused("cannot read", ch.hostPath, fault));
  }
  ch.textEnd.assign(end, got);
  fault = platform::SeekTo(ch.handle, at);
  if (fault != HostFault::none) {
    RaiseError(TransferRefusal(fault), Refused("cannot seek in", ch.hostPath, fault));
  }
}

}  // namespace

bool IsOpen(const std::string& key, const platform::FileStatus& status) {
  for (const auto& ch : table) {
    if (!ch) continue;
    if (ch->key == key) return true;
    if (status.exists && ch->identity.exists && ch->identity.device == status.device &&
        ch->identity.inode == status.inode) {
      return true;
    }
  }
  return false;
}

namespace {

// Refuses an existing file that the channel's mode cannot have: a directory,
// and for output a read-only file or one open on another channel.
void RefuseExisting(const platform::FileStatus& status, const Channel& ch,
                    const std::string& doing) {
  const std::string& path = ch.hostPath;
  if (status.isDirectory) {
    RaiseError(error::kPathFileAccessError, {doing, path, "Is a directory"});
  }
  if (ch.mode == OpenMode::input) return;
  // A read-only file is refused to every user, root too.
  if (status.readOnly) {
    RaiseError(error::kPathFileAccessError, {doing, path, std::string(platform::ReadOnlyReason())});
  }
  if (IsOpen(ch.key, status)) {
    RaiseError(error::kFileAlreadyOpen, {doing, path, kAlreadyOpen});
  }
}

// Gives the channel its handle, by what the file-status check `found`: a day
// file, the existing file opened for the mode, or a new file.
void OpenHandle(Channel& ch, HostFault found, const platform::FileStatus& status,
                const SameDayTest* sameDay, const std::string& doing) {
  const std::string& path = ch.hostPath;
  const OpenMode mode = ch.mode;
  HostFault fault = found;
  if (sameDay && (fault == HostFault::noFile || (fault == HostFault::none && status.isRegular))) {
    ch.dayFile = DayFile::Open(path, status, *sameDay);
    ch.handle = ch.dayFile->handle();
  } else if (fault == HostFault::none) {
    const platform::Access access = mode == OpenMode::input    ? platform::Access::read
                                    : mode == OpenMode::output ? platform::Access::write
                                                               : platform::Access::readWrite;
    fault = platform::OpenExisting(path, access, ch.handle);
    if (fault != HostFault::none) {
      RaiseError(OpenRefusal(fault, mode), Refused(doing, path, fault));
    }
    // An existing file keeps its bytes until the first write-out; a file
    // just created has nothing to cut (and a needless cut makes some file
    // systems write the whole file out at its close).
    ch.cutPending = mode == OpenMode::output;
  } else if (fault == HostFault::noFile) {
    if (mode == OpenMode::input) RaiseError(error::kFileNotFound, Refused(doing, path, fault));
    fault = platform::CreateNew(path, mode == OpenMode::append ? platform::Access::readWrite
                                                               : platform::Access::write,
                                ch.handle);
    if (fault != HostFault::none) {
      RaiseError(CreateRefusal(fault, mode), Refused(doing, path, fault));
    }
  } else {
    RaiseError(OpenRefusal(fault, mode), Refused(doing, path, fault));
  }
}

// Opens a file on a channel; a day file when `sameDay` is given.
void Open(std::string_view name, int channel, OpenMode mode, const SameDayTest* sameDay) {
  CheckNumber(channel);
  const std::string doing(OpenDoing(mode));
  if (table[channel]) {
    RaiseError(error::kFileAlreadyOpen, {doing, std::string(name), "Channel in use"});
  }
  CompletedName completed = CompleteName(name, Wildcards::refused);
  if (mode != OpenMode::input && IsOpen(completed.key, {})) {
    RaiseError(error::kFileAlreadyOpen, {doing, std::string(name), kAlreadyOpen});
  }

  HostPath host = FindOnHost(completed);
  if (host.fault != HostFault::none) {
    RaiseError(OpenRefusal(host.fault, mode), Refused(doing, ShownPath(completed, host), host.fault));
  }
  const std::string path = host.path();

  auto ch = std::make_unique<Channel>();
  ch->mode = mode;
  ch->key = completed.key;
  ch->hostPath = path;
  platform::FileStatus status;
  const HostFault found = platform::StatPath(path, status);
  if (found == HostFault::none) RefuseExisting(status, *ch, doing);
  OpenHandle(*ch, found, status, sameDay, doing);
  // A day file is known by the file it replaces, so that the same file
  // opened on another channel is found.
  if (ch->dayFile && status.exists) {
    ch->identity = status;
  } else {
    // A refusal gives the handle back with the channel, which is not kept.
    const HostFault fault = platform::StatHandle(ch->handle, ch->identity);
    if (fault != HostFault::none) RaiseStatusRefusal(fault, mode, path);
  }

  ch->buffer.reset(new (std::nothrow) char[kChannelBufferSize]);
  if (!ch->buffer) {
    RaiseError(error::kOutOfMemory, {doing, path, "No memory for its buffer"});
  }
  if (mode != OpenMode::input) ch->out = {ch->buffer.get(), 0, kChannelBufferSize};
  if (mode == OpenMode::append) FindAppendStart(*ch);
  table[channel] = std::move(ch);
}

}  // namespace

void OpenFile(std::string_view name, int channel, OpenMode mode) {
  Open(name, channel, mode, nullptr);
}

void OpenDayFile(std::string_view name, int channel, const SameDayTest& sameDay) {
  Open(name, channel, OpenMode::output, &sameDay);
}

InputSource& InputOf(int channel) { return InputChannel(channel); }

void WriteText(int channel, std::string_view text) {
  OutputBuffer& out = OutputChannel(channel).out;
  if (text.size() >= out.capacity) {
    // A text that would fill the buffer goes to the file as it stands, after
    // what the buffer holds.
    if (out.fill > 0) WriteOut(channel);
    WriteOutBytes(channel, text.data(), text.size());
    return;
  }
  while (!text.empty()) {
    if (out.fill == out.capacity) WriteOut(channel);
    const std::size_t room = out.capacity - out.fill;
    const std::size_t count = text.size() < room ? text.size() : room;
    std::memcpy(out.bytes + out.fill, text.data(), count);
    out.fill += count;
    text.remove_prefix(count);
  }
}

OutputBuffer& BufferOf(int channel) { return OutputChannel(channel).out; }

void ReserveSpace(int channel, std::uint64_t bytes) {
  // Set aside with the first bytes: an existing file keeps its bytes until
  // it is cut, and the cut would give the space back; and a file that gets
  // its bytes by sharing blocks needs none.
  OutputChannel(channel).toReserve = bytes;
}

bool ShareInputBlocks(int channel, int inputChannel, std::uint64_t from, std::uint64_t to,
                      std::uint64_t& reached) {
  Channel& out = OutputChannel(channel);
  const Channel& in = InputChannel(inputChannel);
  reached = from;
  // Only a day file knows how much of its file it has written; the bytes in
  // the buffer would have to come before the shared ones.
  if (!out.dayFile || out.out.fill != 0 || to < from) return false;
  std::uint64_t shared = 0;
  if (!out.dayFile->Share(in.handle, from, to - from, shared)) return false;
  reached = from + shared;
  if (shared > 0) out.toReserve = 0;
  return true;
}

void WriteOutBuffer(int channel) {
  OutputChannel(channel);
  WriteOut(channel);
}

void WriteLine(int channel, std::string_view text) {
  if (BufferOf(channel).PutLine(text)) return;
  WriteText(channel, text);
  WriteText(channel, "\r\n");
}

namespace {

void CloseOne(int channel, Leaving leaving) {
  if (!table[channel]) return;
  const bool dayFile = table[channel]->dayFile != nullptr;
  // A day file given up needs none of its content written.
  if (table[channel]->mode != OpenMode::input && !(dayFile && leaving == Leaving::givenUp)) {
    WriteOut(channel);
  }
  const std::string path = table[channel]->hostPath;
  HostFault fault = Release(channel, leaving);
  // A day file's completion writes, too.
  if (fault != HostFault::none) {
    RaiseError(dayFile ? WriteRefusal(fault) : TransferRefusal(fault),
               Refused(dayFile ? "cannot write to" : "cannot close", path, fault));
  }
}

}  // namespace

void CloseChannels(std::initializer_list<int> channels) {
  for (auto it = std::rbegin(channels); it != std::rend(channels); ++it) {
    CheckNumber(*it);
    CloseOne(*it, Leaving::closed);
  }
}

bool CloseNextOpen() {
  for (int channel = 1; channel <= 255; ++channel) {
    if (table[channel]) {
      CloseOne(channel, Leaving::givenUp);
      return true;
    }
  }
  return false;
}

platform::FileStatus StatusOf(int channel) {
  const Channel& ch = OpenChannel(channel);
  platform::FileStatus status;
  const HostFault fault = platform::StatHandle(ch.handle, status);
  if (fault != HostFault::none) RaiseStatusRefusal(fault, ch.mode, ch.hostPath);
  return status;
}

namespace {

// True when the file holds nothing but end-of-file marks from `offset` on:
// the padding an old editor leaves, which no line is lost with.
bool OnlyMarksFrom(const Channel& ch, std::uint64_t offset) {
  char block[4096];
  for (;;) {
    std::size_t got = 0;
    if (platform::ReadAt(ch.handle, offset, block, sizeof block, got) != HostFault::none) {
      return false;
    }
    if (got == 0) return true;
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] != kEndOfFileMark) return false;
    }
    offset += got;
  }
}

}  // namespace

platform::FileStatus SeenOf(int channel) {
  Channel& ch = OpenChannel(channel);
  platform::FileStatus status;
  const HostFault fault = platform::StatHandle(ch.handle, status);
  if (fault != HostFault::none) RaiseStatusRefusal(fault, ch.mode, ch.hostPath);
  if (ch.mode != OpenMode::input) return status;
  // What another program added after the last read is not what was read.
  if (ch.sawFileEnd) status.size = ch.taken;
  // Text behind an end-of-file mark was never read either: the file is not
  // what the reader holds, unless only more marks follow.
  if (ch.sawEnd && !ch.sawFileEnd && !OnlyMarksFrom(ch, ch.markAt)) status.size = ch.markAt;
  return status;
}

std::string TextEndOf(int channel) {
  Channel& ch = OutputChannel(channel);
  return ch.mode == OpenMode::append ? ch.textEnd : std::string();
}

}  // namespace kormel::files
