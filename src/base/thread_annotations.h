#ifndef JEX_BASE_THREAD_ANNOTATIONS_H_
#define JEX_BASE_THREAD_ANNOTATIONS_H_

// Clang's thread safety analysis (-Wthread-safety) checks at compile time
// that shared state is touched only with its lock held. Other compilers
// see empty macros. The attributes are documented at
// https://clang.llvm.org/docs/ThreadSafetyAnalysis.html

#if defined(__clang__)
#define JEX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define JEX_THREAD_ANNOTATION(x)
#endif

// A field that may be read or written only with |x| held.
#define GUARDED_BY(x) JEX_THREAD_ANNOTATION(guarded_by(x))
// A pointer whose target may be touched only with |x| held.
#define PT_GUARDED_BY(x) JEX_THREAD_ANNOTATION(pt_guarded_by(x))
// A function that must be called with the locks held.
#define REQUIRES(...) JEX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUSIVE_LOCKS_REQUIRED(...) \
  JEX_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
// A function that must be called without the locks (it takes them).
#define LOCKS_EXCLUDED(...) JEX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// A type that is a lock, and a type that holds one for its lifetime.
#define LOCKABLE JEX_THREAD_ANNOTATION(lockable)
#define SCOPED_LOCKABLE JEX_THREAD_ANNOTATION(scoped_lockable)
// Functions that take, let go of, or check a lock.
#define EXCLUSIVE_LOCK_FUNCTION(...) \
  JEX_THREAD_ANNOTATION(exclusive_lock_function(__VA_ARGS__))
#define UNLOCK_FUNCTION(...) JEX_THREAD_ANNOTATION(unlock_function(__VA_ARGS__))
#define ASSERT_EXCLUSIVE_LOCK(...) \
  JEX_THREAD_ANNOTATION(assert_exclusive_lock(__VA_ARGS__))
// Leaves a function out of the analysis.
#define NO_THREAD_SAFETY_ANALYSIS \
  JEX_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif  // JEX_BASE_THREAD_ANNOTATIONS_H_
