// ZIP, written by the archiver itself: deflate on the processors the
// process may use, a new entry appended over the old central directory, the
// last entry replaced by cutting the archive at it, each under the journal;
// any other update written once on a copy. Every result is read back from
// the flushed file before it stands.
#pragma once

#include "archive/archive_format.h"
#include "archive/weighing_aside.h"
#include "archive/zip_records.h"

namespace kormel::archive {

class ZipFormat : public ArchiveFormat {
 public:
  std::vector<EntryFacts> List(const HostFile& archive) override;
  std::unique_ptr<ByteSource> ReadEntry(const HostFile& archive, const std::string& name) override;
  void Apply(const Update& update) override;
  bool WeighsAsItWrites() const override { return true; }

 private:
  const CentralEntry& Entry(const std::string& name) const;
  void ReplaceLast(const Update& update);
  bool ChangeInPlace(const Update& update, const CentralEntry* replaced, WeighingAside* aside);
  void WriteOnCopy(const Update& update);

  ArchiveIndex index_;  // of the archive listed
  WeighingAside* aside_ = nullptr;  // the weighing at work, while there is one
};

}  // namespace kormel::archive
