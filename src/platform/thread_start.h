#ifndef JEX_PLATFORM_THREAD_START_H_
#define JEX_PLATFORM_THREAD_START_H_

#include <functional>
#include <thread>

namespace jex {

// Starts a thread that runs |body| into |thread|; false (and |thread|
// untouched) when the system refuses one, for want of memory, of processes
// or of threads. Never throws.
bool start_thread(std::function<void()> body, std::thread* thread);

// How start_thread starts a thread: std::thread's constructor unless a test
// sets another, which may throw std::system_error as a refusing system
// does. An empty function restores the real one. Not for use while threads
// are being started.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;
void set_thread_starter(ThreadStarter starter);

}  // namespace jex

#endif  // JEX_PLATFORM_THREAD_START_H_
