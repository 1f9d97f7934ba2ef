#pragma once
// `Array`: one immutable, dense, one-dimensional CPU buffer of float64 or
// complex128 values that bulky results hand to Python. NumPy borrows the
// buffer without copying (see LentStorage); DLPack exports a snapshot.
// Also the vector and matrix storages that result properties lend to NumPy.

#include <complex>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "python/kit/lent_storage.hpp"
#include "python/kit/py.hpp"
#include "python/kit/type_object.hpp"

namespace zentar::python {

enum class ArrayKind : std::uint32_t { Float64 = 0, Complex128 = 1 };

struct ArrayValue {
  ArrayValue(ArrayKind k, NumericBuffer buffer);
  ArrayKind kind;
  LentStorage storage;
  std::uint64_t length;
};

PyClass& array_class();

// New `Array` objects owning the values.
PyResult<Ref> new_float64_array(std::vector<double> values);
PyResult<Ref> new_complex128_array(std::vector<std::complex<double>> values);

// The read-only zero-copy NumPy array of an `Array` (made on first use).
PyResult<Ref> materialize_numpy_view(PyObject* array);
// An owned copy of a float64 `Array`'s values; complex128 is refused.
PyResult<std::vector<double>> array_float64_values(PyObject* array);

// Vector and matrix tables lent to NumPy once.
struct VectorStorage {
  explicit VectorStorage(std::vector<double> values);
  explicit VectorStorage(std::vector<std::uint32_t> values);
  LentStorage storage;
};
struct MatrixStorage {
  // `values` holds rows x columns elements in row-major order.
  MatrixStorage(std::vector<double> values, std::uint64_t rows, std::uint64_t columns);
  MatrixStorage(std::vector<std::uint32_t> values, std::uint64_t rows, std::uint64_t columns);
  LentStorage storage;
};

PyResult<Ref> materialize_f64_vector(VectorStorage& vector);
PyResult<Ref> materialize_u32_vector(VectorStorage& vector);
PyResult<Ref> materialize_f64_matrix(MatrixStorage& matrix);
PyResult<Ref> materialize_u32_matrix(MatrixStorage& matrix);
PyResult<std::vector<double>> copy_f64_vector_values(VectorStorage& vector);
PyResult<std::vector<std::uint32_t>> copy_u32_vector_values(VectorStorage& vector);

// The (time, value) pairs of a series from its two float64 Arrays, as a
// list of 2-tuples of floats made before any item is produced.
PyResult<Ref> series_items(PyObject* time, PyObject* values);

// ---- float64 input admission ------------------------------------------------

struct AdmittedInput {
  std::vector<double> values;  // row-major
  std::vector<std::uint64_t> shape;
};

inline constexpr std::uint64_t kNoByteLimit = 9223372036854775807ull;
inline constexpr std::size_t kMaxInputRank = 33;

// An `Array`, an exact NumPy float64 array or a complete DLPack producer,
// copied out after its layout, shape, byte size and finiteness are checked.
// `name` begins every refusal message.
PyResult<AdmittedInput> admit_float64_input(PyObject* value,
                                            const std::optional<std::vector<std::uint64_t>>& shape,
                                            std::uint64_t byte_limit, std::string_view name);
PyResult<std::vector<double>> admit_float64_values(PyObject* value, std::string_view name);

}  // namespace zentar::python
