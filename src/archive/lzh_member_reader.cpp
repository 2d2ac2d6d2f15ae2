/*
 * Streams a member's bytes out of the archive: Read takes them from the decoder, which calls back
 * into Pull for packed input, or straight from Pull when they are stored. Both ways feed one
 * running CRC, compared once when the original size is reached.
 */
#include "archive/lzh_member_reader.h"

#include <algorithm>
#include <string>

#include "archive/lzh_failure.h"

namespace kormel::archive {

LzhMemberReader::LzhMemberReader(LzhByteSource& archive, const LzhMemberHeader& member)
    : archive_(archive), member_(member) {
  if (!member.method) RaiseLzhFailure("the member is packed with " + member.method_name + ", which kormel cannot read");
  if (member.is_directory()) {
    member_.original_size = 0;
    member_.packed_size = 0;
    // Marks the check as done, so Read returns 0 without comparing a CRC.
    checked_ = true;
    return;
  }
  int window_bits = LzhWindowBits(*member.method);
  if (window_bits > 0) {
    decoder_ = std::make_unique<LzhDecoder>(window_bits, member.original_size,
                                            [this](std::span<std::uint8_t> into) { return Pull(into); });
  } else if (member.packed_size != member.original_size) {
    RaiseLzhFailure("a stored member's packed and original sizes differ");
  }
}

std::size_t LzhMemberReader::Pull(std::span<std::uint8_t> into) {
  std::uint64_t left = member_.packed_size - packed_read_;
  // Never asks past the member's packed bytes, so the decoder cannot run into the next header and
  // `left` cannot wrap.
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), left));
  if (want == 0) return 0;
  std::size_t got = archive_.ReadAt(member_.data_offset() + packed_read_, into.first(want));
  if (got == 0) RaiseLzhFailure("a member's data runs past the archive's end");
  packed_read_ += got;
  return got;
}

std::size_t LzhMemberReader::Read(std::span<std::uint8_t> out) {
  std::size_t n;
  if (decoder_) {
    n = decoder_->Read(out);
    if (decoder_->fault()) RaiseLzhFailure(std::string("a member's packed data is damaged: ") + decoder_->fault());
  } else {
    n = Pull(out.first(static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), member_.original_size - produced_))));
  }
  crc_.Update(out.first(n));
  produced_ += n;
  // Reads after the end return here and do not repeat the check.
  if (checked_) return n;
  // For an empty member this holds on the first Read, so its CRC is checked too.
  if (produced_ == member_.original_size) {
    checked_ = true;
    if (crc_.value() != member_.crc) RaiseLzhFailure("a member's data fails its CRC-16");
  } else if (n < out.size()) {
    RaiseLzhFailure("a member's data is shorter than its header says");
  }
  return n;
}

}  // namespace kormel::archive
