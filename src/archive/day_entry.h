// Today's entry and the new day copy: whether a stored entry is of the day
// copy's day, and how the two join when it is (replace, or the stored lines
// followed by the new ones), weighed over byte streams.
#pragma once

#include <cstdint>
#include <string>

#include "archive/archive_format.h"
#include "archive/byte_source.h"

namespace kormel::archive {

/// Whether the entry was stored on the calendar day (local time) of the day
/// copy, changed at `dayCopyNs`. A time kept to the even second may have
/// been rounded up across midnight, so a stored 00:00:00 or 00:00:01 counts
/// for the day before as well; on 1 March an entry .060 of the 29 February
/// just before is of the same day.
bool OfTheSameDay(const EntryFacts& entry, std::int64_t dayCopyNs, const std::string& name);

/// Reads the stored entry to its end and the new content as far as needed:
/// when the new content begins with the stored one (up to its first 1Ah, a
/// final CR LF not counted), it replaces it; otherwise the stored bytes up
/// to the first 1Ah come first, with a CR LF unless they end in one.
NewContent Weigh(ByteSource& stored, ByteSource& fresh);

}  // namespace kormel::archive
