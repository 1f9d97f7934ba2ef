#pragma once
// The access counter of the two classes whose native value changes after
// construction: many read-only calls or one state-changing call at a time.
// 0 is free, a positive count is the number of readers, -1 is a writer. A
// call that finds the counter unavailable fails at once instead of waiting,
// since the holder may be waiting for the interpreter lock this thread holds.

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "python/kit/py.hpp"

namespace zentar::python {

class AccessCounter {
 public:
  class Access {
   public:
    Access(Access&& other) noexcept
        : counter_(std::exchange(other.counter_, nullptr)), exclusive_(other.exclusive_) {}
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (counter_ == nullptr) return;
      if (exclusive_) {
        counter_->store(0, std::memory_order_release);
      } else {
        counter_->fetch_sub(1, std::memory_order_acq_rel);
      }
    }

   private:
    friend class AccessCounter;
    Access(std::atomic<std::intptr_t>* counter, bool exclusive)
        : counter_(counter), exclusive_(exclusive) {}
    std::atomic<std::intptr_t>* counter_;
    bool exclusive_ = false;
  };

  // For a read-only member: refused while a state-changing call runs.
  PyResult<Access> shared(std::string_view class_name) {
    std::intptr_t seen = count_.load(std::memory_order_acquire);
    while (seen >= 0) {
      if (count_.compare_exchange_weak(seen, seen + 1, std::memory_order_acq_rel)) {
        return Access(&count_, false);
      }
    }
    return refused(class_name);
  }

  // For a state-changing member: refused while any other call runs.
  PyResult<Access> exclusive(std::string_view class_name) {
    std::intptr_t expected = 0;
    if (count_.compare_exchange_strong(expected, -1, std::memory_order_acq_rel)) {
      return Access(&count_, true);
    }
    return refused(class_name);
  }

 private:
  static std::unexpected<PyError> refused(std::string_view class_name) {
    return py_fail(PyExc_RuntimeError,
                   std::string(class_name) + " is in use by a concurrent call on another thread");
  }
  std::atomic<std::intptr_t> count_{0};
};

}  // namespace zentar::python
