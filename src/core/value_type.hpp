#pragma once
// The exact mathematical type of a value: scalar domain, physical dimension,
// component axes, frame, channel-array rank and meaning.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "core/ontology.hpp"

namespace zentar::core {

enum class ScalarDomain : std::uint8_t {
  Boolean = 0,
  Enum = 1,
  Integer = 2,
  Real = 3,
  Complex = 4
};

// The variant name, e.g. "Complex".
std::string_view scalar_domain_name(ScalarDomain domain);

enum class ValueFrame : std::uint8_t { Invariant = 0, SpatialCartesian = 1 };

using FiniteSpaceId = Id<OntologyKind::FiniteSpace>;
using EnumId = Id<OntologyKind::Enum>;
using IndexSetId = Id<OntologyKind::IndexSet>;

// The second factor of a product basis.
struct FiniteFactor {
  FiniteSpaceId space;
  std::uint32_t extent = 0;
  friend constexpr bool operator==(const FiniteFactor&, const FiniteFactor&) = default;
};

// The basis of a finite space. A basis with a second factor is a product
// basis; its total extent fits in 32 bits.
struct FiniteBasis {
  FiniteSpaceId space;
  std::uint32_t extent = 0;
  bool dual = false;
  std::optional<FiniteFactor> second;
  friend constexpr bool operator==(const FiniteBasis&, const FiniteBasis&) = default;

  // `extent` times the second factor's extent. A basis that breaks the 32-bit
  // guarantee (built by hand) saturates at 2^32 - 1; the type constructors
  // refuse such a basis with ComponentCountOverflow.
  std::uint32_t basis_extent() const;
};

struct ValueShape {
  std::vector<std::uint32_t> extents;  // outermost axis first; empty = scalar
  friend bool operator==(const ValueShape&, const ValueShape&) = default;
};

namespace meaning {
struct Ordinary {
  friend constexpr bool operator==(const Ordinary&, const Ordinary&) = default;
};
struct Enum {
  EnumId definition;
  std::uint32_t members = 0;
  friend constexpr bool operator==(const Enum&, const Enum&) = default;
};
struct Coordinates {
  FiniteBasis basis;
  friend bool operator==(const Coordinates&, const Coordinates&) = default;
};
struct Counts {
  FiniteBasis basis;
  friend bool operator==(const Counts&, const Counts&) = default;
};
struct LinearMap {
  FiniteBasis source;
  FiniteBasis target;
  friend bool operator==(const LinearMap&, const LinearMap&) = default;
};
struct Index {
  IndexSetId set;
  std::uint32_t extent = 0;
  friend constexpr bool operator==(const Index&, const Index&) = default;
};
}  // namespace meaning

// Variant order is the stored tag, 0 to 5.
using ValueMeaning = std::variant<meaning::Ordinary, meaning::Enum, meaning::Coordinates,
                                  meaning::Counts, meaning::LinearMap, meaning::Index>;

struct ValueType {
  ScalarDomain scalar_domain = ScalarDomain::Real;
  DimExponents dimension;
  ValueShape shape;
  ValueFrame frame = ValueFrame::Invariant;
  std::size_t array_rank = 0;
  ValueMeaning meaning;

  const std::vector<std::uint32_t>& extents() const { return shape.extents; }
  bool is_scalar() const { return shape.extents.empty(); }
};

enum class ValueTypeError : std::uint8_t {
  BooleanType = 0,
  EnumType = 1,
  FiniteSpaceType = 2,
  FiniteSpaceShape = 3,
  ArrayExtent = 4,
  ComponentCountOverflow = 5,
  DimensionOverflow = 6,
  ScalarFrame = 7,
};

std::string_view value_type_error_text(ValueTypeError error);

template <class T>
using ValueTypeResult = std::expected<T, ValueTypeError>;

ValueTypeResult<ValueType> new_value_type(ScalarDomain domain, const DimExponents& dimension,
                                          std::vector<std::uint32_t> extents, bool spatial);
ValueTypeResult<ValueType> value_type_with_dimension(ValueType type, const DimExponents& dimension);
ValueTypeResult<ValueType> coordinates_value_type(const FiniteBasis& basis, ScalarDomain domain,
                                                  const DimExponents& dimension);
ValueTypeResult<ValueType> counts_value_type(FiniteSpaceId space, std::uint32_t count);
ValueTypeResult<ValueType> linear_map_value_type(const FiniteBasis& source,
                                                 const FiniteBasis& target, ScalarDomain domain,
                                                 const DimExponents& dimension);
ValueTypeResult<ValueType> array_value_type(ValueType element, std::uint32_t extent);
std::optional<ValueType> common_value_type(ValueType left, const ValueType& right);
// (eigenvalue type, mode type) of operator vector = eigenvalue x metric vector.
ValueTypeResult<std::pair<ValueType, ValueType>> spectral_mode_types(const ValueType& op,
                                                                     const ValueType& metric);
bool value_types_equal(const ValueType& a, const ValueType& b);
bool operator==(const ValueType& a, const ValueType& b);  // value_types_equal
// Product of the extents, 1 for a scalar. The constructors guarantee it fits;
// a type assembled by hand whose product overflows saturates at 2^64 - 1.
std::uint64_t value_type_component_count(const ValueType& type);

// The plain types: meaning Ordinary, no extents, frame Invariant.
ValueType plain_integer_type();
ValueType plain_real_type(const DimExponents& dimension);
ValueType plain_boolean_type();

}  // namespace zentar::core
