// Fuzzes the completion of file names against a fixed current directory.
// A name either fails with 52, 64 or 68, or completes to a key that is upper
// case, starts with C:\, holds at most 129 characters and no "." or ".."
// component, matches its components, and completes to itself again.
//
// Input: one byte that picks the current directory (low bits) and whether
// wildcards are allowed (bit 4), then the name.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/failure.h"
#include "base/text.h"
#include "files/file_names.h"

namespace {

using kormel::files::CompletedName;
using kormel::files::CompleteName;
using kormel::files::Wildcards;

[[noreturn]] void Finding(const char* what, std::string_view name) {
  std::fprintf(stderr, "FINDING: %s [%.*s]\n", what, static_cast<int>(name.size()), name.data());
  std::abort();
}

// The root, a usual one, one with dots and mixed case, and one so deep that
// little room is left below it.
constexpr std::array<const char*, 4> kCurrentDirectories = {
    "/", "/srv/fido/mail", "/home/Sysop/.fido/Log.Dir",
    "/srv/fido/a/very/long/directory/name/that/leaves/little/room/below/it/for/more/x/y/z/"
    "0123456789/abcdefghi"};

bool IsForbiddenInKey(char c) {
  if (static_cast<unsigned char>(c) < 0x20) return true;
  return std::string_view("\"+,;<=>[]|/").find(c) != std::string_view::npos;
}

void CheckCompleted(const CompletedName& completed, std::string_view name, Wildcards wildcards) {
  const std::string& key = completed.key;
  if (key.size() < 3 || key.compare(0, 3, "C:\\") != 0) Finding("key does not start with C:\\", name);
  if (key.size() > 129) Finding("key longer than 129", name);

  std::string rebuilt = "C:";
  if (completed.components.empty()) rebuilt += '\\';
  for (const std::string& component : completed.components) {
    if (component.empty()) Finding("empty component", name);
    if (component == "." || component == "..") Finding("dot component", name);
    if (component.find_first_of("\\/") != std::string::npos) Finding("separator inside a component", name);
    rebuilt += '\\';
    rebuilt += kormel::base::UpperCase(component);
  }
  if (rebuilt != key) Finding("key does not match the components", name);

  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    if (c >= 'a' && c <= 'z') Finding("lower case in the key", name);
    if (IsForbiddenInKey(c)) Finding("forbidden character in the key", name);
    if (c == ':' && i != 1) Finding("colon past the drive in the key", name);
    if (wildcards == Wildcards::refused && (c == '*' || c == '?')) Finding("wildcard in the key", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string currentDirectory = kCurrentDirectories[data[0] % kCurrentDirectories.size()];
  const Wildcards wildcards = data[0] & 0x10 ? Wildcards::allowed : Wildcards::refused;
  const std::string_view name(reinterpret_cast<const char*>(data) + 1, size - 1);

  CompletedName completed;
  try {
    completed = CompleteName(name, wildcards, currentDirectory);
  } catch (const kormel::base::Failure& failure) {
    const int number = failure.number();
    if (number != 52 && number != 64 && number != 68) Finding("unexpected error number", name);
    if ((number == 52) != name.empty()) Finding("52 is for the empty name alone", name);
    return 0;
  }
  CheckCompleted(completed, name, wildcards);

  // A completed name is complete: completing it again changes nothing.
  try {
    if (CompleteName(completed.key, wildcards, currentDirectory).key != completed.key) {
      Finding("completing the key again changed it", name);
    }
  } catch (const kormel::base::Failure&) {
    Finding("the key itself is refused", name);
  }
  return 0;
}
