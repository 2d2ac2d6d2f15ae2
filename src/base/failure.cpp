#include "base/failure.h"

namespace kormel::base {

std::string_view ErrorText(ErrorNumber number) {
  switch (number) {
    case 5: return "Illegal function call";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 13: return "Type mismatch";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

const char* Failure::what() const noexcept { return ErrorText(number_).data(); }

namespace {

// The segment names the source file: a 16-bit FNV-1a fold of its base name, so
// the same place gives the same address from build to build. The compiler
// names the file as the build machine writes paths, with either separator.
std::uint16_t SegmentOf(const char* file) {
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::uint32_t hash = 2166136261u;
  for (const char* p = base; *p; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  return static_cast<std::uint16_t>((hash >> 16) ^ hash);
}

std::uint32_t PlaceOf(const std::source_location& where) {
  return (std::uint32_t{SegmentOf(where.file_name())} << 16) | (where.line() & 0xFFFFu);
}

// The subjects that live now, the innermost first.
const FailureSubject* innermostSubject = nullptr;

// A name or an item may hold a line feed, a carriage return or an escape;
// on standard error it would break the line or reach a terminal as a
// command, so every control character shows as a question mark.
std::string Printable(std::string text) {
  for (char& c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return text;
}

}  // namespace

FailureSubject::FailureSubject(std::string doing, std::string subject)
    : doing_(std::move(doing)), subject_(std::move(subject)), outer_(innermostSubject) {
  innermostSubject = this;
}

FailureSubject::~FailureSubject() { innermostSubject = outer_; }

// `description`, with what was being done and to what taken from the
// innermost FailureSubject when it names neither.
FailureDescription Described(FailureDescription description) {
  if (description.doing.empty() && description.subject.empty() && innermostSubject) {
    description.doing = innermostSubject->doing_;
    description.subject = innermostSubject->subject_;
  }
  return description;
}

void RaiseError(ErrorNumber number, std::source_location where) {
  throw Failure(number, PlaceOf(where), Described({}));
}

void RaiseError(ErrorNumber number, FailureDescription description, std::source_location where) {
  throw Failure(number, PlaceOf(where), Described(std::move(description)));
}

std::string FailureLine(const Failure& failure) {
  // A configured name may be megabytes of noise; the line stays a line.
  constexpr std::size_t kLongestSubject = 300;
  const FailureDescription& what = failure.description();
  std::string head = what.doing;
  if (!head.empty() && !what.subject.empty()) head += ' ';
  head += what.subject.substr(0, kLongestSubject);
  if (what.subject.size() > kLongestSubject) head += "...";
  std::string line = head;
  if (!line.empty() && !what.reason.empty()) line += ": ";
  line += what.reason;
  if (line.empty()) line = ErrorText(failure.number());
  return "kormel: " + Printable(std::move(line)) + " (error " + std::to_string(failure.number()) + ")";
}

}  // namespace kormel::base
