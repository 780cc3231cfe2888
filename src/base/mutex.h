#ifndef JEX_BASE_MUTEX_H_
#define JEX_BASE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/thread_annotations.h"

namespace jex {

class CondVar;

// A mutex the thread safety analysis knows as a lock: fields marked
// GUARDED_BY(mutex) are checked against it at compile time.
class LOCKABLE Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() EXCLUSIVE_LOCK_FUNCTION() { mu_.lock(); }
  void unlock() UNLOCK_FUNCTION() { mu_.unlock(); }
  // Tells the analysis that the caller holds this mutex.
  void assert_held() ASSERT_EXCLUSIVE_LOCK() {}

 private:
  friend class CondVar;
  std::mutex mu_;
};

// Holds |mutex| from construction to destruction.
class SCOPED_LOCKABLE MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) EXCLUSIVE_LOCK_FUNCTION(mutex)
      : mutex_(mutex) {
    mutex_->lock();
  }
  ~MutexLock() UNLOCK_FUNCTION() { mutex_->unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex* const mutex_;
};

// A condition variable. Every wait on one CondVar must hold the same
// Mutex.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Lets go of |mutex| until woken (or woken spuriously), then takes it
  // again before returning.
  void wait(Mutex* mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mu_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // As wait(), but returns after |millis| milliseconds at the latest.
  void wait_for(Mutex* mutex, int millis) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mu_, std::adopt_lock);
    cv_.wait_for(lock, std::chrono::milliseconds(millis));
    lock.release();
  }
  void signal() { cv_.notify_one(); }
  void signal_all() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace jex

#endif  // JEX_BASE_MUTEX_H_
