/*
 * Starts threads through one process-wide starter, empty by default, and turns a refusal into a
 * false result.
 */
#include "platform/thread_start.h"

#include <new>
#include <system_error>
#include <utility>

namespace jex {

namespace {

ThreadStarter& starter() {
  static ThreadStarter installed;
  return installed;
}

}  // namespace

// |thread| must not hold a joinable thread: assigning over one ends the process.
bool start_thread(std::function<void()> body, std::thread* thread) {
  try {
    *thread =
        starter() ? starter()(std::move(body)) : std::thread(std::move(body));
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void set_thread_starter(ThreadStarter starter_function) {
  starter() = std::move(starter_function);
}

}  // namespace jex
