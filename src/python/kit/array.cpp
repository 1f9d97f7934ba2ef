#include "python/kit/array.hpp"

#include <string>

#include "python/kit/entry.hpp"

namespace zentar::python {

PyObject* array_dlpack(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) noexcept;
PyObject* array_dlpack_device(PyObject* self, PyObject* ignored) noexcept;

ArrayValue::ArrayValue(ArrayKind k, NumericBuffer buffer)
    : kind(k), storage(std::move(buffer), "Array", {}, false), length(storage.length()) {}

namespace {

ArrayValue& array_value(PyObject* self) {
  return unbox<ArrayValue>(self);
}

std::string_view dtype_text(ArrayKind kind) {
  return kind == ArrayKind::Float64 ? "float64" : "complex128";
}

PyResult<Ref> new_array(ArrayKind kind, NumericBuffer buffer) {
  return box_emplace<ArrayValue>(array_class(), kind, std::move(buffer));
}

Ref py_bool(bool value) {
  return Ref::borrow(value ? Py_True : Py_False);
}

PyResult<Ref> py_int(long long value) {
  PyObject* object = PyLong_FromLongLong(value);
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

PyResult<Ref> one_tuple(long long value) {
  PyObject* tuple = Py_BuildValue("(L)", value);
  if (tuple == nullptr) return py_fetch();
  return Ref::steal(tuple);
}

// ---- properties --------------------------------------------------------------

template <PyResult<Ref> (*Read)(const ArrayValue&)>
PyObject* getter(PyObject* self, void*) noexcept {
  return enter_object([self] { return Read(array_value(self)); });
}

PyResult<Ref> get_device(const ArrayValue&) {
  return make_str("cpu");
}
PyResult<Ref> get_device_id(const ArrayValue&) {
  return py_int(0);
}
PyResult<Ref> get_dtype(const ArrayValue& a) {
  return make_str(dtype_text(a.kind));
}
PyResult<Ref> get_byte_order(const ArrayValue&) {
  return make_str("little");
}
PyResult<Ref> get_shape(const ArrayValue& a) {
  return one_tuple(static_cast<long long>(a.length));
}
PyResult<Ref> get_strides(const ArrayValue& a) {
  return one_tuple(a.kind == ArrayKind::Float64 ? 8 : 16);
}
PyResult<Ref> get_true(const ArrayValue&) {
  return py_bool(true);
}
PyResult<Ref> get_false(const ArrayValue&) {
  return py_bool(false);
}
PyResult<Ref> get_ownership(const ArrayValue&) {
  return make_str("owned");
}

// ---- special methods -----------------------------------------------------------

Py_ssize_t array_length(PyObject* self) noexcept {
  return run_entry(
      [self]() -> PyResult<Py_ssize_t> {
        return static_cast<Py_ssize_t>(array_value(self).length);
      },
      [](Py_ssize_t n) { return n; }, static_cast<Py_ssize_t>(-1));
}

PyResult<Ref> array_item(PyObject* self, PyObject* key) {
  auto index = i64_argument(key, "index");
  if (!index) return std::unexpected(std::move(index.error()));
  ArrayValue& value = array_value(self);
  const auto length = static_cast<std::int64_t>(value.length);
  std::int64_t i = *index;
  if (i < 0 && i >= -length) i += length;
  if (i < 0 || i >= length) return py_fail(PyExc_IndexError, "Array index out of range");
  const auto position = static_cast<std::size_t>(i);
  if (value.kind == ArrayKind::Float64) {
    auto x = value.storage.element<double>(position);
    if (!x) return std::unexpected(std::move(x.error()));
    PyObject* object = PyFloat_FromDouble(*x);
    if (object == nullptr) return py_fetch();
    return Ref::steal(object);
  }
  auto z = value.storage.element<std::complex<double>>(position);
  if (!z) return std::unexpected(std::move(z.error()));
  PyObject* object = PyComplex_FromDoubles(z->real(), z->imag());
  if (object == nullptr) return py_fetch();
  return Ref::steal(object);
}

PyObject* array_subscript(PyObject* self, PyObject* key) noexcept {
  return enter_object([=] { return array_item(self, key); });
}

PyObject* array_repr(PyObject* self) noexcept {
  return enter_object([self] {
    const ArrayValue& value = array_value(self);
    std::string text = "Array(shape=(" + std::to_string(value.length) + ",), dtype='";
    text += dtype_text(value.kind);
    text += "', device='cpu:0', readonly=True)";
    return make_str(text);
  });
}

// ---- NumPy projections ------------------------------------------------------

PyResult<Ref> projected(PyObject* self, PyObject* copy) {
  std::optional<bool> copy_flag;
  if (copy != nullptr && copy != Py_None) {
    auto flag = convert_parameter(bool_argument(copy, "copy"), "copy");
    if (!flag) return std::unexpected(std::move(flag.error()));
    copy_flag = *flag;
  }
  auto view = materialize_numpy_view(self);
  if (!view || copy_flag != true) return view;
  PyObject* copied = PyObject_CallMethod(view->get(), "copy", nullptr);
  if (copied == nullptr) return py_fetch();
  return Ref::steal(copied);
}

constexpr std::string_view kArrayPositional[] = {"dtype", "copy"};
const Signature kArraySignature = {
    .owner = "Array",
    .name = "__array__",
    .positional = kArrayPositional,
};

PyObject* array_array(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* slots[2];
    Matched matched{slots, {}};
    if (auto ok = match_fastcall(kArraySignature, args, nargs, kwnames, matched); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    PyObject* dtype = slots[0];
    auto result = projected(self, slots[1]);
    if (!result || dtype == nullptr || dtype == Py_None) return result;
    Ref method = Ref::steal(PyObject_GetAttrString(result->get(), "astype"));
    if (!method) return py_fetch();
    Ref positional = Ref::steal(PyTuple_Pack(1, dtype));
    Ref keywords = Ref::steal(Py_BuildValue("{s:O}", "copy", Py_False));
    if (!positional || !keywords) return py_fetch();
    PyObject* converted = PyObject_Call(method.get(), positional.get(), keywords.get());
    if (converted == nullptr) return py_fetch();
    return Ref::steal(converted);
  });
}

constexpr KeywordParam kNumpyKeywords[] = {{"copy", false}};
const Signature kNumpySignature = {
    .owner = "Array",
    .name = "numpy",
    .keyword_only = kNumpyKeywords,
};

PyObject* array_numpy(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
  return enter_object([=]() -> PyResult<Ref> {
    PyObject* slots[1];
    Matched matched{slots, {}};
    if (auto ok = match_fastcall(kNumpySignature, args, nargs, kwnames, matched); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    return projected(self, slots[0]);
  });
}

#include <python_catalogue/classes/Array.inc>

const PyType_Slot array_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(boxed_dealloc<ArrayValue>)},
    {Py_tp_repr, reinterpret_cast<void*>(array_repr)},
    {Py_mp_length, reinterpret_cast<void*>(array_length)},
    {Py_mp_subscript, reinterpret_cast<void*>(array_subscript)},
    {Py_tp_methods, array_methods},
    {Py_tp_getset, array_getset},
    {0, nullptr},
};

}  // namespace

PyClass& array_class() {
  static PyClass cls(array_description, sizeof(Boxed<ArrayValue>), array_slots);
  return cls;
}

PyResult<Ref> new_float64_array(std::vector<double> values) {
  return new_array(ArrayKind::Float64, std::move(values));
}

PyResult<Ref> new_complex128_array(std::vector<std::complex<double>> values) {
  return new_array(ArrayKind::Complex128, std::move(values));
}

PyResult<Ref> materialize_numpy_view(PyObject* array) {
  return array_value(array).storage.materialize();
}

PyResult<std::vector<double>> array_float64_values(PyObject* array) {
  ArrayValue& value = array_value(array);
  if (value.kind != ArrayKind::Float64) {
    return py_fail(PyExc_BufferError,
                   "this operation requires a float64 Array; complex128 is not implicitly "
                   "projected to real");
  }
  return value.storage.copy_values<double>();
}

// ---- vectors and matrices ----------------------------------------------------

VectorStorage::VectorStorage(std::vector<double> values)
    : storage(std::move(values), "vector", {}, true) {}
VectorStorage::VectorStorage(std::vector<std::uint32_t> values)
    : storage(std::move(values), "vector", {}, true) {}
MatrixStorage::MatrixStorage(std::vector<double> values, std::uint64_t rows, std::uint64_t columns)
    : storage(std::move(values), "matrix", {rows, columns}, true) {}
MatrixStorage::MatrixStorage(std::vector<std::uint32_t> values, std::uint64_t rows,
                             std::uint64_t columns)
    : storage(std::move(values), "matrix", {rows, columns}, true) {}

PyResult<Ref> materialize_f64_vector(VectorStorage& vector) {
  return vector.storage.materialize();
}
PyResult<Ref> materialize_u32_vector(VectorStorage& vector) {
  return vector.storage.materialize();
}
PyResult<Ref> materialize_f64_matrix(MatrixStorage& matrix) {
  return matrix.storage.materialize();
}
PyResult<Ref> materialize_u32_matrix(MatrixStorage& matrix) {
  return matrix.storage.materialize();
}

PyResult<std::vector<double>> copy_f64_vector_values(VectorStorage& vector) {
  return vector.storage.copy_values<double>();
}
PyResult<std::vector<std::uint32_t>> copy_u32_vector_values(VectorStorage& vector) {
  return vector.storage.copy_values<std::uint32_t>();
}

// ---- series ------------------------------------------------------------------

PyResult<Ref> series_items(PyObject* time, PyObject* values) {
  auto times = array_float64_values(time);
  if (!times) return std::unexpected(std::move(times.error()));
  auto samples = array_float64_values(values);
  if (!samples) return std::unexpected(std::move(samples.error()));
  if (times->size() != samples->size()) {
    return py_fail(PyExc_RuntimeError, "Series time and value buffers report different lengths");
  }
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(times->size())));
  if (!list) return py_fetch();
  for (std::size_t i = 0; i < times->size(); ++i) {
    PyObject* pair = Py_BuildValue("(dd)", (*times)[i], (*samples)[i]);
    if (pair == nullptr) return py_fetch();
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), pair);
  }
  PyObject* iterator = PyObject_GetIter(list.get());
  if (iterator == nullptr) return py_fetch();
  return Ref::steal(iterator);
}

}  // namespace zentar::python
