#include "platform/window_station.h"

#include <gtest/gtest.h>

#include "platform/windows_api.h"

namespace kormel::platform::windows {
namespace {

TEST(WindowStationTest, OnlyAStationWithTheVisibleFlagIsSeen) {
  struct Case {
    std::optional<std::uint32_t> flags;
    bool seen;
  };
  const Case cases[] = {
      {WSF_VISIBLE, true},
      {WSF_VISIBLE | 0x100u, true},
      // A service's station, or a task's while nobody is logged on.
      {0u, false},
      {0x100u, false},
      // Windows would not say: no prompt that might wait for ever.
      {std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SeenWindowStation(c.flags), c.seen) << (c.flags ? *c.flags : 0xFFFFFFFFu);
  }
}

// wine runs every program in the visible WinSta0 and cannot make a station
// of a service or of a task that runs while nobody is logged on; what it
// shows here is that the real query reads the flags of a seen one.
TEST(WindowStationTest, TheProcessOfATestRunIsOnAStationThatIsSeen) {
  const std::optional<std::uint32_t> flags = ProcessWindowStationFlags();
  ASSERT_TRUE(flags.has_value());
  EXPECT_TRUE(SeenWindowStation(flags));
}

}  // namespace
}  // namespace kormel::platform::windows
