/*
 * Checks how the result of a deletion becomes the error number and the sentence the sysop reads.
 * No file is touched: the results are built by hand and given to KeptLogOf, and what comes back is
 * compared. Outcomes with a fixed text stand in one table; a host refusal has its own test, since
 * its number depends on the fault.
 */
#include "log/mailer_log_deletion.h"

#include <gtest/gtest.h>

#include "files/open_faults.h"

namespace kormel::log {
namespace {

using platform::HostFault;
using platform::OutcomeOf;
using platform::UnheldDeletion;
namespace error = base::error;

// A result that also names the path where the lines now stand, as when the log could not return to
// its own name.
platform::UnheldDeletionResult At(UnheldDeletion outcome, std::string where) {
  platform::UnheldDeletionResult result = OutcomeOf(outcome);
  result.where = std::move(where);
  return result;
}

TEST(KeptLogTest, EachWayOfKeepingTheLogHasItsNumberAndSaysWhy) {
  struct Case {
    platform::UnheldDeletionResult result;
    base::ErrorNumber number;
    std::string reason;
  };
  const Case cases[] = {
      {OutcomeOf(UnheldDeletion::deleted), 0, ""},
      {OutcomeOf(UnheldDeletion::changed), error::kPermissionDenied,
       "The mail program has changed it since it was read"},
      {OutcomeOf(UnheldDeletion::heldOpen), error::kPermissionDenied, "Another program has it open"},
      // Lines written where the log could not go back to must be findable.
      {At(UnheldDeletion::heldOpen, "/fido/.A.LOG.kormel-1f"), error::kPermissionDenied,
       "Another program has it open; it is kept as /fido/.A.LOG.kormel-1f"},
      {At(UnheldDeletion::changed, "/fido/.A.LOG.kormel-3d"), error::kPermissionDenied,
       "The mail program has changed it since it was read; it is kept as /fido/.A.LOG.kormel-3d"},
      {OutcomeOf(UnheldDeletion::gone), error::kFileNotFound, "No such file"},
      {At(UnheldDeletion::leftover, "/fido/.A.LOG.kormel-2e"), error::kPathFileAccessError,
       "A run stopped while it deleted the log left /fido/.A.LOG.kormel-2e; put its lines back "
       "into the log or remove it"},
  };
  // The whole reason is compared, so a path mentioned twice would show: leftover has its path
  // inside the sentence and must not get the "it is kept as" ending too.
  for (const Case& c : cases) {
    const KeptLog kept = KeptLogOf(c.result);
    EXPECT_EQ(kept.number, c.number) << c.reason;
    EXPECT_EQ(kept.reason, c.reason);
  }
}

TEST(KeptLogTest, AHostRefusalRaisesWhatARefusedDeletionRaises) {
  // The first number is spelled out and the second is asked of DeletionRefusal, so the test pins
  // one fault and, for the other, only that both ways agree.
  EXPECT_EQ(KeptLogOf(OutcomeOf(UnheldDeletion::refused, HostFault::accessDenied)).number,
            error::kPathFileAccessError);
  EXPECT_EQ(KeptLogOf(OutcomeOf(UnheldDeletion::refused, HostFault::deviceFailure)).number,
            files::DeletionRefusal(HostFault::deviceFailure));
}

}  // namespace
}  // namespace kormel::log
