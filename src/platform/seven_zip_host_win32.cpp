// Windows: 7-Zip's installer records its folder in the registry.
#include "platform/seven_zip_host.h"

#include "platform/windows_api.h"

#include <algorithm>

#include "platform/windows_text.h"

namespace kormel::platform {
namespace {

constexpr const wchar_t* kKey = L"SOFTWARE\\7-Zip";

// A string value of the key in one view of the registry; empty when there is none.
std::wstring ValueOf(DWORD view, const wchar_t* value) {
  DWORD bytes = 0;
  // A value that holds a number or binary data fails the call and so reads as empty, like a
  // missing one.
  const DWORD flags = RRF_RT_REG_SZ | view;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, value, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0)
    return {};
  // The size is in bytes and includes the terminating null: a folder of five characters needs 12
  // bytes, or six wchar_t.
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_LOCAL_MACHINE, kKey, value, flags, nullptr, text.data(), &bytes) != ERROR_SUCCESS) return {};
  // The second call sets the size to what it wrote, so the text can only shrink here. The nulls
  // then go, since one left at the end would make equal folders compare unequal.
  text.resize(std::min<std::size_t>(text.size(), bytes / sizeof(wchar_t)));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

}  // namespace

std::vector<SevenZipName> SevenZipNames() { return {{"7z.exe", true}, {"7za.exe", false}}; }

std::vector<std::string> SevenZipInstalledFolders() {
  std::vector<std::string> folders;
  for (const DWORD view : {static_cast<DWORD>(RRF_SUBKEY_WOW6464KEY), static_cast<DWORD>(RRF_SUBKEY_WOW6432KEY)}) {
    for (const wchar_t* value : {L"Path64", L"Path"}) {
      const std::wstring folder = ValueOf(view, value);
      if (folder.empty()) continue;
      const std::string named = windows::OemFromWide(folder);
      // Searching the list keeps the folders in the order they were found. The comparison is
      // exact, so spellings that differ in case both stay.
      if (std::find(folders.begin(), folders.end(), named) == folders.end()) folders.push_back(named);
    }
  }
  return folders;
}

std::string SevenZipRecordName() { return "HKLM\\SOFTWARE\\7-Zip (Path64, Path)"; }

std::string SevenZipPackageHint() { return "from www.7-zip.org"; }

}  // namespace kormel::platform
