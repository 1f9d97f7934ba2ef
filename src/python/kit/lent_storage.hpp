#pragma once
// A native numeric buffer lent to NumPy once: Native until the first
// request, then Materializing while the NumPy array is built (the storage
// mutex is not held meanwhile), then Materialized for good, every read going
// through that one read-only array. `Array`, the vector storages and the
// matrix storages share this state machine and differ only in element type,
// rank and the prefix of their messages.
//
// A caller that finds another thread materializing waits, with the
// interpreter lock released, and then gets the same array: a read of a
// read-only value must not fail because another thread reads it too.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "python/kit/numpy_api.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

class LentStorage {
 public:
  // `prefix` begins every message ("Array", "vector", "matrix"); `extents`
  // are the NumPy dimensions, whose product must be the buffer length; none
  // means one axis of the buffer length.
  LentStorage(NumericBuffer buffer, std::string prefix, std::vector<std::uint64_t> extents,
              bool zero_strides_when_empty);

  // The read-only NumPy array, made on first use; the same object each time.
  PyResult<Ref> materialize();

  // An owned copy of every element, in any state, without materializing.
  template <class T>
  PyResult<std::vector<T>> copy_values();

  // One element (index below the length), in any state.
  template <class T>
  PyResult<T> element(std::size_t index);

  std::size_t length() const { return length_; }
  const std::vector<std::uint64_t>& extents() const { return extents_; }
  std::size_t element_index() const { return element_index_; }

 private:
  enum class State { Native, Materializing, Materialized };

  // Locks `lock`, then waits (interpreter lock released) while another
  // thread materializes. Fails on a poisoned lock or on re-entry from the
  // materializing thread.
  PyResult<void> settle(std::unique_lock<std::mutex>& lock);
  template <class T>
  const T* data_locked() const;

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Native;
  bool poisoned_ = false;
  std::thread::id materializer_;
  NumericBuffer native_;
  Ref numpy_;
  const void* numpy_data_ = nullptr;

  const std::string prefix_;
  std::vector<std::uint64_t> extents_;
  const bool zero_strides_when_empty_;
  const std::size_t length_;
  const std::size_t element_index_;  // alternative of NumericBuffer
};

// A pause inside the Materializing window, for tests that race two readers;
// null in production. Called with the interpreter lock held.
void set_materialization_pause(void (*pause)());

template <class T>
const T* LentStorage::data_locked() const {
  if (state_ == State::Materialized) return static_cast<const T*>(numpy_data_);
  return std::get<std::vector<T>>(native_).data();
}

template <class T>
PyResult<std::vector<T>> LentStorage::copy_values() {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (auto settled = settle(lock); !settled) return std::unexpected(std::move(settled.error()));
  std::vector<T> out;
  try {
    const T* data = data_locked<T>();
    out.assign(data, data + length_);
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return py_fetch();
  }
  return out;
}

template <class T>
PyResult<T> LentStorage::element(std::size_t index) {
  std::unique_lock lock(mutex_, std::defer_lock);
  if (auto settled = settle(lock); !settled) return std::unexpected(std::move(settled.error()));
  return data_locked<T>()[index];
}

}  // namespace zentar::python
