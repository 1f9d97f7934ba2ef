#include "core/value_type.hpp"

#include <limits>

#include "core/checked.hpp"

namespace zentar::core {
namespace {

// The basis extent as a 64-bit product, so that a basis breaking its 32-bit
// guarantee is detected instead of wrapped.
std::uint64_t wide_basis_extent(const FiniteBasis& basis) {
  std::uint64_t extent = basis.extent;
  if (basis.second) extent *= basis.second->extent;  // two 32-bit factors fit in 64 bits
  return extent;
}

// The 32-bit extent of one basis axis of a finite-basis type.
ValueTypeResult<std::uint32_t> basis_axis_extent(const FiniteBasis& basis) {
  const std::uint64_t extent = wide_basis_extent(basis);
  if (extent == 0) return std::unexpected(ValueTypeError::ArrayExtent);
  const auto narrow = checked_cast<std::uint32_t>(extent);
  if (!narrow) return std::unexpected(ValueTypeError::ComponentCountOverflow);
  return *narrow;
}

std::optional<std::uint64_t> extents_product(const std::vector<std::uint32_t>& extents) {
  std::uint64_t count = 1;
  for (const std::uint32_t extent : extents) {
    const auto next = checked_mul<std::uint64_t>(count, extent);
    if (!next) return std::nullopt;
    count = *next;
  }
  return count;
}

bool is_real_or_complex(ScalarDomain domain) {
  return domain == ScalarDomain::Real || domain == ScalarDomain::Complex;
}

std::optional<ScalarDomain> common_domain(ScalarDomain left, ScalarDomain right) {
  if (left == right) return left;
  if (is_real_or_complex(left) && is_real_or_complex(right)) return ScalarDomain::Complex;
  return std::nullopt;
}

ValueType plain_type(ScalarDomain domain, const DimExponents& dimension) {
  ValueType type;
  type.scalar_domain = domain;
  type.dimension = dimension;
  return type;
}

}  // namespace

std::string_view scalar_domain_name(ScalarDomain domain) {
  switch (domain) {
    case ScalarDomain::Boolean:
      return "Boolean";
    case ScalarDomain::Enum:
      return "Enum";
    case ScalarDomain::Integer:
      return "Integer";
    case ScalarDomain::Real:
      return "Real";
    case ScalarDomain::Complex:
      return "Complex";
  }
  return "Real";
}

std::uint32_t FiniteBasis::basis_extent() const {
  return checked_cast<std::uint32_t>(wide_basis_extent(*this))
      .value_or(std::numeric_limits<std::uint32_t>::max());
}

std::string_view value_type_error_text(ValueTypeError error) {
  switch (error) {
    case ValueTypeError::BooleanType:
      return "Boolean values require dimensionless invariant scalar types";
    case ValueTypeError::EnumType:
      return "enum values require a closed nominal dimensionless invariant scalar type";
    case ValueTypeError::FiniteSpaceType:
      return "finite coordinates and maps require admitted scalar domains and explicit basis "
             "axes";
    case ValueTypeError::FiniteSpaceShape:
      return "finite basis coordinates are not channel arrays";
    case ValueTypeError::ArrayExtent:
      return "array extent must be positive";
    case ValueTypeError::ComponentCountOverflow:
      return "mathematical component count is not representable";
    case ValueTypeError::DimensionOverflow:
      return "derived physical dimension is not representable";
    case ValueTypeError::ScalarFrame:
      return "a scalar must have an invariant component frame";
  }
  return "unknown value type error";
}

ValueTypeResult<ValueType> new_value_type(ScalarDomain domain, const DimExponents& dimension,
                                          std::vector<std::uint32_t> extents, bool spatial) {
  if (domain == ScalarDomain::Enum) return std::unexpected(ValueTypeError::EnumType);
  if (domain == ScalarDomain::Boolean &&
      (!dimension.is_dimensionless() || !extents.empty() || spatial)) {
    return std::unexpected(ValueTypeError::BooleanType);
  }
  if (!extents_product(extents)) return std::unexpected(ValueTypeError::ComponentCountOverflow);
  if (spatial && extents.empty()) return std::unexpected(ValueTypeError::ScalarFrame);

  ValueType type = plain_type(domain, dimension);
  type.frame = spatial ? ValueFrame::SpatialCartesian : ValueFrame::Invariant;
  type.array_rank = spatial ? 0 : extents.size();
  type.shape.extents = std::move(extents);
  return type;
}

ValueTypeResult<ValueType> value_type_with_dimension(ValueType type,
                                                     const DimExponents& dimension) {
  if (!dimension.is_dimensionless()) {
    if (type.scalar_domain == ScalarDomain::Boolean) {
      return std::unexpected(ValueTypeError::BooleanType);
    }
    if (type.scalar_domain == ScalarDomain::Enum) return std::unexpected(ValueTypeError::EnumType);
  }
  type.dimension = dimension;
  return type;
}

ValueTypeResult<ValueType> coordinates_value_type(const FiniteBasis& basis, ScalarDomain domain,
                                                  const DimExponents& dimension) {
  const bool integer_ok = domain == ScalarDomain::Integer && dimension.is_dimensionless() &&
                          !basis.second && !basis.dual;
  if (!is_real_or_complex(domain) && !integer_ok) {
    return std::unexpected(ValueTypeError::FiniteSpaceType);
  }
  const std::uint32_t extent = ZT_TRY(basis_axis_extent(basis));

  ValueType type = plain_type(domain, dimension);
  type.shape.extents = {extent};
  type.meaning = meaning::Coordinates{basis};
  return type;
}

ValueTypeResult<ValueType> counts_value_type(FiniteSpaceId space, std::uint32_t count) {
  if (count == 0) return std::unexpected(ValueTypeError::ArrayExtent);
  const FiniteBasis basis{space, count, false, std::nullopt};
  ValueType type =
      ZT_TRY(coordinates_value_type(basis, ScalarDomain::Integer, DimExponents::dimensionless()));
  type.meaning = meaning::Counts{basis};
  return type;
}

ValueTypeResult<ValueType> linear_map_value_type(const FiniteBasis& source,
                                                 const FiniteBasis& target, ScalarDomain domain,
                                                 const DimExponents& dimension) {
  if (!is_real_or_complex(domain)) return std::unexpected(ValueTypeError::FiniteSpaceType);
  const std::uint32_t rows = ZT_TRY(basis_axis_extent(target));
  const std::uint32_t columns = ZT_TRY(basis_axis_extent(source));
  std::vector<std::uint32_t> extents{rows, columns};
  if (!extents_product(extents)) return std::unexpected(ValueTypeError::ComponentCountOverflow);

  ValueType type = plain_type(domain, dimension);
  type.shape.extents = std::move(extents);
  type.meaning = meaning::LinearMap{source, target};
  return type;
}

ValueTypeResult<ValueType> array_value_type(ValueType element, std::uint32_t extent) {
  if (element.scalar_domain == ScalarDomain::Boolean) {
    return std::unexpected(ValueTypeError::BooleanType);
  }
  if (element.scalar_domain == ScalarDomain::Enum) {
    return std::unexpected(ValueTypeError::EnumType);
  }
  if (!std::holds_alternative<meaning::Ordinary>(element.meaning)) {
    return std::unexpected(ValueTypeError::FiniteSpaceShape);
  }
  std::vector<std::uint32_t>& extents = element.shape.extents;
  extents.insert(extents.begin(), extent);
  for (const std::uint32_t e : extents) {
    if (e == 0) return std::unexpected(ValueTypeError::ArrayExtent);
  }
  if (!extents_product(extents)) return std::unexpected(ValueTypeError::ComponentCountOverflow);
  element.array_rank += 1;
  return element;
}

std::optional<ValueType> common_value_type(ValueType left, const ValueType& right) {
  if (left.meaning != right.meaning) return std::nullopt;
  const auto domain = common_domain(left.scalar_domain, right.scalar_domain);
  if (!domain) return std::nullopt;
  left.scalar_domain = *domain;
  return left;
}

ValueTypeResult<std::pair<ValueType, ValueType>> spectral_mode_types(const ValueType& op,
                                                                     const ValueType& metric) {
  const auto* op_map = std::get_if<meaning::LinearMap>(&op.meaning);
  if (op_map == nullptr || op_map->source != op_map->target) {
    return std::unexpected(ValueTypeError::FiniteSpaceType);
  }
  const FiniteBasis& basis = op_map->source;
  const auto* metric_map = std::get_if<meaning::LinearMap>(&metric.meaning);
  if (metric_map == nullptr || metric_map->source != basis || metric_map->target != basis) {
    return std::unexpected(ValueTypeError::FiniteSpaceType);
  }
  const auto eigenvalue_dim = dim_exponents_quotient(op.dimension, metric.dimension);
  if (!eigenvalue_dim) return std::unexpected(ValueTypeError::DimensionOverflow);
  const auto mode_dim = dim_exponents_power(metric.dimension, -1, 2);
  if (!mode_dim) return std::unexpected(ValueTypeError::DimensionOverflow);

  const bool complex =
      op.scalar_domain == ScalarDomain::Complex || metric.scalar_domain == ScalarDomain::Complex;
  ValueType mode = ZT_TRY(coordinates_value_type(
      basis, complex ? ScalarDomain::Complex : ScalarDomain::Real, *mode_dim));
  return std::pair{plain_real_type(*eigenvalue_dim), std::move(mode)};
}

bool value_types_equal(const ValueType& a, const ValueType& b) {
  return a.scalar_domain == b.scalar_domain && a.dimension == b.dimension && a.shape == b.shape &&
         a.frame == b.frame && a.array_rank == b.array_rank && a.meaning == b.meaning;
}

bool operator==(const ValueType& a, const ValueType& b) {
  return value_types_equal(a, b);
}

std::uint64_t value_type_component_count(const ValueType& type) {
  return extents_product(type.shape.extents).value_or(std::numeric_limits<std::uint64_t>::max());
}

ValueType plain_integer_type() {
  return plain_type(ScalarDomain::Integer, DimExponents::dimensionless());
}

ValueType plain_real_type(const DimExponents& dimension) {
  return plain_type(ScalarDomain::Real, dimension);
}

ValueType plain_boolean_type() {
  return plain_type(ScalarDomain::Boolean, DimExponents::dimensionless());
}

}  // namespace zentar::core
