/*
 * Checks the configured command text, its length against the limit, and the quoted line for the
 * interpreter. The text is compared with literals, because it depends on the settings alone.
 * Quoting differs between hosts, so those tests ask the platform for the expected words.
 */
#include "log/archive_command.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "log/run_command.h"
#include "platform/interpreter.h"
#include "test_support.h"

namespace kormel::log {
namespace {

// Fills in just the three settings that the command text is built from.
base::RunSettings Settings(base::ArchiverKind archiver, const char* extension,
                           const std::string& destination) {
  base::RunSettings settings;
  settings.archiver = archiver;
  settings.archiveExtension = extension;
  settings.items[base::item::kDestination] = destination;
  return settings;
}

// The period "05" makes a monthly archive, and "123", equal to the day number, a daily one; the
// day copy's name is the same in both.
TEST(ArchiveCommandText, JoinsVerbArchiveAndDayCopyAsConfigured) {
  using base::ArchiverKind;
  struct Case {
    ArchiverKind archiver;
    const char* extension;
    const char* destination;
    const char* period;
    const char* dayNumber;
    const char* expected;
  } cases[] = {
      {ArchiverKind::zip, "ZIP", "C:\\LOGS\\", "05", "123",
       "PKZIP C:\\LOGS\\FDLOG05.ZIP C:\\LOGS\\FDLOG.123"},
      {ArchiverKind::zip, "ZIP", "C:\\LOGS\\", "123", "123",
       "PKZIP C:\\LOGS\\FDLOG123.ZIP C:\\LOGS\\FDLOG.123"},
      {ArchiverKind::lzh, "LZH", "", "12", "350", "LHA A FDLOG12.LZH FDLOG.350"},
      // Without a final separator the destination is still only a prefix.
      {ArchiverKind::arj, "ARJ", "C:\\ARC", "05", "123",
       "ARJ A C:\\ARCFDLOG05.ARJ C:\\ARCFDLOG.123"},
      {ArchiverKind::none, "", "C:\\LOGS\\", "05", "123", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiveCommandText(Settings(c.archiver, c.extension, c.destination), c.period,
                                 c.dayNumber),
              c.expected);
  }
}

TEST(ArchiveCommandText, FitsTheLimitUpToADestinationOf48Characters) {
  for (std::size_t length : {47, 48, 49}) {
    // The slash counts towards the length, hence one letter fewer.
    const base::RunSettings settings =
        Settings(base::ArchiverKind::arj, "ARJ", std::string(length - 1, 'd') + "/");
    const std::size_t monthly = ArchiveCommandText(settings, "03", "076").size();
    const std::size_t daily = ArchiveCommandText(settings, "076", "076").size();
    // The fixed part is "ARJ A " (6), FDLOG03.ARJ (11), a blank (1) and FDLOG.076 (9), 27 in all;
    // the destination comes twice. A daily archive's name is one longer, so 48 gives 28 + 96 =
    // 124, just the limit, and 49 gives 126.
    EXPECT_EQ(monthly, 27 + 2 * length);
    EXPECT_EQ(daily, 28 + 2 * length);
    EXPECT_EQ(daily <= kMaxCommandLength, length <= 48) << length;
  }
}

// The quoting itself is the interpreter's (platform/interpreter_*_test.cpp).
TEST(HostArchiveCommand, QuotesBothHostPathsForTheInterpreter) {
  // Dereferences the result unchecked, so it may only be given paths that every interpreter can
  // quote.
  const auto word = [](const char* path) { return *platform::QuotedForInterpreter(path); };
  EXPECT_EQ(HostArchiveCommand(base::ArchiverKind::zip, "/srv/fido/logs/FDLOG03.ZIP",
                               "/srv/fido/logs/FDLOG.076"),
            "PKZIP " + word("/srv/fido/logs/FDLOG03.ZIP") + " " + word("/srv/fido/logs/FDLOG.076"));
  EXPECT_EQ(HostArchiveCommand(base::ArchiverKind::lzh, "/a b/FDLOG076.LZH", "/a b/FDLOG.076"),
            "LHA A " + word("/a b/FDLOG076.LZH") + " " + word("/a b/FDLOG.076"));
}

TEST(HostArchiveCommand, RefusesAPathTheInterpreterCannotTakeAsOneWord) {
  for (const char* path : {"/srv/100%/FDLOG.076", "/srv/\"q\"/FDLOG.076"}) {
    const int number = test_support::ErrorOf(
        [&] { HostArchiveCommand(base::ArchiverKind::zip, "/srv/FDLOG03.ZIP", path); });
    // Whether a percent sign or a double quote can be quoted depends on the interpreter: where it
    // can, no error (0) is expected, otherwise 64.
    EXPECT_EQ(number, platform::QuotedForInterpreter(path) ? 0 : base::error::kBadFileName) << path;
  }
}

}  // namespace
}  // namespace kormel::log
