/* A fault-injecting layer over the C library, loaded into the program with
 * LD_PRELOAD by the fault sweep (tests/fault_sweep.sh). It makes one kind
 * of call fail as the system would, with an errno value, so that the
 * program's handling of each failure can be tried from outside.
 *
 * Nothing changes while JEX_FAULT_CALL is unset. Its values and the calls
 * each one covers:
 *
 *   open      open, open64, openat, openat64
 *   read      read, pread, pread64
 *   getdents  getdents64, and syscall(SYS_getdents64, ...)
 *   stat      stat, lstat, fstat, fstatat, statx (and their 64 forms)
 *   close     close
 *   write     write, writev
 *   lseek     lseek, lseek64
 *   malloc    malloc, calloc, realloc (NULL with ENOMEM)
 *   thread    pthread_create (returns the errno value, EAGAIN by default)
 *
 * Calls are counted from the start of main (the program's own start-up,
 * the loader's and the runtime's, is left alone), over all threads.
 * Which of them fail:
 *
 *   JEX_FAULT_NTH=n      the n-th call of the kind (1 is the first); with
 *   JEX_FAULT_TIMES=k    k calls from the n-th on (0: every one from it)
 *   JEX_FAULT_SEED=s     each call with a chance of one in
 *   JEX_FAULT_ODDS=m     (default 20), decided by s and the call's count
 *   JEX_FAULT_PATH=text  only calls on a path that holds |text|, and calls
 *                        on descriptors opened from such a path
 *   JEX_FAULT_FD=d       only calls on descriptor d (and no call by path);
 *                        without NTH or SEED, every call that PATH or FD
 *                        picks fails
 *   JEX_FAULT_ERRNO=EIO  the errno value, by name or number; each kind has
 *                        a default (EACCES for open, ENOMEM for malloc,
 *                        EAGAIN for thread, EIO otherwise)
 *   JEX_FAULT_PROGRAM=p  only in a program whose argv[0] ends in p, so that
 *                        a wrapper (timeout, env) that runs it is spared
 *   JEX_FAULT_REPORT=f   at exit, one line "<calls> <failed>" is written
 *                        to file f: the calls of the kind counted and the
 *                        ones made to fail. A run with neither NTH, SEED
 *                        nor PATH only counts.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum kind {
  K_NONE,
  K_OPEN,
  K_READ,
  K_GETDENTS,
  K_STAT,
  K_CLOSE,
  K_WRITE,
  K_LSEEK,
  K_MALLOC,
  K_THREAD
};

static const struct {
  const char* name;
  enum kind kind;
  int default_errno;
} kinds[] = {
    {"open", K_OPEN, EACCES},      {"read", K_READ, EIO},
    {"getdents", K_GETDENTS, EIO}, {"stat", K_STAT, EIO},
    {"close", K_CLOSE, EIO},       {"write", K_WRITE, EIO},
    {"lseek", K_LSEEK, EIO},       {"malloc", K_MALLOC, ENOMEM},
    {"thread", K_THREAD, EAGAIN},
};

static const struct {
  const char* name;
  int value;
} errno_names[] = {
    {"EIO", EIO},       {"EACCES", EACCES},
    {"EPERM", EPERM},   {"ENOENT", ENOENT},
    {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
    {"ENOMEM", ENOMEM}, {"EAGAIN", EAGAIN},
    {"EINTR", EINTR},   {"ENOSPC", ENOSPC},
    {"EBADF", EBADF},   {"EFBIG", EFBIG},
    {"ESTALE", ESTALE}, {"ELOOP", ELOOP},
    {"EINVAL", EINVAL}, {"EOVERFLOW", EOVERFLOW},
};

/* The settings, read once before main. */
static enum kind target = K_NONE;
static int fault_errno;
static uint64_t nth; /* 0: not by count */
static uint64_t times = 1;
static uint64_t seed;
static int seeded;
static uint64_t odds = 20;
static const char* path_part;
static int fault_fd = -1;
static const char* report_path;

/* Set once main runs: calls before it are neither counted nor failed. */
static volatile int armed;
static uint64_t calls; /* of the target kind, counted atomically */
static uint64_t failed;

/* Descriptors opened from a path that holds path_part. */
#define TRACKED_FDS 65536
static unsigned char tracked[TRACKED_FDS];

/* The C library's own allocator, which dlsym itself may need. */
extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

static int errno_by_name(const char* text) {
  for (size_t i = 0; i < sizeof errno_names / sizeof errno_names[0]; ++i) {
    if (strcmp(text, errno_names[i].name) == 0) return errno_names[i].value;
  }
  return atoi(text);
}

static uint64_t number(const char* name, uint64_t otherwise) {
  const char* text = getenv(name);
  return text != NULL && *text != '\0' ? strtoull(text, NULL, 10) : otherwise;
}

__attribute__((constructor)) static void read_settings(void) {
  const char* call = getenv("JEX_FAULT_CALL");
  if (call == NULL) return;
  for (size_t i = 0; i < sizeof kinds / sizeof kinds[0]; ++i) {
    if (strcmp(call, kinds[i].name) == 0) {
      target = kinds[i].kind;
      fault_errno = kinds[i].default_errno;
    }
  }
  if (target == K_NONE) {
    fprintf(stderr, "fault_shim: unknown JEX_FAULT_CALL %s\n", call);
    _exit(125);
  }
  const char* e = getenv("JEX_FAULT_ERRNO");
  if (e != NULL && *e != '\0') fault_errno = errno_by_name(e);
  nth = number("JEX_FAULT_NTH", 0);
  times = number("JEX_FAULT_TIMES", 1);
  seeded = getenv("JEX_FAULT_SEED") != NULL;
  seed = number("JEX_FAULT_SEED", 0);
  odds = number("JEX_FAULT_ODDS", 20);
  if (odds == 0) odds = 1;
  path_part = getenv("JEX_FAULT_PATH");
  if (path_part != NULL && *path_part == '\0') path_part = NULL;
  report_path = getenv("JEX_FAULT_REPORT");
  const char* fd = getenv("JEX_FAULT_FD");
  if (fd != NULL && *fd != '\0') fault_fd = atoi(fd);
}

__attribute__((destructor)) static void write_report(void) {
  if (target == K_NONE || report_path == NULL) return;
  armed = 0;
  FILE* f = fopen(report_path, "w");
  if (f == NULL) return;
  fprintf(f, "%llu %llu\n", (unsigned long long)__atomic_load_n(&calls, 0),
          (unsigned long long)__atomic_load_n(&failed, 0));
  fclose(f);
}

static uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb53fe85a840dULL;
  x ^= x >> 33;
  return x;
}

/* Whether a call on |path| is one that may fail. */
static int path_matches(const char* path) {
  if (fault_fd >= 0) return 0;
  return path_part == NULL || (path != NULL && strstr(path, path_part) != NULL);
}

/* Whether a call on descriptor |fd| is one that may fail. */
static int fd_matches(int fd) {
  if (fault_fd >= 0) return fd == fault_fd;
  return path_part == NULL || (fd >= 0 && fd < TRACKED_FDS && tracked[fd]);
}

/* Whether this call of kind |k| fails; |picked| tells whether JEX_FAULT_PATH
 * and JEX_FAULT_FD let it. */
static int should_fail(enum kind k, int picked) {
  if (k != target || !armed || !picked) return 0;
  const uint64_t count = __atomic_add_fetch(&calls, 1, __ATOMIC_RELAXED);
  int fail;
  if (nth > 0) {
    fail = count >= nth && (times == 0 || count - nth < times);
  } else if (seeded) {
    fail = mix(seed * 0x9e3779b97f4a7c15ULL + count) % odds == 0;
  } else {
    fail = path_part != NULL || fault_fd >= 0;
  }
  if (fail) __atomic_add_fetch(&failed, 1, __ATOMIC_RELAXED);
  return fail;
}

static void track(int fd, const char* path) {
  if (path_part != NULL && fd >= 0 && fd < TRACKED_FDS) {
    tracked[fd] = path != NULL && strstr(path, path_part) != NULL;
  }
}

/* main runs with the faults armed. */
typedef int (*main_function)(int, char**, char**);
static main_function real_main;

static int armed_main(int argc, char** argv, char** envp) {
  const char* program = getenv("JEX_FAULT_PROGRAM");
  const size_t length = program != NULL ? strlen(program) : 0;
  const size_t own = argc > 0 ? strlen(argv[0]) : 0;
  if (program == NULL ||
      (own >= length && strcmp(argv[0] + own - length, program) == 0)) {
    armed = 1;
  } else {
    target = K_NONE; /* nor a report */
  }
  return real_main(argc, argv, envp);
}

int __libc_start_main(main_function main, int argc, char** argv,
                      void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
  typedef int (*start_function)(main_function, int, char**, void (*)(void),
                                void (*)(void), void (*)(void), void*);
  start_function start = (start_function)next("__libc_start_main");
  real_main = main;
  return start(armed_main, argc, argv, init, fini, rtld_fini, stack_end);
}

/* Opening. */

static int mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
             ? va_arg(args, int)
             : 0;
}

enum open_form { OPEN, OPEN64, OPENAT, OPENAT64 };
static const char* const open_names[] = {"open", "open64", "openat",
                                         "openat64"};
static void* open_reals[4];

/* Every form of open: fails, or opens and notes the descriptor. */
static int open_checked(enum open_form form, int dir, const char* path,
                        int flags, va_list args) {
  const int mode = mode_of(flags, args);
  if (should_fail(K_OPEN, path_matches(path))) {
    errno = fault_errno;
    return -1;
  }
  if (open_reals[form] == NULL) open_reals[form] = next(open_names[form]);
  typedef int (*open_function)(const char*, int, ...);
  typedef int (*openat_function)(int, const char*, int, ...);
  const int fd =
      form == OPENAT || form == OPENAT64
          ? ((openat_function)open_reals[form])(dir, path, flags, mode)
          : ((open_function)open_reals[form])(path, flags, mode);
  track(fd, path);
  return fd;
}

#define DEFINE_OPEN(name, form, ...)                           \
  int name(__VA_ARGS__ const char* path, int flags, ...) {     \
    va_list args;                                              \
    va_start(args, flags);                                     \
    const int fd = open_checked(form, dir, path, flags, args); \
    va_end(args);                                              \
    return fd;                                                 \
  }

/* The forms without a directory see AT_FDCWD as their |dir|. */
static const int dir = AT_FDCWD;
DEFINE_OPEN(open, OPEN)
DEFINE_OPEN(open64, OPEN64)
DEFINE_OPEN(openat, OPENAT, int dir, )
DEFINE_OPEN(openat64, OPENAT64, int dir, )

/* Reading, writing, seeking, closing. */

#define FAIL_ON_FD(k, fd, failure)      \
  if (should_fail(k, fd_matches(fd))) { \
    errno = fault_errno;                \
    return failure;                     \
  }

#define REAL(type, name)        \
  static __typeof__(type) real; \
  if (real == NULL) real = (type)next(name)

ssize_t read(int fd, void* buffer, size_t n) {
  FAIL_ON_FD(K_READ, fd, -1);
  REAL(ssize_t(*)(int, void*, size_t), "read");
  return real(fd, buffer, n);
}

ssize_t pread(int fd, void* buffer, size_t n, off_t offset) {
  FAIL_ON_FD(K_READ, fd, -1);
  REAL(ssize_t(*)(int, void*, size_t, off_t), "pread");
  return real(fd, buffer, n, offset);
}

ssize_t pread64(int fd, void* buffer, size_t n, off_t offset) {
  FAIL_ON_FD(K_READ, fd, -1);
  REAL(ssize_t(*)(int, void*, size_t, off_t), "pread64");
  return real(fd, buffer, n, offset);
}

ssize_t write(int fd, const void* buffer, size_t n) {
  FAIL_ON_FD(K_WRITE, fd, -1);
  REAL(ssize_t(*)(int, const void*, size_t), "write");
  return real(fd, buffer, n);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  FAIL_ON_FD(K_WRITE, fd, -1);
  REAL(ssize_t(*)(int, const struct iovec*, int), "writev");
  return real(fd, parts, count);
}

off_t lseek(int fd, off_t offset, int whence) {
  FAIL_ON_FD(K_LSEEK, fd, -1);
  REAL(off_t(*)(int, off_t, int), "lseek");
  return real(fd, offset, whence);
}

off_t lseek64(int fd, off_t offset, int whence) {
  FAIL_ON_FD(K_LSEEK, fd, -1);
  REAL(off_t(*)(int, off_t, int), "lseek64");
  return real(fd, offset, whence);
}

int close(int fd) {
  /* A failing close still releases the descriptor, as Linux does. */
  const int fail = should_fail(K_CLOSE, fd_matches(fd));
  if (fd >= 0 && fd < TRACKED_FDS) tracked[fd] = 0;
  REAL(int (*)(int), "close");
  const int result = real(fd);
  if (fail) {
    errno = fault_errno;
    return -1;
  }
  return result;
}

/* Directory listings. */

ssize_t getdents64(int fd, void* buffer, size_t n) {
  FAIL_ON_FD(K_GETDENTS, fd, -1);
  REAL(ssize_t(*)(int, void*, size_t), "getdents64");
  return real(fd, buffer, n);
}

long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (int i = 0; i < 6; ++i) a[i] = va_arg(args, long);
  va_end(args);
  if (number == SYS_getdents64) {
    FAIL_ON_FD(K_GETDENTS, (int)a[0], -1);
  }
  REAL(long (*)(long, ...), "syscall");
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

/* File status. */

int stat(const char* path, struct stat* st) {
  if (should_fail(K_STAT, path_matches(path))) {
    errno = fault_errno;
    return -1;
  }
  REAL(int (*)(const char*, struct stat*), "stat");
  return real(path, st);
}

int lstat(const char* path, struct stat* st) {
  if (should_fail(K_STAT, path_matches(path))) {
    errno = fault_errno;
    return -1;
  }
  REAL(int (*)(const char*, struct stat*), "lstat");
  return real(path, st);
}

int fstat(int fd, struct stat* st) {
  FAIL_ON_FD(K_STAT, fd, -1);
  REAL(int (*)(int, struct stat*), "fstat");
  return real(fd, st);
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  const int on_path = *path == '\0' ? fd_matches(dir) : path_matches(path);
  if (should_fail(K_STAT, on_path)) {
    errno = fault_errno;
    return -1;
  }
  REAL(int (*)(int, const char*, struct stat*, int), "fstatat");
  return real(dir, path, st, flags);
}

int statx(int dir, const char* path, int flags, unsigned mask,
          struct statx* st) {
  const int on_path = *path == '\0' ? fd_matches(dir) : path_matches(path);
  if (should_fail(K_STAT, on_path)) {
    errno = fault_errno;
    return -1;
  }
  REAL(int (*)(int, const char*, int, unsigned, struct statx*), "statx");
  return real(dir, path, flags, mask, st);
}

/* Memory and threads: only by count or by chance, never by path. */

static int unfiltered(void) { return path_part == NULL && fault_fd < 0; }

void* malloc(size_t n) {
  if (should_fail(K_MALLOC, unfiltered())) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_malloc(n);
}

void* calloc(size_t count, size_t n) {
  if (should_fail(K_MALLOC, unfiltered())) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_calloc(count, n);
}

void* realloc(void* old, size_t n) {
  if (n > 0 && should_fail(K_MALLOC, unfiltered())) {
    errno = ENOMEM;
    return NULL;
  }
  return __libc_realloc(old, n);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                   void* (*body)(void*), void* argument) {
  if (should_fail(K_THREAD, unfiltered())) return fault_errno;
  REAL(int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*),
       "pthread_create");
  return real(thread, attributes, body, argument);
}
