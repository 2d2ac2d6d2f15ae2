// The one way a failure travels through kormel.
//
// No step tests the result of an operation. An operation that fails calls
// RaiseError, which throws a Failure carrying the error number; the step and
// everything it had entered are abandoned, and the run driver's trap alone
// catches it. The table of numbers and their texts lives here too.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

namespace kormel::run {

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

/// The exception every failing operation throws.
class Failure : public std::exception {
 public:
  Failure(ErrorNumber number, std::uint32_t place) : number_(number), place_(place) {}

  ErrorNumber number() const { return number_; }
  /// Where the failing operation sits in the program, as a segment in the high
  /// sixteen bits and an offset (the source line) in the low sixteen.
  std::uint32_t place() const { return place_; }
  const char* what() const noexcept override;

 private:
  ErrorNumber number_;
  std::uint32_t place_;
};

/// Raises a failure with the given number from the caller's place.
[[noreturn]] void RaiseError(ErrorNumber number, const char* file = __builtin_FILE(),
                             unsigned line = __builtin_LINE());

}  // namespace kormel::run
