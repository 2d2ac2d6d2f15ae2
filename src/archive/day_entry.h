// Today's entry and the new day copy: the day-file rule (files/day_rule.h)
// applied to a stored entry read back as a stream. The rule decides; this
// only feeds it the decoded entry and says, for the writer, what the new
// entry then holds.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/byte_source.h"
#include "base/run_date.h"

namespace kormel::archive {

/// Whether the stored entry belongs to the run of `run`, whose day copy
/// was changed at `dayCopyNs`.
bool OfRunDay(const EntryFacts& entry, const base::RunDate& run, std::int64_t dayCopyNs);

/// Reads the stored entry to its end (so that one that does not read back
/// fails, whatever its day) and, when it is of the run's day, weighs the new
/// content against it: the day copy alone when it replaces the entry,
/// otherwise the entry's bytes up to its first 1Ah, the line end the rule
/// puts between, and the day copy.
NewContent WeighStored(ByteSource& stored, ByteSource& fresh, bool ofRunDay);

}  // namespace kormel::archive
