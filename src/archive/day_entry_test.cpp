/*
 * Checks what WeighStored reports for pairs of stored and fresh text held in memory. One test runs
 * a table of entries of the run's day; the other checks that an entry of another day is replaced
 * yet read out.
 */
#include "archive/day_entry.h"

#include <gtest/gtest.h>

namespace kormel::archive {
namespace {

Bytes Of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The rule's own cases live with it; these show what the writer is told.
TEST(WeighStoredTest, SaysWhatTheNewEntryHoldsWhenTheCopyFollowsTodaysEntry) {
  struct Case {
    const char* stored;
    const char* fresh;
    bool keepsOld;
    std::uint64_t kept;
    bool crLf;
  };
  // In "a\r\ntorn" the 7 kept bytes are 1 + 2 + 4. The letter after \x1a must be no hex digit, or
  // the escape would swallow it; the n of "never" ends it.
  const Case cases[] = {
      {"a\r\nb\r\n", "a\r\nb\r\nc\r\n", false, 0, false},
      {"a\r\nhalf a line\r\n", "a\r\nhalf a line, now whole\r\n", false, 0, false},
      {"a\r\nb\r\n", "c\r\n", true, 6, false},
      {"a\r\nb\r\n", "a\r\n", true, 6, false},
      {"a\r\ntorn", "c\r\n", true, 7, true},
      {"a\r\n\x1anever read\r\n", "b\r\n", true, 3, false},
      {"a\x1a", "b\r\n", true, 1, true},
      {"\x1a", "b\r\n", false, 0, false},
  };
  for (const Case& c : cases) {
    // Reading uses a source up, so each case makes its own pair.
    HeldBytes stored(Of(c.stored)), fresh(Of(c.fresh));
    const NewContent content = WeighStored(stored, fresh, true);
    EXPECT_EQ(content.keepsOld, c.keepsOld) << c.stored << " | " << c.fresh;
    if (c.keepsOld) {
      EXPECT_EQ(content.keptLength, c.kept) << c.stored;
      EXPECT_EQ(content.crLfBetween, c.crLf) << c.stored;
    }
  }
}

TEST(WeighStoredTest, AnEntryOfAnotherDayIsReplacedButStillReadToItsEnd) {
  HeldBytes stored(Of("a\r\nb\r\n")), fresh(Of("c\r\n"));
  EXPECT_FALSE(WeighStored(stored, fresh, false).keepsOld);
  std::uint8_t probe[1];
  // The probe has room for one byte, so 0 can only mean the end; an undrained source would give a
  // byte here.
  EXPECT_EQ(stored.Read(probe), 0u);
}

}  // namespace
}  // namespace kormel::archive
