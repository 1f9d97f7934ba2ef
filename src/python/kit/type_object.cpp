#include "python/kit/type_object.hpp"

#include <structmember.h>

#include <string>

#include "python/kit/stable_hash.hpp"

namespace zentar::python {

namespace {

// Enumeration classes made so far, for the generated slots that need the
// class's description. Written only while holding the interpreter lock.
std::vector<std::pair<PyTypeObject*, PyClass*>>& enumerations() {
  static std::vector<std::pair<PyTypeObject*, PyClass*>> made;
  return made;
}

using Ordinal = std::uint8_t;

PyObject* enum_repr(PyObject* self) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    PyClass* cls = enumeration_of(Py_TYPE(self));
    if (cls == nullptr) return py_fail(PyExc_SystemError, "unregistered enumeration class");
    const Ordinal ordinal = unbox<Ordinal>(self);
    std::string text(cls->description().name);
    text += '.';
    text += cls->description().variants[ordinal];
    return make_str(text);
  });
}

PyObject* enum_int(PyObject* self) noexcept {
  return enter_object([self]() -> PyResult<Ref> {
    PyObject* value = PyLong_FromLong(unbox<Ordinal>(self));
    if (value == nullptr) return py_fetch();
    return Ref::steal(value);
  });
}

// The ordinal as a little-endian 64-bit integer under the stable hash, so a
// member hashes alike in every process and unlike the small int it converts to.
std::uint64_t ordinal_hash(const Ordinal& ordinal) {
  StableHasher hasher;
  hasher.u64(ordinal);
  return hasher.finish();
}

// Iteration of a class with `__getitem__` and no `__iter__` goes through the
// index protocol: 0, 1, 2, ... until the subscript raises IndexError.
PyObject* sequence_item_forwarder(PyObject* self, Py_ssize_t index) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    Ref key = Ref::steal(PyLong_FromSsize_t(index));
    if (!key) return py_fetch();
    PyObject* item = Py_TYPE(self)->tp_as_mapping->mp_subscript(self, key.get());
    if (item == nullptr) return py_fetch();
    return Ref::steal(item);
  });
}

void plain_dealloc(PyObject* self) noexcept {
  PyTypeObject* type = Py_TYPE(self);
  type->tp_free(self);
  Py_DECREF(type);
}

bool has_slot(const PyType_Slot* slots, int id) {
  for (const PyType_Slot* s = slots; s != nullptr && s->slot != 0; ++s) {
    if (s->slot == id) return true;
  }
  return false;
}

}  // namespace

PyClass::PyClass(const ClassDescription& description, Py_ssize_t basicsize,
                 const PyType_Slot* slots)
    : description_(description),
      full_name_(std::string(description.module) + "." + std::string(description.name)),
      basicsize_(basicsize),
      slots_(slots),
      member_slots_(description.variants.size()) {}

PyClass* enumeration_of(PyTypeObject* type) {
  for (const auto& [made, cls] : enumerations()) {
    if (made == type) return cls;
  }
  return nullptr;
}

PyResult<PyTypeObject*> PyClass::type() {
  auto made = type_slot_.get([this](OnceSlot& slot) { return make(slot); });
  if (!made) return std::unexpected(std::move(made.error()));
  return reinterpret_cast<PyTypeObject*>(*made);
}

PyResult<Ref> PyClass::make(OnceSlot& slot) {
  std::vector<PyType_Slot> slots;
  for (const PyType_Slot* s = slots_; s != nullptr && s->slot != 0; ++s) slots.push_back(*s);

  std::string doc;
  if (!description_.signature.empty()) {
    doc += description_.name;
    doc += description_.signature;
    doc += "\n--\n\n";
  }
  doc += description_.doc;
  if (!doc.empty()) slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});

  Py_ssize_t basicsize = basicsize_;
  if (is_enumeration()) {
    basicsize = sizeof(Boxed<Ordinal>);
    slots.push_back({Py_tp_repr, reinterpret_cast<void*>(enum_repr)});
    slots.push_back({Py_nb_int, reinterpret_cast<void*>(enum_int)});
    slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(value_richcompare<Ordinal>)});
    slots.push_back({Py_tp_hash, reinterpret_cast<void*>(value_hash<Ordinal, ordinal_hash>)});
  }
  PyMemberDef weak_members[] = {
      {"__weaklistoffset__", T_PYSSIZET, 0, READONLY, nullptr},
      {nullptr, 0, 0, 0, nullptr},
  };
  if (description_.weak_references) {
    const Py_ssize_t align = alignof(PyObject*);
    const Py_ssize_t offset = (basicsize + align - 1) / align * align;
    weak_members[0].offset = offset;
    basicsize = offset + static_cast<Py_ssize_t>(sizeof(PyObject*));
    slots.push_back({Py_tp_members, weak_members});
  }
  if (has_slot(slots_, Py_mp_subscript) && !has_slot(slots_, Py_sq_item)) {
    slots.push_back({Py_sq_item, reinterpret_cast<void*>(sequence_item_forwarder)});
  }
  if (!has_slot(slots_, Py_tp_dealloc)) {
    slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(plain_dealloc)});
  }
  slots.push_back({0, nullptr});

  unsigned int flags = Py_TPFLAGS_DEFAULT;
  if (description_.signature.empty()) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  PyType_Spec layout = {full_name_.c_str(), static_cast<int>(basicsize), 0, flags, slots.data()};
  Ref type = Ref::steal(PyType_FromSpec(&layout));
  if (!type) return py_fetch();

  if (is_enumeration()) {
    slot.publish_early(type.get());
    for (std::size_t i = 0; i < description_.variants.size(); ++i) {
      auto variant = member(static_cast<Ordinal>(i));
      if (!variant) return std::unexpected(std::move(variant.error()));
      const std::string name(description_.variants[i]);
      if (PyObject_SetAttrString(type.get(), name.c_str(), variant->get()) < 0) return py_fetch();
    }
    enumerations().emplace_back(reinterpret_cast<PyTypeObject*>(type.get()), this);
  }
  return type;
}

PyResult<Ref> PyClass::member(std::uint8_t index) {
  auto type = this->type();
  if (!type) return std::unexpected(std::move(type.error()));
  PyTypeObject* made_type = *type;
  auto object = member_slots_[index].get([made_type, index](OnceSlot&) -> PyResult<Ref> {
    PyObject* instance = made_type->tp_alloc(made_type, 0);
    if (instance == nullptr) return py_fetch();
    unbox<Ordinal>(instance) = index;
    return Ref::steal(instance);
  });
  if (!object) return std::unexpected(std::move(object.error()));
  return Ref::borrow(*object);
}

}  // namespace zentar::python
