// A fault injector for the fault suites, preloaded into kormel (LD_PRELOAD):
// it stands between the platform layer and the C library, where a full
// disk, a failing device or a refused rename would answer, so that those
// faults can be staged by any user, without a mount of its own.
//
// KORMEL_FAULTS holds the plan: rules separated by ';', each
//   CALL:PATTERN:NTH:OUTCOME
// for instance write:LOGS/.FDLOG.076.*.tmp:2:EIO.
// CALL is write, pwrite (pwrite and pwrite64: a write at an offset, as
// files changed in place are written), fsync, rename (rename and renameat2),
// unlink (unlink and unlinkat), open (open and openat, plain or fortified)
// or deflate (zlib's, where the archiver compresses: PATTERN is matched
// against "deflate", and the calls counted are those that give output);
// PATTERN is a shell pattern (fnmatch: * ? [...]) for the end of the path
// the call is about (for write, pwrite and fsync the path of the handle,
// for rename either name): it matches a path when "*PATTERN" does, so that a plain
// suffix matches as ever and a * stands for the part of a name a run makes
// its own (LOGS/.FDLOG.076.*.tmp, .ACTIVITY.LOG.kormel-*); a * matches a /
// as well. NTH counts the calls that match the rule, from 1. OUTCOME is an error name (ENOSPC, EIO, EACCES,
// EPERM, EROFS, EBUSY, EXDEV, ENOENT): the NTH call and every later one
// that matches fails with it, as a full disk or a broken device stays so;
// or "short": the NTH write stores only the first half of its bytes; or
// "flip": the NTH write stores all its bytes, the middle one changed, as a
// bad cable or a faulty cache would, and says it stored them as given (the
// NTH deflate gives its output with the middle byte changed, as bad memory
// would); or "run": before the NTH call goes on as ever, the shell command
// KORMEL_FAULTS_COMMAND runs to its end (without the plan), as another
// program that acts at that moment of the run.
// Each fault that strikes is noted, one line, in the file KORMEL_FAULTS_LOG
// names (on standard error without it): a case checks that its fault was
// staged at all.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

namespace {

enum class Call { write, pwrite, fsync, rename, unlink, open, deflate };

struct Rule {
  Call call;
  char pattern[257];  // "*" and the rule's PATTERN
  long nth;
  int error;  // 0: a short write; kRun: the command runs; kFlip: a byte changed
  long seen;
};

constexpr int kMaxRules = 16;
constexpr const char* kCalls[] = {"write", "pwrite", "fsync", "rename", "unlink", "open", "deflate"};
constexpr int kCallCount = sizeof kCalls / sizeof kCalls[0];
constexpr int kRun = -2;
constexpr int kFlip = -3;
Rule rules[kMaxRules];
int ruleCount = -1;  // -1: the plan is not read yet

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName kErrors[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},
                                 {"EPERM", EPERM},   {"EROFS", EROFS},   {"EBUSY", EBUSY},
                                 {"EXDEV", EXDEV},   {"ENOENT", ENOENT}, {"EDQUOT", EDQUOT}};

// A plan that cannot be read stops the program: a case must never pass
// because its fault was never staged.
[[noreturn]] void BadPlan(const char* rule) {
  fprintf(stderr, "fault injector: cannot read the rule \"%s\" of KORMEL_FAULTS\n", rule);
  _exit(126);
}

void ReadRule(char* text) {
  char* fields[4];
  int count = 0;
  char* rest = text;
  for (; count < 4 && rest; ++count) {
    fields[count] = rest;
    char* colon = count < 3 ? strchr(rest, ':') : nullptr;
    if (colon) *colon = '\0';
    rest = colon ? colon + 1 : nullptr;
  }
  if (count != 4 || ruleCount == kMaxRules) BadPlan(text);
  Rule& rule = rules[ruleCount];
  int call = 0;
  while (call < kCallCount && strcmp(fields[0], kCalls[call]) != 0) ++call;
  if (call == kCallCount || strlen(fields[1]) + 1 >= sizeof rule.pattern) BadPlan(fields[0]);
  rule.call = static_cast<Call>(call);
  rule.pattern[0] = '*';
  strcpy(rule.pattern + 1, fields[1]);
  char* end = nullptr;
  rule.nth = strtol(fields[2], &end, 10);
  if (*end != '\0' || rule.nth < 1) BadPlan(fields[2]);
  rule.error = -1;
  const bool writes = rule.call == Call::write || rule.call == Call::pwrite;
  if (strcmp(fields[3], "short") == 0 && writes) rule.error = 0;
  if (strcmp(fields[3], "flip") == 0 && (writes || rule.call == Call::deflate)) rule.error = kFlip;
  if (rule.call == Call::deflate && rule.error != kFlip) BadPlan(fields[3]);
  if (strcmp(fields[3], "run") == 0) rule.error = kRun;
  for (const ErrorName& e : kErrors) {
    if (strcmp(fields[3], e.name) == 0) rule.error = e.value;
  }
  if (rule.error == -1) BadPlan(fields[3]);
  rule.seen = 0;
  ++ruleCount;
}

void ReadPlan() {
  if (ruleCount >= 0) return;
  ruleCount = 0;
  const char* plan = getenv("KORMEL_FAULTS");
  if (!plan) return;
  static char text[4096];
  if (strlen(plan) >= sizeof text) BadPlan(plan);
  strcpy(text, plan);
  for (char* save = nullptr, *rule = strtok_r(text, ";", &save); rule;
       rule = strtok_r(nullptr, ";", &save)) {
    ReadRule(rule);
  }
}

bool Matches(const char* path, const Rule& rule) { return fnmatch(rule.pattern, path, 0) == 0; }

// The path of an open handle, or "" where the host does not say.
void PathOf(int fd, char* path, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, size - 1);
  path[n > 0 ? n : 0] = '\0';
}

// Notes a fault that strikes. The note goes past this file's own open and
// write, so that it counts for no rule.
void Note(Call call, const char* path, const Rule& rule) {
  static auto realOpen = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
  static auto realWrite =
      reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(dlsym(RTLD_NEXT, "write"));
  char note[4400];
  int n = snprintf(note, sizeof note, "%s %s: %s\n", kCalls[static_cast<int>(call)], path,
                   rule.error == kRun    ? "the command runs"
                   : rule.error == kFlip ? "a byte changed"
                   : rule.error          ? strerror(rule.error)
                                      : "short write");
  if (n <= 0) return;
  if (static_cast<size_t>(n) >= sizeof note) n = sizeof note - 1;
  const char* log = getenv("KORMEL_FAULTS_LOG");
  const int fd = log ? realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666) : 2;
  if (fd < 0) return;
  (void)realWrite(fd, note, static_cast<size_t>(n));
  if (fd != 2) close(fd);
}

// Runs KORMEL_FAULTS_COMMAND and waits for it; its own calls are not planned.
void RunCommand() {
  const char* command = getenv("KORMEL_FAULTS_COMMAND");
  if (!command) BadPlan("run, without KORMEL_FAULTS_COMMAND");
  const pid_t child = fork();
  if (child == 0) {
    unsetenv("KORMEL_FAULTS");
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child > 0) {
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "fault injector: the command \"%s\" failed\n", command);
    _exit(126);
  }
}

// The rule that strikes this call, counting it against every rule that
// matches; null when none does.
Rule* Strike(Call call, const char* path, const char* other = nullptr) {
  ReadPlan();
  Rule* struck = nullptr;
  for (int i = 0; i < ruleCount; ++i) {
    Rule& rule = rules[i];
    if (rule.call != call) continue;
    if (!Matches(path, rule) && !(other && Matches(other, rule))) continue;
    ++rule.seen;
    const bool strikes = rule.error > 0 ? rule.seen >= rule.nth : rule.seen == rule.nth;
    if (strikes && !struck) struck = &rule;
  }
  if (struck) Note(call, path, *struck);
  if (struck && struck->error == kRun) {
    RunCommand();
    return nullptr;
  }
  return struck;
}

// The path of NAME taken from the directory handle DIRECTORY, as the *at
// calls take it, in PATH.
void PathAt(int directory, const char* name, char* path, size_t size) {
  if (name[0] == '/' || directory == AT_FDCWD) {
    snprintf(path, size, "%s", name);
    return;
  }
  PathOf(directory, path, size);
  const size_t length = strlen(path);
  snprintf(path + length, size - length, "/%s", name);
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int OpenFault(const char* path, int flags) {
  // Only a file being made or written counts: reading is never refused here.
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) == 0) return 0;
  const Rule* rule = Strike(Call::open, path);
  return rule ? rule->error : 0;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// Writes COUNT bytes through WRITE (the real call, given the bytes and how
// many) as the rule that strikes CALL on FD says, if one does.
template <typename Write>
ssize_t Planned(Call call, int fd, const void* bytes, size_t count, Write write) {
  ReadPlan();
  if (ruleCount == 0 || count == 0) return write(bytes, count);
  char path[4096];
  PathOf(fd, path, sizeof path);
  const Rule* rule = Strike(call, path);
  if (!rule) return write(bytes, count);
  if (rule->error == 0) return write(bytes, count > 1 ? count / 2 : count);
  if (rule->error == kFlip) {
    unsigned char* changed = static_cast<unsigned char*>(malloc(count));
    if (!changed) BadPlan("flip, without memory for the bytes");
    memcpy(changed, bytes, count);
    changed[count / 2] ^= 0xFF;
    const ssize_t n = write(changed, count);
    free(changed);
    return n;
  }
  errno = rule->error;
  return -1;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* bytes, size_t count) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return Planned(Call::write, fd, bytes, count, [&](const void* b, size_t n) { return next(fd, b, n); });
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return Planned(Call::pwrite, fd, bytes, count, [&](const void* b, size_t n) { return next(fd, b, n, offset); });
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return Planned(Call::pwrite, fd, bytes, count, [&](const void* b, size_t n) { return next(fd, b, n, offset); });
}

int fsync(int fd) {
  static auto next = Next<int (*)(int)>("fsync");
  char path[4096];
  PathOf(fd, path, sizeof path);
  if (const Rule* rule = Strike(Call::fsync, path)) {
    errno = rule->error;
    return -1;
  }
  return next(fd);
}

int rename(const char* from, const char* to) {
  static auto next = Next<int (*)(const char*, const char*)>("rename");
  if (const Rule* rule = Strike(Call::rename, to, from)) {
    errno = rule->error;
    return -1;
  }
  return next(from, to);
}

int unlink(const char* path) {
  static auto next = Next<int (*)(const char*)>("unlink");
  if (const Rule* rule = Strike(Call::unlink, path)) {
    errno = rule->error;
    return -1;
  }
  return next(path);
}

int renameat2(int fromDirectory, const char* from, int toDirectory, const char* to,
              unsigned int flags) {
  static auto next = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  char fromPath[4096];
  char toPath[4096];
  PathAt(fromDirectory, from, fromPath, sizeof fromPath);
  PathAt(toDirectory, to, toPath, sizeof toPath);
  if (const Rule* rule = Strike(Call::rename, toPath, fromPath)) {
    errno = rule->error;
    return -1;
  }
  return next(fromDirectory, from, toDirectory, to, flags);
}

int unlinkat(int directory, const char* name, int flags) {
  static auto next = Next<int (*)(int, const char*, int)>("unlinkat");
  char path[4096];
  PathAt(directory, name, path, sizeof path);
  if (const Rule* rule = Strike(Call::unlink, path)) {
    errno = rule->error;
    return -1;
  }
  return next(directory, name, flags);
}

// Compression runs on several threads at once; the plan is counted by one at a time.
int deflate(z_streamp stream, int flush) {
  static auto next = Next<int (*)(z_streamp, int)>("deflate");
  static pthread_mutex_t planLock = PTHREAD_MUTEX_INITIALIZER;
  Bytef* const start = stream->next_out;
  const int result = next(stream, flush);
  const size_t made = static_cast<size_t>(stream->next_out - start);
  if (made > 0) {
    pthread_mutex_lock(&planLock);
    const Rule* rule = Strike(Call::deflate, "deflate");
    pthread_mutex_unlock(&planLock);
    if (rule) start[made / 2] ^= 0xFF;
  }
  return result;
}

int open(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto next = Next<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(path, flags, mode);
}

// What a fortified build calls for an open without a mode.
int __open_2(const char* path, int flags) {
  static auto next = Next<int (*)(const char*, int)>("__open_2");
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(path, flags);
}

int __open64_2(const char* path, int flags) {
  static auto next = Next<int (*)(const char*, int)>("__open64_2");
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(path, flags);
}

int openat(int directory, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(directory, path, flags, mode);
}

int openat64(int directory, const char* path, int flags, ...) {
  static auto next = Next<int (*)(int, const char*, int, ...)>("openat64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (const int error = OpenFault(path, flags)) {
    errno = error;
    return -1;
  }
  return next(directory, path, flags, mode);
}

}  // extern "C"
