// The ordered pool delivers jobs in the order they were handed over, however
// many workers do them and in whatever order they finish, and the first
// failure in that order ends it: the jobs before it are delivered, none
// after it, and the caller gets it.

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/ordered_pool.h"

namespace simensayo {
namespace {

struct Job {
  int number = -1;
  bool worked = false;
};

// Jobs whose work takes longer the lower their number, so that later jobs
// finish first; one job's work or delivery may fail.
struct Stages {
  int failWork = -1, failDelivery = -1;
  std::vector<int> delivered;  // in delivery order (one thread at a time)
  std::vector<int> prepared;   // on the caller's thread

  void allocate(Job&) {}
  void prepare(Job& j) { prepared.push_back(j.number); }
  void work(Job& j) {
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (3 - j.number % 4)));
    if (j.number == failWork) throw std::runtime_error("work " + std::to_string(j.number));
    j.worked = true;
  }
  void deliver(Job& j) {
    delivered.push_back(j.number);
    if (j.number == failDelivery) throw std::runtime_error("delivery " + std::to_string(j.number));
  }
  void clear(Job& j) { j = Job{}; }
};

struct Case {
  const char* name;
  int failWork, failDelivery, callerFailsAfter;  // -1: none
  int lastDelivered;
  const char* failure;  // nullptr: none
};

TEST(OrderedPool, DeliversInOrderUpToTheFirstFailure) {
  const Case cases[] = {
      {"no failure", -1, -1, -1, 39, nullptr},
      {"the work of job 17 fails", 17, -1, -1, 17, "work 17"},
      {"the delivery of job 9 fails", -1, 9, -1, 9, "delivery 9"},
      {"the caller fails after 25 jobs", -1, -1, 25, 24, "caller"},
      {"an earlier job's failure comes first", 12, -1, 25, 12, "work 12"},
  };
  for (unsigned workers : {0u, 1u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << workers << " workers");
      Stages stages;
      stages.failWork = c.failWork;
      stages.failDelivery = c.failDelivery;
      std::string failure;
      {
        OrderedPool<Job, Stages> pool(stages, workers == 0 ? 1 : 2 * workers + 2, workers);
        try {
          try {
            for (int n = 0; n < 40; ++n) {
              if (n == c.callerFailsAfter) throw std::runtime_error("caller");
              pool.fill().number = n;
              pool.submit();
            }
          } catch (...) {
            pool.finishAfter(std::current_exception());
          }
          pool.finish();
        } catch (const std::exception& e) {
          failure = e.what();
        }
      }
      EXPECT_EQ(failure, c.failure ? c.failure : "");
      std::vector<int> expected;
      for (int n = 0; n <= c.lastDelivered; ++n) expected.push_back(n);
      EXPECT_EQ(stages.delivered, expected);
      // Prepared once each, in order.
      for (size_t i = 0; i < stages.prepared.size(); ++i) EXPECT_EQ(stages.prepared[i], static_cast<int>(i));
    }
  }
}

}  // namespace
}  // namespace simensayo
