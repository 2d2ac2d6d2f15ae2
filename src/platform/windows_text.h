// Names and texts between kormel's bytes and Windows' UTF-16, for the
// Windows platform files only.
//
// kormel's names are bytes, as the DOS program's were; they are taken in
// the OEM code page, the one the DOS program and the console use, and
// turned into UTF-16 for the system calls.
#pragma once

#include <string>
#include <string_view>

namespace kormel::platform::windows {

std::wstring WideFromOem(std::string_view text);
/// The OEM text of `text`; `exact` is false when a character has no OEM
/// byte and was replaced.
std::string OemFromWide(std::wstring_view text, bool* exact = nullptr);

/// The UTF-16 form of a host path for the file calls: made absolute
/// (GetFullPathNameW: a name without a drive is on the current drive), and
/// in the \\?\ form when it is too long for the plain one. Empty when the
/// path cannot be made absolute.
std::wstring SystemPath(const std::string& path);

/// Windows' own words for the error code `code` ("Access denied"), in the
/// OEM code page, without the line end and the full stop that end them.
std::string SystemMessage(unsigned long code);

/// Windows' system directory (C:\Windows\System32) and its own directory.
std::wstring SystemDirectory();
std::wstring WindowsDirectory();

}  // namespace kormel::platform::windows
