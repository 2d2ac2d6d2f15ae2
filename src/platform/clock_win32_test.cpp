#include "platform/clock.h"

#include <gtest/gtest.h>

namespace kormel::platform {
namespace {

TEST(ClockWin32Test, AFileTimeFallsOnItsLocalDay) {
  // Noon UTC is on the same date in every zone within twelve hours of it.
  struct Case {
    std::int64_t seconds;
    CalendarDate date;
  };
  const Case cases[] = {
      {1709208000, {2024, 2, 29}},
      {826977600, {1996, 3, 16}},
      {946728000, {2000, 1, 1}},
  };
  for (const Case& c : cases) {
    const CalendarDate date = LocalDateOf(c.seconds * 1000000000);
    EXPECT_EQ(date.year, c.date.year) << c.seconds;
    EXPECT_EQ(date.month, c.date.month) << c.seconds;
    EXPECT_EQ(date.day, c.date.day) << c.seconds;
  }
}

}  // namespace
}  // namespace kormel::platform
