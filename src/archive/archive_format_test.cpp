/*
 * Checks that PlanUpdate chooses the kind of update from whether the archive exists and where the
 * wanted name stands among its entries.
 */
#include "archive/archive_format.h"

#include <gtest/gtest.h>

#include "base/failure.h"

namespace kormel::archive {
namespace {

// Entries that differ in name alone; the other three values are the same for each, so a result can
// depend only on names and their order.
std::vector<EntryFacts> Entries(std::initializer_list<const char*> names) {
  std::vector<EntryFacts> entries;
  for (const char* name : names) entries.push_back(EntryFacts{name, 1, 0, 0});
  return entries;
}

// One entry behind the wanted one is enough to turn replaceLast into rewrite.
TEST(PlanUpdateTest, PicksTheWayAnUpdateGoesFromWhereTheEntryOfTheNameLies) {
  EXPECT_EQ(PlanUpdate(false, {}, "FDLOG.076", "A.ZIP"), UpdateKind::create);
  EXPECT_EQ(PlanUpdate(true, {}, "FDLOG.076", "A.ZIP"), UpdateKind::append);
  EXPECT_EQ(PlanUpdate(true, Entries({"FDLOG.075"}), "FDLOG.076", "A.ZIP"), UpdateKind::append);
  EXPECT_EQ(PlanUpdate(true, Entries({"FDLOG.075", "FDLOG.076"}), "FDLOG.076", "A.ZIP"), UpdateKind::replaceLast);
  EXPECT_EQ(PlanUpdate(true, Entries({"FDLOG.076", "FDLOG.077"}), "FDLOG.076", "A.ZIP"), UpdateKind::rewrite);
  // Names are compared byte for byte: another case is another entry.
  EXPECT_EQ(PlanUpdate(true, Entries({"fdlog.076"}), "FDLOG.076", "A.ZIP"), UpdateKind::append);
}

// The two need not be neighbours.
TEST(PlanUpdateTest, AnArchiveThatHoldsTheNameTwiceIsRefused) {
  EXPECT_THROW(PlanUpdate(true, Entries({"FDLOG.076", "FDLOG.077", "FDLOG.076"}), "FDLOG.076", "A.ZIP"),
               base::Failure);
}

}  // namespace
}  // namespace kormel::archive
