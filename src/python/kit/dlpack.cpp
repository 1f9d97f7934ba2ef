#include "python/kit/dlpack.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "python/kit/array.hpp"
#include "python/kit/entry.hpp"
#include "python/kit/numpy_api.hpp"

namespace zentar::python {

// ---- versioned capsules -------------------------------------------------------

namespace dlpack {

namespace {

struct Snapshot {
  ManagedTensorVersioned managed{};
  std::int64_t shape[1] = {0};
  std::int64_t strides[1] = {1};
  std::vector<double> components;  // doubles, two per complex element
};

void delete_snapshot(ManagedTensorVersioned* self) {
  delete static_cast<Snapshot*>(self->manager_ctx);
}

// An unconsumed capsule still owns its tensor; a consumer renames the
// capsule and takes over the deleter.
void destroy_capsule(PyObject* capsule) {
  if (!PyCapsule_IsValid(capsule, kVersionedCapsuleName)) return;
  auto* managed =
      static_cast<ManagedTensorVersioned*>(PyCapsule_GetPointer(capsule, kVersionedCapsuleName));
  if (managed != nullptr && managed->deleter != nullptr) managed->deleter(managed);
}

}  // namespace

PyResult<Ref> versioned_snapshot(const void* data, std::uint64_t count, bool complex) {
  auto owned = std::make_unique<Snapshot>();
  Snapshot* snapshot = owned.get();
  const std::size_t doubles = static_cast<std::size_t>(count) * (complex ? 2 : 1);
  const auto* source = static_cast<const double*>(data);
  snapshot->components.assign(source, source + doubles);
  snapshot->shape[0] = static_cast<std::int64_t>(count);
  ManagedTensorVersioned& m = snapshot->managed;
  m.version = {1, 0};
  m.manager_ctx = snapshot;
  m.deleter = delete_snapshot;
  m.flags = kFlagIsCopied;
  m.dl_tensor.data = snapshot->components.data();
  m.dl_tensor.device = {kDeviceCpu, 0};
  m.dl_tensor.ndim = 1;
  m.dl_tensor.dtype = complex ? DataType{kCodeComplex, 128, 1} : DataType{kCodeFloat, 64, 1};
  m.dl_tensor.shape = snapshot->shape;
  m.dl_tensor.strides = snapshot->strides;
  m.dl_tensor.byte_offset = 0;
  PyObject* capsule = PyCapsule_New(&m, kVersionedCapsuleName, destroy_capsule);
  if (capsule == nullptr) return py_fetch();
  owned.release();  // the capsule, or its consumer, deletes it now
  return Ref::steal(capsule);
}

}  // namespace dlpack

// ---- Array export ------------------------------------------------------------

namespace {

// A tuple of exactly two ints within [low, high].
PyResult<std::pair<long long, long long>> int_pair(PyObject* value, long long low, long long high,
                                                   std::string_view parameter) {
  if (!PyTuple_Check(value)) {
    return py_fail(PyExc_TypeError, "`" + std::string(parameter) + "` must be a tuple, not " +
                                        Py_TYPE(value)->tp_name);
  }
  if (PyTuple_GET_SIZE(value) != 2) {
    return py_fail(PyExc_TypeError, "`" + std::string(parameter) + "` must be a tuple of two ints");
  }
  long long items[2];
  for (Py_ssize_t i = 0; i < 2; ++i) {
    PyObject* item = PyTuple_GET_ITEM(value, i);
    if (!PyLong_Check(item) || PyBool_Check(item)) {
      return py_fail(PyExc_TypeError,
                     "`" + std::string(parameter) + "` must be a tuple of two ints");
    }
    int overflow = 0;
    const long long x = PyLong_AsLongLongAndOverflow(item, &overflow);
    if (x == -1 && PyErr_Occurred()) return py_fetch();
    if (overflow != 0 || x < low || x > high) {
      return py_fail(PyExc_OverflowError,
                     "`" + std::string(parameter) + "` item is outside its integer range");
    }
    items[i] = x;
  }
  return std::pair{items[0], items[1]};
}

constexpr KeywordParam kDlpackKeywords[] = {
    {"stream", false}, {"max_version", false}, {"dl_device", false}, {"copy", false}};
const Signature kDlpackSignature = {
    .owner = "Array",
    .name = "__dlpack__",
    .keyword_only = kDlpackKeywords,
};

bool given(PyObject* value) {
  return value != nullptr && value != Py_None;
}

PyResult<Ref> export_dlpack(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                            PyObject* kwnames) {
  PyObject* slots[4];
  Matched matched{slots, {}};
  if (auto ok = match_fastcall(kDlpackSignature, args, nargs, kwnames, matched); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  PyObject* stream = slots[0];
  std::optional<std::pair<long long, long long>> max_version;
  if (given(slots[1])) {
    auto pair =
        convert_parameter(int_pair(slots[1], 0, 0xFFFFFFFFll, "max_version"), "max_version");
    if (!pair) return std::unexpected(std::move(pair.error()));
    max_version = *pair;
  }
  std::optional<std::pair<long long, long long>> device;
  if (given(slots[2])) {
    auto pair =
        convert_parameter(int_pair(slots[2], INT32_MIN, INT32_MAX, "dl_device"), "dl_device");
    if (!pair) return std::unexpected(std::move(pair.error()));
    device = *pair;
  }
  std::optional<bool> copy;
  if (given(slots[3])) {
    auto flag = convert_parameter(bool_argument(slots[3], "copy"), "copy");
    if (!flag) return std::unexpected(std::move(flag.error()));
    copy = *flag;
  }

  if (given(stream)) {
    return py_fail(PyExc_BufferError, "CPU Array DLPack export accepts stream=None only");
  }
  if (!max_version) {
    return py_fail(PyExc_BufferError, "Array exports versioned DLPack 1.x capsules only");
  }
  if (max_version->first != 1) {
    return py_fail(PyExc_BufferError, "Array supports DLPack major version 1, not " +
                                          std::to_string(max_version->first));
  }
  if (device && *device != std::pair<long long, long long>{dlpack::kDeviceCpu, 0}) {
    return py_fail(PyExc_BufferError, "Array DLPack export cannot transfer away from CPU device 0");
  }
  if (copy == false) {
    return py_fail(PyExc_BufferError,
                   "immutable Result evidence requires a DLPack snapshot; copy=False is "
                   "unsupported");
  }

  auto view = materialize_numpy_view(self);
  if (!view) return view;
  auto versioned = numpy_has_versioned_dlpack();
  if (!versioned) return std::unexpected(std::move(versioned.error()));
  if (!*versioned) {
    // This NumPy writes unversioned capsules only: build the snapshot here.
    const ArrayValue& value = unbox<ArrayValue>(self);
    return dlpack::versioned_snapshot(numpy_data(view->get()), value.length,
                                      value.kind == ArrayKind::Complex128);
  }
  Ref method = Ref::steal(PyObject_GetAttrString(view->get(), "__dlpack__"));
  if (!method) return py_fetch();
  Ref no_args = Ref::steal(PyTuple_New(0));
  Ref keywords = Ref::steal(Py_BuildValue("{s:(ii)s:O}", "max_version", 1, 0, "copy", Py_True));
  if (!no_args || !keywords) return py_fetch();
  PyObject* capsule = PyObject_Call(method.get(), no_args.get(), keywords.get());
  if (capsule == nullptr) return py_fetch();
  return Ref::steal(capsule);
}

}  // namespace

PyObject* array_dlpack(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) noexcept {
  return enter_object([=] { return export_dlpack(self, args, nargs, kwnames); });
}

PyObject* array_dlpack_device(PyObject*, PyObject*) noexcept {
  return enter_object([]() -> PyResult<Ref> {
    PyObject* pair = Py_BuildValue("(ii)", dlpack::kDeviceCpu, 0);
    if (pair == nullptr) return py_fetch();
    return Ref::steal(pair);
  });
}

// ---- float64 input admission ---------------------------------------------------

namespace {

std::string bracketed(const std::vector<std::uint64_t>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += std::to_string(items[i]);
  }
  out += ']';
  return out;
}

PyResult<void> check_shape(const std::vector<std::uint64_t>& extents,
                           const std::optional<std::vector<std::uint64_t>>& required,
                           std::uint64_t byte_limit, const std::string& name) {
  if (extents.size() > kMaxInputRank) {
    return py_fail(PyExc_BufferError, name + " rank exceeds 33");
  }
  if (required && *required != extents) {
    return py_fail(PyExc_BufferError, name + " requires shape " + bracketed(*required) +
                                          ", received " + bracketed(extents));
  }
  constexpr std::uint64_t kAddressable = 9223372036854775807ull;
  std::uint64_t bytes = 8;
  bool empty = false;
  for (std::uint64_t extent : extents) {
    empty = empty || extent == 0;
    if (__builtin_mul_overflow(bytes, extent == 0 ? 1 : extent, &bytes) || bytes > kAddressable) {
      return py_fail(PyExc_BufferError, name + " shape overflows addressable storage");
    }
  }
  if (empty) return {};
  if (bytes > byte_limit) {
    return py_fail(PyExc_BufferError,
                   name + " exceeds input byte limit " + std::to_string(byte_limit));
  }
  return {};
}

PyResult<AdmittedInput> read_ndarray(const NdarrayView& view,
                                     const std::optional<std::vector<std::uint64_t>>& required,
                                     std::uint64_t byte_limit, const std::string& name) {
  if (!view.layout_ok) {
    return py_fail(PyExc_BufferError, name + " must be C-contiguous, aligned, and native-endian");
  }
  if (auto ok = check_shape(view.extents, required, byte_limit, name); !ok) {
    return std::unexpected(std::move(ok.error()));
  }
  AdmittedInput input;
  input.shape = view.extents;
  std::size_t count = 1;
  for (std::uint64_t extent : view.extents) count *= static_cast<std::size_t>(extent);
  input.values.assign(view.data, view.data + count);
  return input;
}

// Gets an attribute; absence is not an error, other failures are.
PyResult<bool> has_attribute(PyObject* value, const char* name) {
  PyObject* attribute = PyObject_GetAttrString(value, name);
  if (attribute != nullptr) {
    Py_DECREF(attribute);
    return true;
  }
  if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return py_fetch();
  PyErr_Clear();
  return false;
}

PyResult<AdmittedInput> admit_dlpack_producer(
    PyObject* value, const std::optional<std::vector<std::uint64_t>>& required,
    std::uint64_t byte_limit, const std::string& name) {
  Ref device = Ref::steal(PyObject_CallMethod(value, "__dlpack_device__", nullptr));
  if (!device) return py_fetch();
  auto pair = int_pair(device.get(), INT32_MIN, INT32_MAX, "device");
  if (!pair) {
    PyErr_Clear();
    return py_fail(PyExc_BufferError,
                   name + " DLPack producer must report one integer device pair");
  }
  if (*pair != std::pair<long long, long long>{dlpack::kDeviceCpu, 0}) {
    return py_fail(PyExc_BufferError, name + " DLPack input must already reside on CPU device 0");
  }
  Ref numpy = Ref::steal(PyImport_ImportModule("numpy"));
  if (!numpy) return py_fetch();
  auto versioned = numpy_has_versioned_dlpack();
  if (!versioned) return std::unexpected(std::move(versioned.error()));
  Ref from_dlpack = Ref::steal(PyObject_GetAttrString(numpy.get(), "from_dlpack"));
  if (!from_dlpack) return py_fetch();
  Ref positional = Ref::steal(PyTuple_Pack(1, value));
  if (!positional) return py_fetch();
  // Older NumPy takes the producer alone; it never copies and we have
  // already checked the device.
  Ref keywords;
  if (*versioned) {
    keywords = Ref::steal(Py_BuildValue("{s:s,s:O}", "device", "cpu", "copy", Py_False));
    if (!keywords) return py_fetch();
  }
  Ref array = Ref::steal(PyObject_Call(from_dlpack.get(), positional.get(), keywords.get()));
  if (!array) return py_fetch();
  if (auto ready = ensure_numpy(); !ready) return std::unexpected(std::move(ready.error()));
  const NdarrayView view = inspect_ndarray(array.get());
  if (!view.is_array || !view.is_float64) {
    return py_fail(PyExc_BufferError, name + " DLPack input must be an exact float64 array");
  }
  return read_ndarray(view, required, byte_limit, name);
}

std::string multi_index_text(std::size_t flat, const std::vector<std::uint64_t>& shape,
                             const std::string& name) {
  std::vector<std::uint64_t> index(shape.size(), 0);
  for (std::size_t axis = shape.size(); axis-- > 0;) {
    index[axis] = flat % shape[axis];
    flat /= shape[axis];
  }
  std::uint64_t last = 0;
  if (!index.empty()) {
    last = index.back();
    index.pop_back();
  }
  const bool output = name == "cotangent" || name.starts_with("output");
  return "(grid coordinates " + bracketed(index) + ", " + (output ? "output" : "input") +
         " coordinate " + std::to_string(last) + ")";
}

}  // namespace

PyResult<AdmittedInput> admit_float64_input(PyObject* value,
                                            const std::optional<std::vector<std::uint64_t>>& shape,
                                            std::uint64_t byte_limit, std::string_view name_view) {
  const std::string name(name_view);
  auto array_type = array_class().type();
  if (!array_type) return std::unexpected(std::move(array_type.error()));

  PyResult<AdmittedInput> admitted = py_fail(PyExc_SystemError, "unreached");
  if (PyObject_TypeCheck(value, *array_type)) {
    const std::vector<std::uint64_t> extents{unbox<ArrayValue>(value).length};
    if (auto ok = check_shape(extents, shape, byte_limit, name); !ok) {
      return std::unexpected(std::move(ok.error()));
    }
    auto values = array_float64_values(value);
    if (!values) return std::unexpected(std::move(values.error()));
    admitted = AdmittedInput{std::move(*values), extents};
  } else if (NdarrayView view = numpy_loaded() ? inspect_ndarray(value) : NdarrayView{};
             view.is_array && view.is_float64) {
    admitted = read_ndarray(view, shape, byte_limit, name);
  } else {
    auto has_dlpack = has_attribute(value, "__dlpack__");
    if (!has_dlpack) return std::unexpected(std::move(has_dlpack.error()));
    auto has_device =
        *has_dlpack ? has_attribute(value, "__dlpack_device__") : PyResult<bool>(false);
    if (!has_device) return std::unexpected(std::move(has_device.error()));
    if (!*has_device) {
      return py_fail(PyExc_BufferError,
                     name +
                         " must be an Zentar Array, an exact NumPy float64 array, or a "
                         "complete DLPack producer");
    }
    admitted = admit_dlpack_producer(value, shape, byte_limit, name);
  }
  if (!admitted) return admitted;

  for (std::size_t i = 0; i < admitted->values.size(); ++i) {
    if (!std::isfinite(admitted->values[i])) {
      return py_fail(PyExc_BufferError, name + " must contain finite float64 values " +
                                            multi_index_text(i, admitted->shape, name));
    }
  }
  return admitted;
}

PyResult<std::vector<double>> admit_float64_values(PyObject* value, std::string_view name) {
  auto admitted = admit_float64_input(value, std::nullopt, kNoByteLimit, name);
  if (!admitted) return std::unexpected(std::move(admitted.error()));
  return std::move(admitted->values);
}

}  // namespace zentar::python
