#pragma once
// Heap types made once per process from a class description. Every class has
// base `object`, cannot be subclassed, has no instance `__dict__` and is not
// tracked by the cyclic collector; classes without a constructor refuse
// instantiation. The native value lives inside the Python object.

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "python/kit/entry.hpp"
#include "python/kit/once.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// One class as the catalogue describes it.
struct ClassDescription {
  std::string_view name;
  std::string_view module = "zentar._zentar";
  // The parenthesised parameter list of the constructor; empty when the class
  // is not constructible.
  std::string_view signature;
  // The docstring text after the signature block; empty gives no doc slot.
  std::string_view doc;
  // Enumeration variants in ordinal order; empty for other classes.
  std::span<const std::string_view> variants;
  // Instances support weak references (a list slot after the value).
  bool weak_references = false;
};

// A Python class: its description, how its instances are laid out and which
// slots it fills (null-terminated, without doc and dealloc, which are added
// from the description).
class PyClass {
 public:
  PyClass(const ClassDescription& description, Py_ssize_t basicsize, const PyType_Slot* slots);

  // The type object, made on first use; borrowed, alive for the process.
  PyResult<PyTypeObject*> type();
  const ClassDescription& description() const { return description_; }

  bool is_enumeration() const { return !description_.variants.empty(); }
  // The interned member object of an enumeration class (a new reference).
  PyResult<Ref> member(std::uint8_t index);

 private:
  PyResult<Ref> make(OnceSlot& slot);

  const ClassDescription& description_;
  // The interpreter may keep pointing at the full name, so it lives here.
  std::string full_name_;
  Py_ssize_t basicsize_;
  const PyType_Slot* slots_;
  OnceSlot type_slot_;
  std::vector<OnceSlot> member_slots_;
};

// Value storage inside a Python object.
template <class T>
struct Boxed {
  PyObject_HEAD T value;
};

template <class T>
T& unbox(PyObject* object) {
  return reinterpret_cast<Boxed<T>*>(object)->value;
}

// A new instance of `cls` holding `value`; no constructor of the class runs.
template <class T>
PyResult<Ref> box(PyClass& cls, T value) {
  auto type = cls.type();
  if (!type) return std::unexpected(std::move(type.error()));
  PyObject* object = (*type)->tp_alloc(*type, 0);
  if (object == nullptr) return py_fetch();
  new (&reinterpret_cast<Boxed<T>*>(object)->value) T(std::move(value));
  return Ref::steal(object);
}

// The same, constructing the value in place (for values that cannot move).
template <class T, class... Args>
PyResult<Ref> box_emplace(PyClass& cls, Args&&... args) {
  auto type = cls.type();
  if (!type) return std::unexpected(std::move(type.error()));
  PyObject* object = (*type)->tp_alloc(*type, 0);
  if (object == nullptr) return py_fetch();
  new (&reinterpret_cast<Boxed<T>*>(object)->value) T(std::forward<Args>(args)...);
  return Ref::steal(object);
}

// Destroys the native value, then frees the object and drops the reference
// an instance of a heap type holds on its type.
template <class T>
void boxed_dealloc(PyObject* self) noexcept {
  enter_dealloc([self] { unbox<T>(self).~T(); });
  PyTypeObject* type = Py_TYPE(self);
  if (type->tp_weaklistoffset != 0) PyObject_ClearWeakRefs(self);
  type->tp_free(self);
  Py_DECREF(type);
}

// Generated value equality: `==` and `!=` compare the native values of two
// instances of the same class; any other operand or operator gives
// NotImplemented, so foreign objects fall back to identity and orderings
// raise TypeError.
template <class T>
PyObject* value_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    if (Py_TYPE(other) != Py_TYPE(self) || (op != Py_EQ && op != Py_NE)) {
      return Ref::borrow(Py_NotImplemented);
    }
    const bool equal = unbox<T>(self) == unbox<T>(other);
    return Ref::borrow((equal == (op == Py_EQ)) ? Py_True : Py_False);
  });
}

// Generated value hash from a hash of the whole native value, consistent
// with value equality; never -1.
template <class T, std::uint64_t (*Hash)(const T&)>
Py_hash_t value_hash(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_hash_t> { return static_cast<Py_hash_t>(Hash(unbox<T>(self))); },
      [](Py_hash_t h) { return finish_hash(h); }, static_cast<Py_hash_t>(-1));
}

// The enumeration class that `type` is, or null.
PyClass* enumeration_of(PyTypeObject* type);

}  // namespace zentar::python
