#ifndef JEX_BASE_SHELF_H_
#define JEX_BASE_SHELF_H_

#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/mutex.h"

namespace jex {

// Objects made once and used again: working memory that a thread takes for
// one job and puts back, so that the jobs allocate nothing once the shelf
// holds one per thread. (A thread_local with a destructor would do the same
// but ends the process when its first use is refused memory.)
template <typename T>
class Shelf {
 public:
  // An object from the shelf, or a new one when the shelf is empty, put
  // back when it goes. Throws std::bad_alloc only when a new one cannot be
  // made.
  class Taken {
   public:
    explicit Taken(Shelf& shelf) : shelf_(shelf) {
      {
        MutexLock lock(&shelf.mutex_);
        if (!shelf.free_.empty()) {
          object_ = std::move(shelf.free_.back());
          shelf.free_.pop_back();
        }
      }
      if (!object_) object_ = std::make_unique<T>();
    }
    ~Taken() {
      MutexLock lock(&shelf_.mutex_);
      try {
        shelf_.free_.push_back(std::move(object_));
      } catch (const std::bad_alloc&) {  // no room: it just goes
      }
    }
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    T& operator*() { return *object_; }
    T* operator->() { return object_.get(); }

   private:
    Shelf& shelf_;
    std::unique_ptr<T> object_;
  };

 private:
  Mutex mutex_;
  std::vector<std::unique_ptr<T>> free_ GUARDED_BY(mutex_);
};

}  // namespace jex

#endif  // JEX_BASE_SHELF_H_
