// The one way a failure travels through kormel.
//
// No step tests the result of an operation. An operation that fails calls
// RaiseError, which throws a Failure carrying the error number; the step and
// everything it had entered are abandoned, and the run driver's trap alone
// catches it. The table of numbers and their texts lives here too.
//
// The number is all the screen and the error log show. A failure also says,
// where its raiser knows, what it concerns (which file, which configuration
// item, and why), so that the one line kormel writes to standard error for
// it can name the file a sysop has to look at.
#pragma once

#include <cstdint>
#include <exception>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

namespace kormel::base {

/// A failure's number, 1 to 255.
using ErrorNumber = std::int16_t;

/// The numbers that kormel's operations raise.
namespace error {
inline constexpr ErrorNumber kIllegalFunctionCall = 5;
inline constexpr ErrorNumber kOverflow = 6;
inline constexpr ErrorNumber kOutOfMemory = 7;
inline constexpr ErrorNumber kTypeMismatch = 13;
inline constexpr ErrorNumber kOutOfStringSpace = 14;
inline constexpr ErrorNumber kDeviceTimeout = 24;
inline constexpr ErrorNumber kDeviceFault = 25;
inline constexpr ErrorNumber kOutOfPaper = 27;
inline constexpr ErrorNumber kBadFileNameOrNumber = 52;
inline constexpr ErrorNumber kFileNotFound = 53;
inline constexpr ErrorNumber kFileAlreadyOpen = 55;
inline constexpr ErrorNumber kDeviceIoError = 57;
inline constexpr ErrorNumber kDiskFull = 61;
inline constexpr ErrorNumber kInputPastEndOfFile = 62;
inline constexpr ErrorNumber kBadFileName = 64;
inline constexpr ErrorNumber kTooManyFiles = 67;
inline constexpr ErrorNumber kDeviceUnavailable = 68;
inline constexpr ErrorNumber kPermissionDenied = 70;
inline constexpr ErrorNumber kDiskNotReady = 71;
inline constexpr ErrorNumber kDiskMediaError = 72;
inline constexpr ErrorNumber kPathFileAccessError = 75;
inline constexpr ErrorNumber kPathNotFound = 76;
}  // namespace error

/// The text shown for a number in the fatal report; "Unprintable error" for
/// a number without a text of its own.
std::string_view ErrorText(ErrorNumber number);

/// What a failure concerns, for the line on standard error: what was being
/// done, to what, and why it failed. Any part may be empty.
struct FailureDescription {
  std::string doing;    ///< "cannot create", "cannot delete", ...
  std::string subject;  ///< a host path, "configuration item 8 of /srv/fido/kormel.cfg", ...
  std::string reason;   ///< the host's words ("Permission denied") or kormel's own
};

/// A description that gives only why: what was being done, and to what,
/// come from the innermost FailureSubject.
inline FailureDescription Because(std::string reason) { return {{}, {}, std::move(reason)}; }

/// The exception every failing operation throws.
class Failure : public std::exception {
 public:
  Failure(ErrorNumber number, std::uint32_t place, FailureDescription description = {})
      : number_(number), place_(place), description_(std::move(description)) {}

  ErrorNumber number() const { return number_; }
  /// What the failure concerns; empty when its raiser could not say.
  const FailureDescription& description() const { return description_; }
  /// Where the failing operation sits in the program, as a segment in the high
  /// sixteen bits and an offset (the source line) in the low sixteen.
  std::uint32_t place() const { return place_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
  std::uint32_t place_;
  FailureDescription description_;
};

/// Raises a failure with the given number from the caller's place. Inside a
/// FailureSubject, the failure concerns that subject.
[[noreturn]] void RaiseError(ErrorNumber number,
                             std::source_location where = std::source_location::current());

/// The same, saying what the failure concerns. A description that gives only
/// a reason takes what was being done, and to what, from the innermost
/// FailureSubject.
[[noreturn]] void RaiseError(ErrorNumber number, FailureDescription description,
                             std::source_location where = std::source_location::current());

/// While it lives, a failure raised without naming what it concerns (a bad
/// number deep in the number reader, a check handed in by a caller) is
/// described as concerning this: a caller that knows the subject names it
/// once, around the calls that may fail.
class FailureSubject {
 public:
  FailureSubject(std::string doing, std::string subject);
  ~FailureSubject();
  FailureSubject(const FailureSubject&) = delete;
  FailureSubject& operator=(const FailureSubject&) = delete;

 private:
  // Fills in what a raised description leaves out.
  friend FailureDescription Described(FailureDescription description);
  std::string doing_;
  std::string subject_;
  const FailureSubject* outer_;
};

/// The line standard error gets for a failure, without a line end, such as
/// "kormel: cannot create /srv/fido/logs/FDTRANS.358: Permission denied (error 75)".
/// Control characters (from a configured name, say) show as "?".
std::string FailureLine(const Failure& failure);

}  // namespace kormel::base
