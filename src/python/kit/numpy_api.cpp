#define PY_ARRAY_UNIQUE_SYMBOL zentar_numpy_api
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include "python/kit/numpy_api.hpp"

#include <numpy/arrayobject.h>

#include <cstdlib>
#include <optional>

namespace zentar::python {

std::size_t buffer_length(const NumericBuffer& buffer) {
  return std::visit([](const auto& values) { return values.size(); }, buffer);
}

PyResult<void> ensure_numpy() {
  if (PyArray_API != nullptr) return {};
  if (_import_array() < 0) {
    PyArray_API = nullptr;
    return py_fetch();
  }
  return {};
}

bool numpy_loaded() {
  if (PyArray_API != nullptr) return true;
  Ref name = Ref::steal(PyUnicode_FromString("numpy"));
  if (!name) {
    PyErr_Clear();
    return false;
  }
  Ref loaded = Ref::steal(PyImport_GetModule(name.get()));
  if (!loaded) {
    PyErr_Clear();
    return false;
  }
  if (!ensure_numpy()) {
    PyErr_Clear();
    return false;
  }
  return true;
}

namespace {

constexpr const char* kOwnerName = "zentar native buffer";

void destroy_owner(PyObject* capsule) {
  delete static_cast<NumericBuffer*>(PyCapsule_GetPointer(capsule, kOwnerName));
}

struct ElementInfo {
  int type_num;
  std::size_t size;
};

ElementInfo element_info(const NumericBuffer& buffer) {
  switch (buffer.index()) {
    case 0:
      return {NPY_DOUBLE, sizeof(double)};
    case 1:
      return {NPY_CDOUBLE, sizeof(std::complex<double>)};
    default:
      return {NPY_UINT, sizeof(std::uint32_t)};
  }
}

void* buffer_data(NumericBuffer& buffer) {
  return std::visit([](auto& values) -> void* { return values.data(); }, buffer);
}

}  // namespace

PyResult<Ref> lend_to_numpy(NumericBuffer& buffer, std::span<const std::uint64_t> extents,
                            bool zero_strides_when_empty) {
  if (auto ready = ensure_numpy(); !ready) return std::unexpected(std::move(ready.error()));
  const ElementInfo info = element_info(buffer);
  const int rank = static_cast<int>(extents.size());
  npy_intp dims[NPY_MAXDIMS];
  npy_intp strides[NPY_MAXDIMS];
  bool empty = false;
  for (int axis = 0; axis < rank; ++axis) {
    dims[axis] = static_cast<npy_intp>(extents[axis]);
    empty = empty || extents[axis] == 0;
  }
  npy_intp stride = static_cast<npy_intp>(info.size);
  for (int axis = rank - 1; axis >= 0; --axis) {
    strides[axis] = stride;
    stride *= dims[axis] == 0 ? 1 : dims[axis];
  }
  if (empty && zero_strides_when_empty) {
    for (int axis = 0; axis < rank; ++axis) strides[axis] = 0;
  }

  auto* owned = new NumericBuffer(std::move(buffer));
  // An empty vector may have no storage; NumPy would then allocate its own,
  // so point an empty array at a static byte instead.
  static double empty_storage = 0.0;
  void* data = buffer_length(*owned) == 0 ? &empty_storage : buffer_data(*owned);
  Ref owner = Ref::steal(PyCapsule_New(owned, kOwnerName, destroy_owner));
  if (!owner) {
    buffer = std::move(*owned);
    delete owned;
    return py_fetch();
  }
  auto give_back = [&] { buffer = std::move(*owned); };

  PyArray_Descr* descr = PyArray_DescrFromType(info.type_num);
  if (descr == nullptr) {
    give_back();
    return py_fetch();
  }
  Ref array = Ref::steal(PyArray_NewFromDescr(&PyArray_Type, descr, rank, dims, strides, data,
                                              NPY_ARRAY_WRITEABLE, nullptr));
  if (!array) {
    give_back();
    return py_fetch();
  }
  // SetBaseObject consumes a reference even when it fails; keep ours so the
  // buffer can be taken back.
  Py_INCREF(owner.get());
  if (PyArray_SetBaseObject(reinterpret_cast<PyArrayObject*>(array.get()), owner.get()) < 0) {
    PyError error = PyError::fetch();
    array = Ref();
    give_back();
    return std::unexpected(std::move(error));
  }
  PyArray_CLEARFLAGS(reinterpret_cast<PyArrayObject*>(array.get()), NPY_ARRAY_WRITEABLE);
  return array;
}

const void* numpy_data(PyObject* array) {
  return PyArray_DATA(reinterpret_cast<PyArrayObject*>(array));
}

NdarrayView inspect_ndarray(PyObject* value) {
  NdarrayView view;
  if (PyArray_API == nullptr || !PyArray_Check(value)) return view;
  view.is_array = true;
  auto* array = reinterpret_cast<PyArrayObject*>(value);
  PyArray_Descr* float64 = PyArray_DescrFromType(NPY_DOUBLE);
  PyArray_Descr* descr = PyArray_DESCR(array);
  view.is_float64 = descr == float64 || PyArray_EquivTypes(descr, float64);
  Py_XDECREF(float64);
  if (!view.is_float64) return view;
  const int flags = PyArray_FLAGS(array);
  const char order = descr->byteorder;
  view.layout_ok = (flags & NPY_ARRAY_C_CONTIGUOUS) != 0 && (flags & NPY_ARRAY_ALIGNED) != 0 &&
                   (order == '<' || order == '=');
  const int rank = PyArray_NDIM(array);
  for (int axis = 0; axis < rank; ++axis) {
    view.extents.push_back(static_cast<std::uint64_t>(PyArray_DIM(array, axis)));
  }
  view.data = static_cast<const double*>(PyArray_DATA(array));
  return view;
}

PyResult<bool> numpy_has_versioned_dlpack() {
  static std::optional<bool> known;
  if (known) return *known;
  Ref numpy = Ref::steal(PyImport_ImportModule("numpy"));
  if (!numpy) return py_fetch();
  Ref version = Ref::steal(PyObject_GetAttrString(numpy.get(), "__version__"));
  if (!version) return py_fetch();
  const char* text = PyUnicode_AsUTF8(version.get());
  if (text == nullptr) return py_fetch();
  char* end = nullptr;
  const long major = std::strtol(text, &end, 10);
  const long minor = (end != nullptr && *end == '.') ? std::strtol(end + 1, nullptr, 10) : 0;
  known = major > 2 || (major == 2 && minor >= 1);
  return *known;
}

}  // namespace zentar::python
