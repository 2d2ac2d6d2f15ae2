#include "archive/archive_format.h"

#include <algorithm>

namespace kormel::archive {

UpdateKind PlanUpdate(bool exists, const std::vector<EntryFacts>& entries, const std::string& name,
                      const std::string& archivePath) {
  if (!exists) return UpdateKind::create;
  const auto same = [&](const EntryFacts& entry) { return entry.name == name; };
  const auto count = std::count_if(entries.begin(), entries.end(), same);
  if (count == 0) return UpdateKind::append;
  if (count > 1) Refuse("cannot add " + name + " to", archivePath, "it holds more than one " + name);
  return same(entries.back()) ? UpdateKind::replaceLast : UpdateKind::rewrite;
}

}  // namespace kormel::archive
