#ifndef JEX_PLATFORM_SYSTEM_H_
#define JEX_PLATFORM_SYSTEM_H_

#include <cstdint>
#include <string>

namespace jex {

// Local time of day in hundredths of a second since midnight.
int64_t clock_hundredths();

// Milliseconds of a steady clock that is cheap to read (a few
// milliseconds coarse): for deciding when to show progress.
int64_t steady_millis();
// Today's local date.
void local_today(int* year, int* month, int* day);

// Runs |command| through the command processor: the program named by
// COMSPEC when set (with "-c" when its file name ends in "sh", "/c"
// otherwise), else /bin/sh -c. Waits for it and returns its exit status;
// -1 when the processor cannot be found or started.
int run_command(const std::string& command);

// The directory of the running program, with a trailing '/': from the link
// |self_exe| (normally /proc/self/exe) where it can be read, else from
// argument 0 when it holds a '/', else from argument 0 looked up along
// PATH. Empty when none of these tells it: the working directory is never
// taken just because it is the working directory.
std::string program_directory(const char* argv0,
                              const char* self_exe = "/proc/self/exe");

// |path| with a leading "~/" standing for $HOME/; any other path as it is.
std::string expand_home(const std::string& path);

// True when |path| names an existing file or directory (links followed).
bool path_exists(const std::string& path);
// True when |path| names an existing directory (links followed).
bool is_directory(const std::string& path);
// The process's working directory, "/" when it cannot be read.
std::string working_directory();
// |path| made absolute, with every link, "." and ".." resolved; empty when
// it cannot be (a directory of it is missing or cannot be searched).
std::string resolved_path(const std::string& path);

// The whole text of the file |path| (a small system file such as one in
// /proc or /sys); false when it cannot be read.
bool read_text(const char* path, std::string* text);

// Whether the descriptor |fd| is a terminal.
bool is_terminal(int fd);
// Device and inode of the file open on |fd| when it is a regular file;
// false otherwise.
bool regular_file_identity(int fd, uint64_t* device, uint64_t* inode);

// The soft limit of open files; a very large number when there is none.
uint64_t open_file_limit();

// Prepares the process for a walk; called before anything is opened.
// Opens standard input, output and error on /dev/null when they are
// closed, so that no file the run opens takes their place; raises the
// open-file limit to its hard maximum, so that deep trees can be walked
// with one descriptor per level; and ignores SIGPIPE and SIGXFSZ, so that
// a closed pipe and a file-size limit are errors of the write (EPIPE,
// EFBIG) instead of killing the run (commands run later get the signals'
// default back). Returns the standard streams that were closed, as the
// bits 1 << fd: what the run writes to them reaches nobody.
int prepare_process();

}  // namespace jex

#endif  // JEX_PLATFORM_SYSTEM_H_
