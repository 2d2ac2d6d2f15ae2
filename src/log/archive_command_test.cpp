#include "log/archive_command.h"

#include <gtest/gtest.h>

#include "log/run_command.h"

namespace kormel::log {
namespace {

run::RunSettings Settings(run::ArchiverKind archiver, const char* extension,
                          const std::string& destination) {
  run::RunSettings settings;
  settings.archiver = archiver;
  settings.archiveExtension = extension;
  settings.items[run::item::kDestination] = destination;
  return settings;
}

TEST(ArchiveCommandText, JoinsVerbArchiveAndDayCopyAsConfigured) {
  using run::ArchiverKind;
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
    const run::RunSettings settings =
        Settings(run::ArchiverKind::arj, "ARJ", std::string(length - 1, 'd') + "/");
    const std::size_t monthly = ArchiveCommandText(settings, "03", "076").size();
    const std::size_t daily = ArchiveCommandText(settings, "076", "076").size();
    EXPECT_EQ(monthly, 27 + 2 * length);
    EXPECT_EQ(daily, 28 + 2 * length);
    EXPECT_EQ(daily <= kMaxCommandLength, length <= 48) << length;
  }
}

TEST(ShellQuoted, MakesOneWordThatTheShellTakesLiterally) {
  EXPECT_EQ(ShellQuoted("/srv/fido/logs/FDLOG03.ZIP"), "'/srv/fido/logs/FDLOG03.ZIP'");
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellQuoted("$(rm -rf x) `y` a b"), "'$(rm -rf x) `y` a b'");
  EXPECT_EQ(ShellQuoted(""), "''");
}

TEST(HostArchiveCommand, QuotesBothHostPaths) {
  EXPECT_EQ(HostArchiveCommand(run::ArchiverKind::zip, "/srv/fido/logs/FDLOG03.ZIP",
                               "/srv/fido/logs/FDLOG.076"),
            "PKZIP '/srv/fido/logs/FDLOG03.ZIP' '/srv/fido/logs/FDLOG.076'");
  EXPECT_EQ(HostArchiveCommand(run::ArchiverKind::lzh, "/a b/FDLOG076.LZH", "/a b/FDLOG.076"),
            "LHA A '/a b/FDLOG076.LZH' '/a b/FDLOG.076'");
}

}  // namespace
}  // namespace kormel::log
