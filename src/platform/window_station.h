// Whether a person can see the process's screen at all, on Windows: a
// program that a scheduled task runs while nobody is logged on, or that a
// service starts, has its window station but no desktop that anyone sees.
// Windows' files only; the key prompt asks it before it waits.
#pragma once

#include <cstdint>
#include <optional>

namespace kormel::platform::windows {

/// True when a window station with the flags `flags` (its UOI_FLAGS) is
/// one a person sees. Flags that could not be read (none) count as unseen:
/// an unattended run must not wait for a key nobody can press.
bool SeenWindowStation(std::optional<std::uint32_t> flags);

/// The UOI_FLAGS of the process's own window station, none when Windows
/// does not tell them.
std::optional<std::uint32_t> ProcessWindowStationFlags();

}  // namespace kormel::platform::windows
