// ARJ, written by the ARJ program (Debian's arj; on Windows the sysop's
// own), never in the archive's directory: arj renames the archive it
// changes to a fixed name and back, creates that name following links, and
// removes the archive before renaming its new one in. So it works on a
// second name of the archive (a copy where the host refuses one) inside the
// archiver's own work directory, on a day copy given to it there under the
// entry's name; the result is read back, given the archive's owner, group
// and mode, flushed and renamed over the archive. Entries are listed from
// ARJ's own headers; their data is read back through arj's extraction into
// the work directory, never into the archive's directory.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_format.h"
#include "archive/arj_headers.h"
#include "archive/work_directory.h"

namespace kormel::archive {

class ArjFormat : public ArchiveFormat {
 public:
  /// Finds the ARJ program; fails naming what to install when there is none.
  ArjFormat();
  std::vector<EntryFacts> List(const HostFile& archive) override;
  std::unique_ptr<ByteSource> ReadEntry(const HostFile& archive, const std::string& name) override;
  void Apply(const Update& update) override;

 private:
  void NeedWork(const std::string& archivePath);
  /// The archive's second name (or copy) in the work directory.
  std::string Linked(const HostFile& archive);
  /// The entry `name` of the archive at `path` extracted by arj into a new
  /// work folder `folder`, open, checked against `entry`'s size and CRC.
  HostFile Extracted(const std::string& path, const ArjEntry& entry, const std::string& folder,
                     const std::string& shownAs);
  void RunArj(const std::vector<std::string>& arguments, const std::string& shownAs, const std::string& doing);

  std::string program_;
  std::vector<ArjEntry> entries_;  // of the archive listed
  WorkDirectory work_;
  std::string linked_;
  std::vector<std::unique_ptr<HostFile>> held_;  // files the sources read
  std::string storedName_;                       // the entry extracted to weigh it, and where
  std::string storedPath_;
};

}  // namespace kormel::archive
