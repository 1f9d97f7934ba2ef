#pragma once
// A heap box with value semantics: copying a Box copies its content, and two
// boxes compare by content, never by address. Syntax trees own their
// children through boxes, so deep copy and structural equality of a whole
// tree are the ordinary copy and == of its root.

#include <memory>
#include <utility>

namespace zentar::core {

template <class T>
class Box {
 public:
  // Always holds a value; a moved-from box holds nothing and may only be
  // assigned to or destroyed.
  Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit on purpose
  Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T& get() { return *ptr_; }
  const T& get() const { return *ptr_; }

  friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

 private:
  std::unique_ptr<T> ptr_;
};

}  // namespace zentar::core
