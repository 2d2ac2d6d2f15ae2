// The test hook of the kill tests. With KORMEL_ZIP_KILL_AT set to one of the
// points below, the archiver ends itself at once (as a kill or a power cut
// would) when it gets there, so that the tests can show what the next run
// makes of the state left behind:
//   after-journal    the journal is flushed, the archive not yet touched
//   mid-data         the first piece of the new entry's data is written
//   after-directory  the new directory (an LZH member's header and end
//                    mark) is written and flushed, before the checks (for
//                    a change in place, the journal still there)
// Never set in production; the suites set it for one run.
#pragma once

namespace kormel::archive {

void KillPoint(const char* point);

}  // namespace kormel::archive
