// Preloaded into kormel by the suite of the held mailer log: stops the run
// at the rename that takes the mailer log away to a name of the run's own,
// so that a case can open the log at that very moment, or end the run there.
//
//   PAUSE_DELETION=before|after|die   where: before the rename, after it, or
//                                     end the process right after it (as a
//                                     kill would)
//   PAUSE_DELETION_DIR=DIR            DIR/paused is created at the pause; the
//                                     run goes on when DIR/go exists (or
//                                     after 60 s, so that no case hangs)
//
// Only renames to a name with ".kormel-" in it are touched.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using RenameAt2 = int (*)(int, const char*, int, const char*, unsigned int);

void Pause() {
  const char* dir = std::getenv("PAUSE_DELETION_DIR");
  if (!dir) return;
  const std::string paused = std::string(dir) + "/paused";
  const std::string go = std::string(dir) + "/go";
  const int fd = open(paused.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
  struct stat st;
  for (int waited = 0; waited < 60000 && stat(go.c_str(), &st) != 0; ++waited) usleep(1000);
}

}  // namespace

extern "C" int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath,
                         unsigned int flags) {
  static const auto real = reinterpret_cast<RenameAt2>(dlsym(RTLD_NEXT, "renameat2"));
  const char* mode = std::getenv("PAUSE_DELETION");
  const bool away = mode && std::strstr(newpath, ".kormel-") != nullptr;
  if (away && std::strcmp(mode, "before") == 0) Pause();
  const int result = real(olddirfd, oldpath, newdirfd, newpath, flags);
  if (away && result == 0 && std::strcmp(mode, "after") == 0) Pause();
  if (away && result == 0 && std::strcmp(mode, "die") == 0) kill(getpid(), SIGKILL);
  return result;
}
