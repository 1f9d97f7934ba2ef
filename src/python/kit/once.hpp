#pragma once
// A process-wide cell for one Python object made at most once (class
// objects, exception classes, enumeration members). The maker runs with the
// interpreter lock held; a second thread that arrives during the making waits
// with the lock released, so the maker can finish. The making thread itself
// may re-enter (a class attribute that needs its own class) and then gets the
// object published early, before the maker has returned.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "python/kit/py.hpp"

namespace zentar::python {

class OnceSlot {
 public:
  // The object, made by `make(*this)` on first use. `make` returns a new
  // reference; the slot keeps it for the rest of the process. On failure the
  // slot stays empty and a later call tries again.
  template <class Make>
  PyResult<PyObject*> get(Make&& make);

  // Lets a re-entrant call on the making thread see the object before the
  // maker returns.
  void publish_early(PyObject* object) { early_ = object; }

 private:
  std::atomic<PyObject*> ready_{nullptr};
  std::mutex mutex_;
  std::condition_variable done_;
  bool making_ = false;
  std::thread::id maker_;
  PyObject* early_ = nullptr;
};

template <class Make>
PyResult<PyObject*> OnceSlot::get(Make&& make) {
  if (PyObject* object = ready_.load(std::memory_order_acquire)) return object;
  std::unique_lock lock(mutex_);
  while (making_) {
    if (maker_ == std::this_thread::get_id()) {
      if (early_ != nullptr) return early_;
      return py_fail(PyExc_RuntimeError, "process-wide object requested during its own creation");
    }
    lock.unlock();
    Py_BEGIN_ALLOW_THREADS {
      std::unique_lock wait_lock(mutex_);
      done_.wait(wait_lock, [this] { return !making_; });
    }
    Py_END_ALLOW_THREADS;
    lock.lock();
  }
  if (PyObject* object = ready_.load(std::memory_order_acquire)) return object;
  making_ = true;
  maker_ = std::this_thread::get_id();
  lock.unlock();
  PyResult<Ref> made = make(*this);
  lock.lock();
  making_ = false;
  maker_ = {};
  early_ = nullptr;
  PyObject* object = nullptr;
  if (made) {
    object = made->release();  // kept for the life of the process
    ready_.store(object, std::memory_order_release);
  }
  done_.notify_all();
  if (!made) return std::unexpected(std::move(made.error()));
  return object;
}

}  // namespace zentar::python
