#include "files/open_faults.h"

#include <gtest/gtest.h>

#include <string>

#include "base/failure.h"

namespace kormel::files {
namespace {

using platform::HostFault;

// A status check of an open file that the host refuses (faked here, as the
// host would answer it) fails as opening the file would have.
TEST(StatusRefusal, RaisesWhatAnOpenInTheSameModeRaisesForTheFault) {
  const struct {
    HostFault fault;
    OpenMode mode;
    base::ErrorNumber want;
  } cases[] = {
      {HostFault::deviceFailure, OpenMode::input, 57}, {HostFault::noDevice, OpenMode::output, 68},
      {HostFault::noMedium, OpenMode::output, 71},     {HostFault::badMedium, OpenMode::append, 72},
      {HostFault::locked, OpenMode::input, 70},        {HostFault::accessDenied, OpenMode::output, 75},
      {HostFault::noDirectory, OpenMode::input, 76},   {HostFault::noMemory, OpenMode::append, 7},
      {HostFault::other, OpenMode::input, 53},         {HostFault::other, OpenMode::output, 67},
      {HostFault::other, OpenMode::append, 75},
  };
  for (const auto& c : cases) {
    try {
      RaiseStatusRefusal(c.fault, c.mode, "/srv/fido/FDLOG.076");
      ADD_FAILURE() << "nothing raised for fault " << static_cast<int>(c.fault);
    } catch (const base::Failure& failure) {
      EXPECT_EQ(failure.number(), c.want) << static_cast<int>(c.fault);
      EXPECT_EQ(base::FailureLine(failure).rfind("kormel: cannot check /srv/fido/FDLOG.076: ", 0), 0u)
          << base::FailureLine(failure);
    }
  }
}

}  // namespace
}  // namespace kormel::files
