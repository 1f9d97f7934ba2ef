#pragma once
// Typing of pure-operator applications: given a definition and the types of
// the arguments, bind one common scalar domain, one common support and one
// spatial dimension, evaluate the result dimension rule and form the result
// type. A failure is a PureCalculusError value; the typing wraps it.
//
// Expression types come in flavours (supports naming their Domains by id or
// by name). Instantiation reads a support only through its kind, its spatial
// dimension count and whole-value equality, so one implementation serves
// every flavour: a flavour describes itself through ExpressionTypeAccess.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

enum class SupportKind : std::uint8_t {
  Coordinates = 0,
  Volume = 1,
  Boundary = 2,
  PhysicalInterface = 3,
  Interface = 4,
};

// What instantiation reads of a support; `dimensions` counts only for
// Volume and Boundary.
struct SupportShape {
  SupportKind kind = SupportKind::Coordinates;
  std::uint64_t dimensions = 0;
};

// Equal domains stay, Real with Complex gives Complex, nothing else joins.
std::optional<core::ScalarDomain> common_scalar_domain(core::ScalarDomain a, core::ScalarDomain b);

// One argument against its formal class: domain, dimension, extent, then
// rank, frame, array rank and shape. Failure: FormalTypeMismatch.
PureResult<void> check_formal_argument(const PureValueClass& formal,
                                       const core::ValueType& argument,
                                       const std::optional<SupportShape>& support);

// The value type of the result: an invariant scalar, or for a result of
// spatial rank r a SpatialCartesian tensor of r axes of the bound spatial
// dimension (which must be bound and nonzero). Failure: FormalTypeMismatch.
PureResult<core::ValueType> instance_result_type(const PureValueClass& result,
                                                 core::ScalarDomain domain,
                                                 const core::DimExponents& dimension,
                                                 std::optional<std::uint32_t> spatial_dimension);

// How one flavour of expression type is read and made. A specialisation
// provides: `Support` (equality-comparable), `value_type(type)`,
// `support(type)` (a pointer, null when absent), `shape(support)` and
// `make(value_type, support pointer or null)`.
template <class Type>
struct ExpressionTypeAccess;

template <class Type>
struct PureOperatorInstance {
  Type result_type;
  std::vector<Type> argument_types;  // copies of the given types, in order
  // Borrowed from the graph's closed definition table; valid as long as it.
  const PureOperatorDefinition* definition = nullptr;
};

namespace impl {

// The working state of one instantiation.
struct ApplicationState {
  core::ScalarDomain domain = core::ScalarDomain::Real;
  std::optional<std::uint32_t> spatial_dimension;
};

// Steps of one argument that do not compare supports: the formal check, the
// spatial dimension a tensor formal asks for, the domain join, and the
// support kind.
PureResult<void> bind_argument(ApplicationState& state, const PureValueClass& formal,
                               const core::ValueType& argument,
                               const std::optional<SupportShape>& support);

// The steps after all arguments: result domain, result dimension, spatial
// dimension of the common support, result extent, fixed indices of the body,
// and the result value type.
PureResult<core::ValueType> finish_application(const PureOperatorDefinition& definition,
                                               ApplicationState& state,
                                               std::span<const core::DimExponents> dimensions,
                                               const std::optional<SupportShape>& common_support);

}  // namespace impl

template <class Type, class Access = ExpressionTypeAccess<Type>>
PureResult<PureOperatorInstance<Type>> instantiate_pure_operator(
    const PureOperatorDefinition& definition, std::span<const Type> arguments) {
  if (arguments.size() != definition.formals().size()) {
    return std::unexpected(PureCalculusErrorKind::ArityMismatch);
  }
  impl::ApplicationState state;
  const typename Access::Support* common = nullptr;
  std::vector<core::DimExponents> dimensions;
  dimensions.reserve(arguments.size());
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const core::ValueType& value_type = Access::value_type(arguments[i]);
    const typename Access::Support* support = Access::support(arguments[i]);
    std::optional<SupportShape> shape;
    if (support) shape = Access::shape(*support);
    ZT_TRY_VOID(impl::bind_argument(state, definition.formals()[i], value_type, shape));
    if (support) {
      if (!common) {
        common = support;
      } else if (!(*support == *common)) {
        return std::unexpected(PureCalculusErrorKind::CommonSupportMismatch);
      }
    }
    dimensions.push_back(value_type.dimension);
  }
  std::optional<SupportShape> common_shape;
  if (common) common_shape = Access::shape(*common);
  core::ValueType result =
      ZT_TRY(impl::finish_application(definition, state, dimensions, common_shape));
  return PureOperatorInstance<Type>{Access::make(std::move(result), common),
                                    std::vector<Type>(arguments.begin(), arguments.end()),
                                    &definition};
}

// The least expression type instantiation needs, for callers that have no
// typing of their own yet: a value type and an optional support naming its
// Domain by id.
struct PureArgumentSupport {
  SupportKind kind = SupportKind::Coordinates;
  core::Ulid domain;
  std::uint64_t dimensions = 0;  // Volume and Boundary
  friend bool operator==(const PureArgumentSupport&, const PureArgumentSupport&) = default;
};

struct PureArgumentType {
  core::ValueType value_type;
  std::optional<PureArgumentSupport> support;
  friend bool operator==(const PureArgumentType&, const PureArgumentType&) = default;
};

template <>
struct ExpressionTypeAccess<PureArgumentType> {
  using Support = PureArgumentSupport;
  static const core::ValueType& value_type(const PureArgumentType& t) { return t.value_type; }
  static const Support* support(const PureArgumentType& t) {
    return t.support ? &*t.support : nullptr;
  }
  static SupportShape shape(const Support& s) { return SupportShape{s.kind, s.dimensions}; }
  static PureArgumentType make(core::ValueType value_type, const Support* s) {
    return PureArgumentType{std::move(value_type), s ? std::optional<Support>(*s) : std::nullopt};
  }
};

}  // namespace zentar::schema
