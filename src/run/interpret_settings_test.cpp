/*
 * Feeds tables of item texts to InterpretSettings and of command tails to CommandLineText, and
 * compares what comes out. WithItems supplies the settings for both tests of the items: one checks
 * the interpreted fields, the other the number of the failure that a bad maintenance day raises.
 */
#include "run/interpret_settings.h"

#include <gtest/gtest.h>

#include "base/failure.h"
#include "run/command_line.h"

namespace kormel::run {
namespace {

using base::ArchivePeriod;
using base::ArchiverKind;
using base::kNo;
using base::kYes;

// Sets just the five items that InterpretSettings reads. The other fields keep their initial
// values, which the rows expecting kNo, none or an empty extension rely on.
base::RunSettings WithItems(const char* fatal, const char* history, const char* archiver,
                            const char* period, const char* day) {
  base::RunSettings settings;
  settings.items[base::item::kFatalErrors] = fatal;
  settings.items[base::item::kTransmissionHistory] = history;
  settings.items[base::item::kArchiver] = archiver;
  settings.items[base::item::kArchivePeriod] = period;
  settings.items[base::item::kMaintenanceDay] = day;
  return settings;
}

TEST(InterpretSettings, TurnsTheItemsIntoTheOptions) {
  // Letters match in either case, but a leading blank is not skipped: " Y" stays kNo and " Z"
  // chooses no archiver. The day is more lenient: " 15 " gives 15, "&H1F" is hexadecimal for 31,
  // "14.5" gives 14, and "abc" or an empty item gives 0.
  const struct {
    const char *fatal, *history, *archiver, *period, *day;
    std::int16_t wantFatal, wantHistory;
    ArchiverKind wantArchiver;
    const char* wantExtension;
    ArchivePeriod wantPeriod;
    std::int16_t wantDay;
  } cases[] = {
      {"Y", "Y", "Z", "M", "31",
       kYes, kYes, ArchiverKind::zip, "ZIP", ArchivePeriod::monthly, 31},
      {"y", "yes", "zip", "d", " 15 ",
       kYes, kYes, ArchiverKind::zip, "ZIP", ArchivePeriod::daily, 15},
      {"Yes", "N", "lha", "daily", "&H1F",
       kYes, kNo, ArchiverKind::lzh, "LZH", ArchivePeriod::daily, 31},
      {"no", "", "Arj", "Monthly", "-3",
       kNo, kNo, ArchiverKind::arj, "ARJ", ArchivePeriod::monthly, -3},
      {" Y", "n", "P", "weekly", "",
       kNo, kNo, ArchiverKind::none, "", ArchivePeriod::none, 0},
      {"", "", "", "", "abc",
       kNo, kNo, ArchiverKind::none, "", ArchivePeriod::none, 0},
      {"Y", "Y", " Z", "M", "14.5",
       kYes, kYes, ArchiverKind::none, "", ArchivePeriod::monthly, 14},
  };
  for (const auto& c : cases) {
    // Made anew for each row, since InterpretSettings leaves unmatched fields alone and an earlier
    // row's values would show through.
    base::RunSettings settings = WithItems(c.fatal, c.history, c.archiver, c.period, c.day);
    InterpretSettings(settings);
    SCOPED_TRACE(std::string(c.fatal) + "|" + c.history + "|" + c.archiver + "|" + c.period + "|" +
                 c.day);
    EXPECT_EQ(settings.fatalErrors, c.wantFatal);
    EXPECT_EQ(settings.transmissionHistory, c.wantHistory);
    EXPECT_EQ(settings.archiver, c.wantArchiver);
    EXPECT_EQ(settings.archiveExtension, c.wantExtension);
    EXPECT_EQ(settings.archivePeriod, c.wantPeriod);
    EXPECT_EQ(settings.maintenanceDay, c.wantDay);
  }
}

TEST(InterpretSettings, RaisesTheNumberOfABadMaintenanceDay) {
  // 40000 is above 32767, the most a 16-bit day can hold, so it overflows; "15.5%" is a type
  // mismatch, although "14.5" above is accepted.
  for (const auto& [day, number] :
       {std::pair{"40000", base::error::kOverflow}, {"15.5%", base::error::kTypeMismatch}}) {
    base::RunSettings settings = WithItems("Y", "Y", "Z", "M", day);
    try {
      InterpretSettings(settings);
      // Without this line a day that raises nothing would pass, as the only check sits in the
      // handler.
      ADD_FAILURE() << day << " was accepted";
    } catch (const base::Failure& failure) {
      EXPECT_EQ(failure.number(), number) << day;
    }
  }
}

TEST(CommandLineText, DropsLeadingBlanksCutsAtCrOrNulAndUpperCases) {
  using namespace std::string_literals;
  // Only leading spaces are dropped, so "\t1" and "1 " stay whole. The s suffix keeps the NUL and
  // the d behind it in the tail, which a plain literal would lose. The byte \xe4 is outside a to z
  // and stays unchanged.
  const struct {
    std::string tail;
    std::string want;
  } cases[] = {
      {"", ""},         {"   ", ""},        {"2", "2"},       {" 1", "1"},         {"1 ", "1 "},
      {"\t1", "\t1"},   {"b", "B"},         {"ab", "AB"},     {"a b", "A B"},      {"b\r", "B"},
      {" x\ry", "X"},   {"c\0d"s, "C"},     {"--help", "--HELP"}, {"\xe4z", "\xe4Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineText(c.tail), c.want) << '"' << c.tail << '"';
}

}  // namespace
}  // namespace kormel::run
