/*
 * Turns host faults into the program's error numbers in two steps. Faults of the drive or device
 * are looked up first and give the same number for every operation; what is left goes to a table
 * for the operation, which may also depend on the open mode. The remaining functions supply the
 * words that go with the number.
 */
#include "files/open_faults.h"

namespace kormel::files {
namespace {

using platform::HostFault;
namespace error = base::error;

// Failures of the drive or device itself, whatever the operation; 0 for others.
base::ErrorNumber DeviceLevel(HostFault fault) {
  // The result 0 tells the caller to go on to its own table, so no fault listed here may map to 0.
  switch (fault) {
    case HostFault::locked: return error::kPermissionDenied;
    case HostFault::noDevice: return error::kDeviceUnavailable;
    case HostFault::noMedium: return error::kDiskNotReady;
    case HostFault::badMedium: return error::kDiskMediaError;
    case HostFault::deviceFailure: return error::kDeviceIoError;
    case HostFault::nameTooLong: return error::kBadFileName;
    case HostFault::noMemory: return error::kOutOfMemory;
    default: return 0;
  }
}

// "Any other refusal", and no more files, by mode.
base::ErrorNumber OtherRefusal(OpenMode mode) {
  // A fault without a rule of its own gives 53 for input, 67 for output and 75 for append.
  switch (mode) {
    case OpenMode::input: return error::kFileNotFound;
    case OpenMode::output: return error::kTooManyFiles;
    case OpenMode::append: return error::kPathFileAccessError;
  }
  return error::kPathFileAccessError;
}

}  // namespace

base::ErrorNumber OpenRefusal(HostFault fault, OpenMode mode) {
  if (base::ErrorNumber n = DeviceLevel(fault)) return n;
  switch (fault) {
    case HostFault::noDirectory: return error::kPathNotFound;
    case HostFault::accessDenied:
    case HostFault::notRegular:
    case HostFault::foreignLink: return error::kPathFileAccessError;
    // A missing file and a lack of handles both end here, so their number depends on the mode.
    default: return OtherRefusal(mode);
  }
}

base::ErrorNumber CreateRefusal(HostFault fault, OpenMode mode) {
  if (base::ErrorNumber n = DeviceLevel(fault)) return n;
  switch (fault) {
    case HostFault::noDirectory: return error::kPathNotFound;
    // A full disk raises 67 in append mode too, whereas a lack of handles raises 75 there.
    case HostFault::noSpace: return error::kTooManyFiles;
    case HostFault::noHandles: return OtherRefusal(mode);
    default: return error::kPathFileAccessError;
  }
}

base::ErrorNumber TransferRefusal(HostFault fault) {
  if (base::ErrorNumber n = DeviceLevel(fault)) return n;
  return error::kPathFileAccessError;
}

base::ErrorNumber DeletionRefusal(HostFault fault) {
  if (base::ErrorNumber n = DeviceLevel(fault)) return n;
  switch (fault) {
    case HostFault::accessDenied:
    case HostFault::notRegular:
    case HostFault::foreignLink: return error::kPathFileAccessError;
    // A missing directory counts as a missing file here: 53, not the 76 that an open raises.
    default: return error::kFileNotFound;
  }
}

void RaiseStatusRefusal(HostFault fault, OpenMode mode, const std::string& path) {
  // Going through OpenRefusal keeps a status check and an open in step when a number changes.
  base::RaiseError(OpenRefusal(fault, mode), Refused("cannot check", path, fault));
}

std::string_view OpenDoing(OpenMode mode) {
  switch (mode) {
    case OpenMode::input: return "cannot open";
    // An open for output makes the file anew, whether it was there or not.
    case OpenMode::output: return "cannot create";
    case OpenMode::append: return "cannot append to";
  }
  return "cannot open";
}

base::FailureDescription Refused(std::string_view doing, std::string path, HostFault fault) {
  return {std::string(doing), std::move(path), platform::ReasonOf(fault)};
}

}  // namespace kormel::files
