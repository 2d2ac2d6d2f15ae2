// The process's window station and whether it is visible. A console window
// that is merely hidden (a pseudo-console, a minimised window) still belongs
// to the visible station WinSta0 of a logged-on user, so it keeps the key
// prompt; only a station that no desktop of anyone's shows loses it.
#include "platform/window_station.h"

#include "platform/windows_api.h"

namespace kormel::platform::windows {

bool SeenWindowStation(std::optional<std::uint32_t> flags) {
  return flags && (*flags & WSF_VISIBLE) != 0;
}

std::optional<std::uint32_t> ProcessWindowStationFlags() {
  // The handle is the process's own and must not be closed.
  const HWINSTA station = GetProcessWindowStation();
  if (!station) return std::nullopt;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(flags.dwFlags);
}

}  // namespace kormel::platform::windows
