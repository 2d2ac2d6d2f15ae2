/*
 * Feeds SizesListed a technical listing written out by hand and checks that names match whole and
 * only after the dashed line.
 */
#include "archive/reader_check.h"

#include <gtest/gtest.h>

namespace kormel::archive {
namespace {

TEST(SizesListedTest, TakesTheSizeOfEachTimeTheNameIsListedAfterTheArchiveItself) {
  const std::string listing =
      "7-Zip [64] 16.02\r\n\r\nListing archive: A.ZIP\r\n\r\n--\r\nPath = A.ZIP\r\nType = zip\r\n"
      "Physical Size = 300\r\n\r\n----------\r\nPath = FDLOG.075\r\nSize = 10\r\n\r\n"
      "Path = FDLOG.076\r\nFolder = -\r\nSize = 2048\r\nPacked Size = 300\r\n\r\n"
      "Path = FDLOG.0766\r\nSize = 5\r\n";
  // FDLOG.0766 begins with the wanted name and must not count.
  EXPECT_EQ(SizesListed(listing, "FDLOG.076"), std::vector<std::uint64_t>{2048});
  EXPECT_EQ(SizesListed(listing, "A.ZIP"), std::vector<std::uint64_t>{});
  // The added entry has bare line feeds, so both line endings are read.
  EXPECT_EQ(SizesListed(listing + "\nPath = FDLOG.076\nSize = 7\n", "FDLOG.076"),
            (std::vector<std::uint64_t>{2048, 7}));
}

}  // namespace
}  // namespace kormel::archive
