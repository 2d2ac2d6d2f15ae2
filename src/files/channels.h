// Numbered channels over text files.
//
// Every file kormel reads or writes goes through one of the channels 1 to
// 255. A channel buffers its file: input is read in blocks and ends at the
// end-of-file mark 1Ah; output collects in the buffer and is written out when
// the buffer is full or the channel is closed. No operation reports a failure
// to its caller: each raises the error number of the file layer's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "files/day_file.h"
#include "files/input_source.h"
#include "platform/file_system.h"

namespace kormel::files {

/// The size of a channel's buffer, which the build sets (and tells the
/// tests). Far larger than 512 bytes, so that a large log moves in few system
/// calls; no rule of the layer depends on it.
#ifndef KORMEL_CHANNEL_BUFFER_KIB
#error "the build sets KORMEL_CHANNEL_BUFFER_KIB, the size of a channel buffer in KiB"
#endif
inline constexpr std::size_t kChannelBufferSize = KORMEL_CHANNEL_BUFFER_KIB * 1024;

/// How far back from its end an append open looks for an end-of-file mark.
inline constexpr std::size_t kAppendMarkWindow = 128;

enum class OpenMode { input, output, append };

void OpenFile(std::string_view name, int channel, OpenMode mode);
/// Opens a day file for output on the channel, under the rules of output
/// mode, but written as DayFile says: the close puts the day's content in
/// its place, and a run that fails first leaves the old day file as it was.
/// An existing file that is no regular file (a device) is written as in
/// output mode.
void OpenDayFile(std::string_view name, int channel, const SameDayTest& sameDay);
void WriteText(int channel, std::string_view text);
void WriteLine(int channel, std::string_view text);

/// An output channel's buffer, for a writer that puts many short lines into
/// it without a call for each.
struct OutputBuffer {
  char* bytes = nullptr;
  std::size_t fill = 0;
  std::size_t capacity = 0;

  /// Puts the text and CR LF into the buffer when they fit there, so that no
  /// write-out (and no failure) can come of it; false, with nothing written,
  /// when they do not.
  bool PutLine(std::string_view text) {
    if (text.size() + 2 > capacity - fill) return false;
    char* at = bytes + fill;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    fill += text.size() + 2;
    return true;
  }
};

/// The buffer of an output channel; valid while the channel stays open.
OutputBuffer& BufferOf(int channel);

/// Tells the file system how much an output channel's file is about to
/// receive, so that it can lay the file out at once; a refusal is no failure.
/// The room is set aside with the first bytes written out, and not at all
/// for a file that got its first bytes by sharing blocks (ShareInputBlocks),
/// which needs none. The space not used is given back at the close.
void ReserveSpace(int channel, std::uint64_t bytes);

/// Makes a day file's channel, whose file holds the first `from` bytes of
/// the input channel's file and nothing else, hold that file's bytes up to
/// `to`, as far as whole blocks go, by sharing the input file's blocks: on
/// a file system with copy-on-write blocks nothing is copied. `reached` is
/// where the bytes the file holds end now; `from` when less than a block was
/// asked for. False, and nothing changed, when the host refuses: a file
/// system that would have to copy, another file system, bytes still in the
/// channel's buffer, a day file being weighed against its old content; the
/// bytes must be written then. Never raises.
bool ShareInputBlocks(int channel, int inputChannel, std::uint64_t from, std::uint64_t to,
                      std::uint64_t& reached);

/// Writes out what an output channel's buffer holds now, before it is full.
void WriteOutBuffer(int channel);
/// Closes the named channels, the last named first; channels not open are passed over.
void CloseChannels(std::initializer_list<int> channels);
/// Closes the lowest open channel, as the end of the run does with each in
/// turn: a day file then keeps its old content, since the run did not get
/// to close it. A close that fails frees its channel and raises, so that the
/// end of the run can go on closing the others. False when none is open.
bool CloseNextOpen();

/// An input channel seen as an InputSource (valid while the channel is open).
InputSource& InputOf(int channel);
/// What the host says of a channel's open file.
platform::FileStatus StatusOf(int channel);
/// The same, as the channel saw it: an input channel that has read its file
/// to the end gives the size it read to, so that a file another program has
/// appended to since shows as changed; one that stopped at an end-of-file
/// mark with text behind it gives the mark's offset, so that the file never
/// passes for read whole.
platform::FileStatus SeenOf(int channel);
/// The last bytes (at most two) of the text an append channel was opened
/// behind, before anything was written on it: empty for an empty file.
std::string TextEndOf(int channel);
/// True when the file with this completed key (or this host file) is open.
bool IsOpen(const std::string& key, const platform::FileStatus& status);

}  // namespace kormel::files
