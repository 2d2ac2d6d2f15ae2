// The one way kormel-zip reports that it cannot go on: a message for the
// caller and the exit status that tells the caller what state the archive is in.
#pragma once

#include <stdexcept>
#include <string>

namespace kzip {

enum class Outcome {
  // Nothing was stored; the archive is as it was before the run (an append
  // that was begun has been rolled back, or is left to the next run's roll-back).
  failed = 1,
  // The archive is readable but needs what this program does not write (Zip64,
  // more than 65535 entries, entries or offsets of 4 GiB, a file system without
  // locks); it is untouched, and the caller may store the file with zip instead.
  not_in_place = 3,
};

class Failure : public std::runtime_error {
public:
  explicit Failure(const std::string& message, Outcome outcome = Outcome::failed)
      : std::runtime_error(message), outcome_(outcome) {}
  Outcome outcome() const { return outcome_; }

private:
  Outcome outcome_;
};

}  // namespace kzip
