#include "platform/slice_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/thread_refusal_test_util.h"

namespace jex {
namespace {

// Every index is handed out exactly once, whatever the pool's size and the
// slice, and all of them are done when run() returns; the pool serves one
// run after another.
TEST(SlicePoolTest, EveryIndexOnceAndDoneOnReturn) {
  for (int threads : {1, 2, 5}) {
    SlicePool pool(threads);
    for (size_t count : {0u, 1u, 7u, 1000u}) {
      for (size_t slice : {1u, 16u, 5000u}) {
        std::vector<std::atomic<int>> hits(count);
        pool.run(count, slice, [&](size_t begin, size_t end) {
          if (threads > 1) {
            EXPECT_LE(end - begin, slice);
          }
          for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
        });
        for (size_t i = 0; i < count; ++i) {
          ASSERT_EQ(1, hits[i].load()) << threads << " " << count << " " << i;
        }
      }
    }
    EXPECT_EQ(threads, pool.size());
  }
}

// Runs that follow each other closely, as the directories of a walk do:
// helpers that come late to a run, or finish one as the next begins, must
// neither miss an index nor touch a run that has returned (its results
// are gone then, which the sanitizer builds would catch).
TEST(SlicePoolTest, RunsInQuickSuccession) {
  SlicePool pool(3);
  for (int round = 0; round < 20000; ++round) {
    const size_t count = 1 + static_cast<size_t>(round % 40);
    std::vector<std::atomic<int>> hits(count);
    pool.run(count, 4, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
    });
    for (size_t i = 0; i < count; ++i) {
      ASSERT_EQ(1, hits[i].load()) << "round " << round << " index " << i;
    }
  }
}

// The helpers are asked for by the first run with more than one slice, not
// before: runs within one slice start none.
TEST(SlicePoolTest, StartsHelpersOnFirstSharedRun) {
  ThreadRefusal refusal(8);
  SlicePool pool(3);
  EXPECT_EQ(0, refusal.asked());
  std::atomic<size_t> done{0};
  auto work = [&](size_t begin, size_t end) { done.fetch_add(end - begin); };
  pool.run(0, 4, work);
  pool.run(4, 4, work);
  EXPECT_EQ(0, refusal.asked());
  EXPECT_EQ(1, pool.size());
  pool.run(9, 4, work);
  EXPECT_EQ(2, refusal.asked());
  EXPECT_EQ(3, pool.size());
  pool.run(9, 4, work);
  EXPECT_EQ(2, refusal.asked());  // started once
  EXPECT_EQ(22u, done.load());
}

// A system that refuses threads when the first shared run starts them
// leaves the pool with the helpers it got, down to none; every index of
// that run and the next is still done once.
TEST(SlicePoolTest, GoesOnWithTheThreadsItGot) {
  for (int allowed : {0, 1, 2}) {
    ThreadRefusal refusal(allowed);
    SlicePool pool(5);
    for (int round = 0; round < 2; ++round) {
      std::vector<std::atomic<int>> hits(500);
      pool.run(hits.size(), 3, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) hits[i].fetch_add(1);
      });
      for (size_t i = 0; i < hits.size(); ++i) {
        ASSERT_EQ(1, hits[i].load()) << allowed << " " << i;
      }
    }
    EXPECT_EQ(allowed + 1, pool.size());
    EXPECT_EQ(allowed + 1, refusal.asked());  // none asked after a refusal
  }
}

}  // namespace
}  // namespace jex
