#pragma once
// The NumPy C interface behind a small native surface, in one translation
// unit. NumPy is imported lazily, on the first call that needs it, never at
// module load.

#include <complex>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "python/kit/py.hpp"

namespace zentar::python {

// An owned native buffer of one element type.
using NumericBuffer = std::variant<std::vector<double>, std::vector<std::complex<double>>,
                                   std::vector<std::uint32_t>>;

std::size_t buffer_length(const NumericBuffer& buffer);

// Imports NumPy's C interface (and with it NumPy) if not done yet.
PyResult<void> ensure_numpy();

// Whether NumPy is already imported in this process (no import is made).
bool numpy_loaded();

// A read-only, C-contiguous NumPy array over `buffer` with the given extents,
// without copying: an owner object takes the buffer and frees it when the
// last array over it is gone. Byte strides are the C-contiguous ones, or all
// zero for an empty array when `zero_strides_when_empty`. On failure the
// buffer is left in `buffer`.
PyResult<Ref> lend_to_numpy(NumericBuffer& buffer, std::span<const std::uint64_t> extents,
                            bool zero_strides_when_empty);

// The data pointer of a NumPy array made by `lend_to_numpy`.
const void* numpy_data(PyObject* array);

// A NumPy array seen by float64 admission (NumPy must be loaded).
struct NdarrayView {
  bool is_array = false;
  bool is_float64 = false;
  bool layout_ok = false;  // C-contiguous, aligned, native byte order
  std::vector<std::uint64_t> extents;
  const double* data = nullptr;
};
NdarrayView inspect_ndarray(PyObject* value);

// Whether the NumPy in this process accepts `max_version` and `copy` in
// `ndarray.__dlpack__` and `device`/`copy` in `numpy.from_dlpack`.
PyResult<bool> numpy_has_versioned_dlpack();

}  // namespace zentar::python
