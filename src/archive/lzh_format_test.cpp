/*
 * Tests how a listed member becomes facts and how members are compared after writing, on headers
 * made up in memory. Member builds a listed header and Written the new member that matches it, so
 * a test can start from a pair that agrees and change one field.
 */
#include "archive/lzh_format.h"

#include <gtest/gtest.h>

namespace kormel::archive {
namespace {

// A header of 40 bytes and 300 packed ones end at 340, where the tests put a second member.
LzhMemberHeader Member(const char* name, std::uint64_t offset) {
  LzhMemberHeader member;
  member.offset = offset;
  member.header_size = 40;
  member.method_name = "-lh5-";
  member.method = LzhMethod::lh5;
  member.level = 2;
  member.packed_size = 300;
  member.original_size = 1000;
  member.time = 826970401;
  member.crc = 0xBEEF;
  member.name = name;
  return member;
}

LzhNewMember Written(const LzhMemberHeader& m) {
  // The values follow LzhNewMember's field order; unix_mode keeps its default. The method must be
  // set, as it is dereferenced unchecked.
  return LzhNewMember{m.name, m.time, *m.method, m.packed_size, m.original_size, m.crc};
}

TEST(LzhFormatTest, AMembersFactsAreItsNameUnpackedSizeCrcAndTime) {
  const EntryFacts facts = FactsOf(Member("FDLOG.076", 0));
  EXPECT_EQ(facts.name, "FDLOG.076");
  EXPECT_EQ(facts.size, 1000u);
  EXPECT_EQ(facts.crc, 0xBEEFu);
  EXPECT_EQ(facts.modified, 826970401);
}

TEST(LzhFormatTest, AWrittenMemberReadsBackOnlyWithEveryFieldWhereItWasWritten) {
  const LzhMemberHeader found = Member("FDLOG.076", 512);
  EXPECT_TRUE(ReadsBackAs(found, Written(found), 512));
  EXPECT_FALSE(ReadsBackAs(found, Written(found), 0));
  LzhNewMember wanted = Written(found);
  wanted.crc ^= 1;
  EXPECT_FALSE(ReadsBackAs(found, wanted, 512));
  wanted = Written(found);
  wanted.original_size += 1;
  EXPECT_FALSE(ReadsBackAs(found, wanted, 512));
  wanted = Written(found);
  wanted.method = LzhMethod::lh0;
  EXPECT_FALSE(ReadsBackAs(found, wanted, 512));
  LzhMemberHeader level1 = found;
  // Only level 2 is accepted, the level new members are written with.
  level1.level = 1;
  EXPECT_FALSE(ReadsBackAs(level1, Written(found), 512));
}

TEST(LzhFormatTest, MembersCopiedElsewhereAreTheSameButNotOnesChangedOrLeftOut) {
  const std::vector<LzhMemberHeader> before{Member("FDLOG.075", 0), Member("FDLOG.077", 340)};
  // Only the second offset differs, 700 for 340, which the comparison leaves out.
  std::vector<LzhMemberHeader> moved{Member("FDLOG.075", 0), Member("FDLOG.077", 700)};
  EXPECT_TRUE(SameMembers(before, moved));
  moved[1].crc ^= 1;
  EXPECT_FALSE(SameMembers(before, moved));
  EXPECT_FALSE(SameMembers(before, {Member("FDLOG.075", 0)}));
  EXPECT_FALSE(SameMembers(before, {Member("FDLOG.077", 0), Member("FDLOG.075", 340)}));
}

}  // namespace
}  // namespace kormel::archive
