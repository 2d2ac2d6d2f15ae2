// What the unit tests need to see of the order in which the host is asked to
// flush, rename and delete files: a record of those calls as the platform
// layer makes them. Linked into the tests only.
#pragma once

#include <string>
#include <vector>

namespace kormel::platform {

/// While it lives, notes each flush, rename and deletion this process asks
/// of the host, in order, as "sync PATH", "rename FROM TO" and "remove
/// PATH" (a flushed handle by the path it has now); the calls still happen.
/// One at a time.
class HostCallRecord {
 public:
  HostCallRecord();
  ~HostCallRecord();
  HostCallRecord(const HostCallRecord&) = delete;
  HostCallRecord& operator=(const HostCallRecord&) = delete;

  /// The calls noted so far.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  friend void NoteHostCall(const std::string& call);
  std::vector<std::string> calls_;
};

/// Adds `call` to the record that lives now, if one does.
void NoteHostCall(const std::string& call);

}  // namespace kormel::platform
