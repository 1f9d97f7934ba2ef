#pragma once
// The versioned DLPack 1.x exchange structures, laid out as the protocol
// fixes them; NumPy builds older than 2.1 produce only unversioned capsules,
// so `Array` builds its own versioned ones there.

#include <cstdint>

#include "python/kit/py.hpp"

namespace zentar::python::dlpack {

struct Version {
  std::uint32_t major;
  std::uint32_t minor;
};

inline constexpr std::int32_t kDeviceCpu = 1;

struct Device {
  std::int32_t device_type;
  std::int32_t device_id;
};

inline constexpr std::uint8_t kCodeFloat = 2;
inline constexpr std::uint8_t kCodeComplex = 5;

struct DataType {
  std::uint8_t code;
  std::uint8_t bits;
  std::uint16_t lanes;
};

struct Tensor {
  void* data;
  Device device;
  std::int32_t ndim;
  DataType dtype;
  std::int64_t* shape;
  std::int64_t* strides;  // in elements
  std::uint64_t byte_offset;
};

inline constexpr std::uint64_t kFlagReadOnly = 1ull << 0;
inline constexpr std::uint64_t kFlagIsCopied = 1ull << 1;

struct ManagedTensorVersioned {
  Version version;
  void* manager_ctx;
  void (*deleter)(ManagedTensorVersioned* self);
  std::uint64_t flags;
  Tensor dl_tensor;
};

inline constexpr const char* kVersionedCapsuleName = "dltensor_versioned";
inline constexpr const char* kUsedVersionedCapsuleName = "used_dltensor_versioned";

// A versioned capsule over a fresh copy of `count` elements of `element_bytes`
// each (float64 or complex128), one-dimensional, on CPU device 0.
PyResult<Ref> versioned_snapshot(const void* data, std::uint64_t count, bool complex);

}  // namespace zentar::python::dlpack
