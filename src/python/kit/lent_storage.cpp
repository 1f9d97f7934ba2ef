#include "python/kit/lent_storage.hpp"

#include <atomic>
#include <exception>
#include <stdexcept>

namespace zentar::python {

namespace {

std::atomic<void (*)()> g_materialization_pause{nullptr};

// Marks the storage poisoned when a fault unwinds while its lock is held.
struct PoisonOnUnwind {
  explicit PoisonOnUnwind(bool& flag) : flag_(flag) {}
  ~PoisonOnUnwind() {
    if (std::uncaught_exceptions() > pending_) flag_ = true;
  }
  bool& flag_;
  int pending_ = std::uncaught_exceptions();
};

}  // namespace

void set_materialization_pause(void (*pause)()) {
  g_materialization_pause.store(pause);
}

LentStorage::LentStorage(NumericBuffer buffer, std::string prefix,
                         std::vector<std::uint64_t> extents, bool zero_strides_when_empty)
    : native_(std::move(buffer)),
      prefix_(std::move(prefix)),
      extents_(std::move(extents)),
      zero_strides_when_empty_(zero_strides_when_empty),
      length_(buffer_length(native_)),
      element_index_(native_.index()) {
  if (extents_.empty()) extents_.assign(1, length_);
}

PyResult<void> LentStorage::settle(std::unique_lock<std::mutex>& lock) {
  lock.lock();
  while (true) {
    if (poisoned_) {
      lock.unlock();
      return py_fail(PyExc_RuntimeError, prefix_ + " storage lock is poisoned");
    }
    if (state_ != State::Materializing) return {};
    if (materializer_ == std::this_thread::get_id()) {
      lock.unlock();
      return py_fail(PyExc_RuntimeError, prefix_ + " NumPy materialization is already in progress");
    }
    // Never wait for the interpreter lock while holding the storage mutex:
    // the materializing thread holds the interpreter lock and needs the
    // mutex to finish.
    PyThreadState* thread = PyEval_SaveThread();
    changed_.wait(lock, [this] { return state_ != State::Materializing; });
    lock.unlock();
    PyEval_RestoreThread(thread);
    lock.lock();
  }
}

PyResult<Ref> LentStorage::materialize() {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (auto settled = settle(lock); !settled) return std::unexpected(std::move(settled.error()));
  if (state_ == State::Materialized) return numpy_;

  NumericBuffer buffer;
  {
    PoisonOnUnwind guard(poisoned_);
    buffer = std::move(native_);
    state_ = State::Materializing;
    materializer_ = std::this_thread::get_id();
  }
  lock.unlock();

  // Leaves Materializing on every path, so that no reader waits forever.
  auto settle_back = [&](bool lent) {
    materializer_ = {};
    if (!lent) {
      native_ = std::move(buffer);
      state_ = State::Native;
    }
    changed_.notify_all();
  };
  PyResult<Ref> made = py_fail(PyExc_SystemError, "NumPy materialization did not run");
  try {
    if (void (*pause)() = g_materialization_pause.load()) pause();
    std::size_t product = 1;
    for (std::uint64_t extent : extents_) product *= static_cast<std::size_t>(extent);
    if (product != buffer_length(buffer)) throw std::logic_error("validated native matrix shape");
    made = lend_to_numpy(buffer, extents_, zero_strides_when_empty_);
  } catch (...) {
    lock.lock();
    settle_back(false);
    throw;
  }

  lock.lock();
  PoisonOnUnwind guard(poisoned_);
  if (state_ != State::Materializing) {
    // Only the materializing thread leaves this state, so this cannot
    // happen; report it rather than overwrite what another party stored.
    materializer_ = {};
    changed_.notify_all();
    return py_fail(PyExc_RuntimeError, prefix_ + " storage changed during NumPy materialization");
  }
  if (made) {
    numpy_ = *made;
    numpy_data_ = numpy_data(numpy_.get());
    state_ = State::Materialized;
  }
  // When nothing was lent the buffer comes back, and a waiting reader may
  // try again.
  settle_back(static_cast<bool>(made));
  return made;
}

}  // namespace zentar::python
