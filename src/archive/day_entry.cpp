/*
 * Weighs a stored entry against the new day copy and tells the writer what the new entry holds.
 * The stored bytes pass through ContentEnd, which counts the content before the first 1Ah, and
 * RuleSource hands them to files::Weigh in the form it reads. The count is used only after the
 * entry has been read to its end.
 */
#include "archive/day_entry.h"

#include <algorithm>
#include <string_view>

#include "files/day_rule.h"

namespace kormel::archive {
namespace {

constexpr std::size_t kPiece = 64 * 1024;

// An archiver's byte source, as the rule reads one.
class RuleSource : public files::ByteSource {
 public:
  explicit RuleSource(archive::ByteSource& source) : source_(source) {}
  std::size_t Read(char* into, std::size_t room) override {
    return source_.Read(std::span(reinterpret_cast<std::uint8_t*>(into), room));
  }

 private:
  archive::ByteSource& source_;
};

// Passes a source's bytes on and notes where its content ends (the first
// 1Ah) and the two bytes before that.
class ContentEnd : public archive::ByteSource {
 public:
  explicit ContentEnd(archive::ByteSource& source) : source_(source) {}
  std::size_t Read(std::span<std::uint8_t> into) override {
    const std::size_t got = source_.Read(into);
    // Only the counting stops at the mark; the reader still gets all the bytes. "a\r\n", 1Ah and
    // more text leave kept_ at 3.
    for (std::size_t i = 0; i < got && !marked_; ++i) {
      if (into[i] == static_cast<std::uint8_t>(files::kEndOfFileMark)) {
        marked_ = true;
        break;
      }
      last_[0] = last_[1];
      last_[1] = static_cast<char>(into[i]);
      ++kept_;
    }
    return got;
  }
  std::uint64_t kept() const { return kept_; }
  std::string_view end() const {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kept_, 2));
    // A single kept byte sits in last_[1], so the view starts there and leaves out the unused
    // zero. It points into this object and must not outlive it.
    return std::string_view(last_ + 2 - size, size);
  }

 private:
  archive::ByteSource& source_;
  std::uint64_t kept_ = 0;
  bool marked_ = false;
  char last_[2] = {0, 0};
};

}  // namespace

bool OfRunDay(const EntryFacts& entry, const base::RunDate& run, std::int64_t dayCopyNs) {
  return files::OfRunDay(entry.modified * 1000000000, run, dayCopyNs);
}

NewContent WeighStored(ByteSource& stored, ByteSource& fresh, bool ofRunDay) {
  ContentEnd seen(stored);
  files::Weighing weighing = files::Weighing::replaces;
  if (ofRunDay) {
    RuleSource old(seen), now(fresh);
    weighing = files::Weigh(old, now);
  }
  Bytes rest(kPiece);
  // Whatever the rule left unread, or the whole entry when it was not asked, still passes through
  // `seen`. Without this, kept() and end() could stop short of the content's end.
  while (seen.Read(rest) > 0) {
  }
  NewContent content;
  if (weighing == files::Weighing::replaces) return content;
  content.keepsOld = true;
  content.keptLength = seen.kept();
  // For "a\r\ntorn" 7 bytes are kept and end() is "rn", no line end, so one goes between.
  content.crLfBetween = !files::LineEndAfter(seen.end()).empty();
  return content;
}

}  // namespace kormel::archive
