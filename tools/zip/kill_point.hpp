// The test hook of the kill tests. With KORMEL_ZIP_KILL_AT set to one of the
// points below, the program kills itself (SIGKILL) when it gets there, as a
// power cut or an impatient sysop would, so that the tests can show what the
// next run makes of the state left behind:
//   after-journal    the journal is flushed, the archive not yet touched
//   mid-data         the first piece of the new entry's data is written
//   after-directory  the new central directory is written and flushed, before
//                    the check (and, for an append, with the journal still there)
#pragma once

namespace kzip {

void kill_point(const char* point);

}  // namespace kzip
