#include "archive/libarchive_loader.h"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#ifndef JEX_LIBARCHIVE_SONAME
#define JEX_LIBARCHIVE_SONAME "libarchive.so.13"
#endif

namespace jex {

namespace {

struct Library {
  std::mutex mutex;
  std::atomic<void*> handle{nullptr};
  std::string error;   // why the last try failed
  bool final = false;  // the failure holds for good
};

Library& library() {
  static auto* loaded = new Library;  // lives as long as the process
  return *loaded;
}

// The errno value a failed load tells of, read from its message (dlopen
// leaves errno alone): EMFILE, ENFILE or ENOMEM when the library's files
// could not be opened or mapped for want of descriptors or memory, which
// may pass; else 0.
int passing_errno(const char* why) {
  if (why == nullptr) return 0;
  for (int err : {EMFILE, ENFILE, ENOMEM}) {
    if (std::strstr(why, std::strerror(err)) != nullptr) return err;
  }
  return 0;
}

// The library's function |name|, loading the library if nobody has yet
// (the program loads it first, where it can say why it cannot).
template <typename Function>
Function real(const char* name) {
  std::string err;
  void* symbol =
      load_libarchive(&err)
          ? dlsym(library().handle.load(std::memory_order_acquire), name)
          : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "libarchive's %s is not to be had. %s\n", name,
                 err.c_str());
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

bool load_libarchive(std::string* err) {
  Library& l = library();
  if (l.handle.load(std::memory_order_acquire) != nullptr) return true;
  std::lock_guard<std::mutex> lock(l.mutex);
  if (l.handle.load(std::memory_order_relaxed) == nullptr && !l.final) {
    // RTLD_LOCAL: the library's names stay out of the program's way; the
    // program's own functions of those names reach it through dlsym.
    void* handle = dlopen(JEX_LIBARCHIVE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      const int load_errno = passing_errno(why);
      l.error = std::string("The archive library cannot be loaded: ") +
                (why != nullptr ? why : JEX_LIBARCHIVE_SONAME);
      l.final = load_errno == 0;
      errno = load_errno;
      *err = l.error;
      return false;
    }
    l.handle.store(handle, std::memory_order_release);
  }
  if (l.handle.load(std::memory_order_relaxed) != nullptr) return true;
  *err = l.error;
  errno = 0;
  return false;
}

}  // namespace jex

// libarchive's functions that the program calls, each passed on to the
// library's own. The function found is kept after the first call.
#define JEX_PASS_ON(name, ...)                                    \
  static const auto function = jex::real<decltype(&name)>(#name); \
  return function(__VA_ARGS__)

extern "C" {

struct archive* archive_read_new(void) {
  JEX_PASS_ON(archive_read_new);
}
int archive_read_free(struct archive* a) { JEX_PASS_ON(archive_read_free, a); }
int archive_read_open1(struct archive* a) {
  JEX_PASS_ON(archive_read_open1, a);
}
int archive_read_open_memory(struct archive* a, const void* buff, size_t size) {
  JEX_PASS_ON(archive_read_open_memory, a, buff, size);
}
int archive_read_next_header(struct archive* a, struct archive_entry** e) {
  JEX_PASS_ON(archive_read_next_header, a, e);
}
int archive_read_data_block(struct archive* a, const void** buff, size_t* size,
                            la_int64_t* offset) {
  JEX_PASS_ON(archive_read_data_block, a, buff, size, offset);
}
int archive_read_set_callback_data(struct archive* a, void* data) {
  JEX_PASS_ON(archive_read_set_callback_data, a, data);
}
int archive_read_set_read_callback(struct archive* a,
                                   archive_read_callback* f) {
  JEX_PASS_ON(archive_read_set_read_callback, a, f);
}
int archive_read_set_seek_callback(struct archive* a,
                                   archive_seek_callback* f) {
  JEX_PASS_ON(archive_read_set_seek_callback, a, f);
}
int archive_read_set_skip_callback(struct archive* a,
                                   archive_skip_callback* f) {
  JEX_PASS_ON(archive_read_set_skip_callback, a, f);
}
int archive_errno(struct archive* a) { JEX_PASS_ON(archive_errno, a); }
const char* archive_error_string(struct archive* a) {
  JEX_PASS_ON(archive_error_string, a);
}
int archive_filter_count(struct archive* a) {
  JEX_PASS_ON(archive_filter_count, a);
}
// The message is formatted here: a variable argument list cannot be
// passed on.
void archive_set_error(struct archive* a, int err, const char* fmt, ...) {
  char message[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  JEX_PASS_ON(archive_set_error, a, err, "%s", message);
}

// What an entry tells.
#define JEX_ENTRY_FACT(type, name) \
  type name(struct archive_entry* e) { JEX_PASS_ON(name, e); }
JEX_ENTRY_FACT(__LA_MODE_T, archive_entry_filetype)
JEX_ENTRY_FACT(const char*, archive_entry_hardlink)
JEX_ENTRY_FACT(int, archive_entry_is_encrypted)
JEX_ENTRY_FACT(time_t, archive_entry_mtime)
JEX_ENTRY_FACT(int, archive_entry_mtime_is_set)
JEX_ENTRY_FACT(unsigned int, archive_entry_nlink)
JEX_ENTRY_FACT(const char*, archive_entry_pathname)
JEX_ENTRY_FACT(const char*, archive_entry_pathname_utf8)
JEX_ENTRY_FACT(la_int64_t, archive_entry_size)
JEX_ENTRY_FACT(int, archive_entry_size_is_set)

// The formats and filters a reader is told to take.
#define JEX_SUPPORT(name) \
  int name(struct archive* a) { JEX_PASS_ON(name, a); }
JEX_SUPPORT(archive_read_support_filter_bzip2)
JEX_SUPPORT(archive_read_support_filter_compress)
JEX_SUPPORT(archive_read_support_filter_gzip)
JEX_SUPPORT(archive_read_support_filter_lz4)
JEX_SUPPORT(archive_read_support_filter_lzip)
JEX_SUPPORT(archive_read_support_filter_lzma)
JEX_SUPPORT(archive_read_support_filter_rpm)
JEX_SUPPORT(archive_read_support_filter_xz)
JEX_SUPPORT(archive_read_support_filter_zstd)
JEX_SUPPORT(archive_read_support_format_7zip)
JEX_SUPPORT(archive_read_support_format_ar)
JEX_SUPPORT(archive_read_support_format_cab)
JEX_SUPPORT(archive_read_support_format_cpio)
JEX_SUPPORT(archive_read_support_format_empty)
JEX_SUPPORT(archive_read_support_format_iso9660)
JEX_SUPPORT(archive_read_support_format_lha)
JEX_SUPPORT(archive_read_support_format_rar)
JEX_SUPPORT(archive_read_support_format_rar5)
JEX_SUPPORT(archive_read_support_format_raw)
JEX_SUPPORT(archive_read_support_format_tar)
JEX_SUPPORT(archive_read_support_format_xar)
JEX_SUPPORT(archive_read_support_format_zip_streamable)

}  // extern "C"
