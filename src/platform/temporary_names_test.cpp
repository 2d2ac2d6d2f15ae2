#include "platform/temporary_names.h"

#include <gtest/gtest.h>

namespace kormel::platform {
namespace {

TEST(TemporaryLeaf, HiddenBesideItsFileAndUniqueByItsNumber) {
  EXPECT_EQ(TemporaryLeaf("FDLOG.076", 0x0123456789abcdefu), ".FDLOG.076.0123456789abcdef.tmp");
  EXPECT_EQ(TemporaryLeaf("FDLOG03.ZIP", 1), ".FDLOG03.ZIP.0000000000000001.tmp");
  EXPECT_EQ(TemporaryLeaf("LOGSFDLOG", 0xff), ".LOGSFDLOG.00000000000000ff.tmp");
}

TEST(IsTemporaryLeafOf, OnlyWhatTemporaryLeafMakesForTheStem) {
  struct Case {
    const char* entry;
    const char* stem;
    bool is;
  };
  const Case cases[] = {
      {".FDLOG.076.0123456789abcdef.tmp", "FDLOG", true},
      {".FDLOG.075.0123456789abcdef.tmp", "FDLOG", true},  // another day's
      {".fdlog.076.0123456789abcdef.tmp", "FDLOG", true},  // the case of the disk
      {".LOGSFDLOG.00000000000000ff.tmp", "LOGSFDLOG", true},
      {".FDTRANS.076.0123456789abcdef.tmp", "FDLOG", false},
      {".FDLOG.TMP", "FDLOG", false},  // an old fixed name
      {".FDLOG.076.0123456789abcde.tmp", "FDLOG", false},    // a digit short
      {".FDLOG.076.0123456789ABCDEF.tmp", "FDLOG", false},   // not its digits
      {".FDLOG.076.0123456789abcdef.TMP", "FDLOG", false},
      {".FDLOG.076.0123456789abcdefx.tmp", "FDLOG", false},
      {".FDLOGX.076.0123456789abcdef.tmp", "FDLOG", false},  // another stem
      {".FDLOG.a.b.0123456789abcdef.tmp", "FDLOG", false},
      {"FDLOG.076.0123456789abcdef.tmp", "FDLOG", false},    // not hidden
      {".FDLOG.0123456789abcdef.tmp", "FDLOG", true},        // a leaf without extension
      {".FDLOG..0123456789abcdef.tmp", "FDLOG", false},
      {".0123456789abcdef.tmp", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporaryLeafOf(c.entry, c.stem), c.is) << c.entry << " for " << c.stem;
  }
  // Every name it makes, it knows again, by the stem of its leaf.
  for (const char* leaf : {"FDLOG.076", "FDTRANS.123", "FDLOG03.ZIP", "FDLOG", "a.b.c"}) {
    EXPECT_TRUE(IsTemporaryLeafOf(TemporaryLeaf(leaf, 42), StemOf(leaf))) << leaf;
  }
}

TEST(StemOf, TheLeafUpToItsLastDot) {
  EXPECT_EQ(StemOf("FDLOG.076"), "FDLOG");
  EXPECT_EQ(StemOf("FDLOG"), "FDLOG");
  EXPECT_EQ(StemOf("a.b.c"), "a.b");
  EXPECT_EQ(StemOf(".hidden"), ".hidden");
}

}  // namespace
}  // namespace kormel::platform
