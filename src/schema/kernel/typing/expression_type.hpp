#pragma once
// The type of an expression-graph node: a value type and, for values that
// live on space, the support they live on. Supports name their Domains in one
// of three forms, chosen by whoever types the graph:
//   UnnamedDomain  only the shape of a support (kind, dimension counts, units);
//   core::RawId    a Domain node of the semantic graph;
//   NamedDomain    the Domain's name text, before names are resolved.
// Every type and operation here is a template over that form `D`; the
// operations are defined in expression_type.cpp and instantiated there for
// exactly these three forms.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "core/ontology.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::schema {

// A Domain reference without identity: all unnamed references are equal.
struct UnnamedDomain {
  friend constexpr bool operator==(UnnamedDomain, UnnamedDomain) { return true; }
};

using NamedDomain = std::string;

// One coordinate factor of a Coordinates support: its Domain, the unit of its
// coordinates and its number of axes. Factor order is significant.
template <class D>
struct CoordinateFactor {
  D domain{};
  core::DimExponents unit;
  std::uint64_t axes = 0;
  friend bool operator==(const CoordinateFactor&, const CoordinateFactor&) = default;
};

namespace support {
template <class D>
struct Coordinates {
  D domain{};
  std::vector<CoordinateFactor<D>> factors;
  friend bool operator==(const Coordinates&, const Coordinates&) = default;
};
template <class D>
struct Volume {
  D domain{};
  std::uint64_t dimensions = 0;
  friend bool operator==(const Volume&, const Volume&) = default;
};
// `dimensions` is that of the enclosing volume, one more than the boundary's.
template <class D>
struct Boundary {
  D domain{};
  D parent{};
  std::uint64_t dimensions = 0;
  friend bool operator==(const Boundary&, const Boundary&) = default;
};
// The pairs are ordered: swapping the two sides gives another support.
template <class D>
struct PhysicalInterface {
  D domain{};
  std::array<D, 2> boundaries{};
  std::array<D, 2> parents{};
  std::uint64_t dimensions = 0;
  friend bool operator==(const PhysicalInterface&, const PhysicalInterface&) = default;
};
template <class D>
struct Interface {
  D connection{};
  std::uint64_t dimensions = 0;
  friend bool operator==(const Interface&, const Interface&) = default;
};
}  // namespace support

// The variant index is the support's tag (Coordinates 0 ... Interface 4).
// Equality is structural, field by field; in the unnamed form it compares
// only the variant, the counts and the factor units.
template <class D>
struct ExpressionSupport {
  core::Variant<support::Coordinates<D>, support::Volume<D>, support::Boundary<D>,
                support::PhysicalInterface<D>, support::Interface<D>>
      value;
  friend bool operator==(const ExpressionSupport&, const ExpressionSupport&) = default;
};

// Copies are deep; nothing refers into a type.
template <class D>
struct ExpressionType {
  core::ValueType value_type;
  std::optional<ExpressionSupport<D>> support;  // absent: the value lives on no support
  friend bool operator==(const ExpressionType&, const ExpressionType&) = default;
};

template <class D>
class KernelTypingError;

template <class D>
using TypingResult = std::expected<ExpressionType<D>, KernelTypingError<D>>;
template <class D>
using SupportResult = std::expected<std::optional<ExpressionSupport<D>>, KernelTypingError<D>>;

// The Domain a support is anchored on (`connection` for an Interface).
template <class D>
const D& support_anchor(const ExpressionSupport<D>& support);

// Topological dimension of the set: the summed factor axes of Coordinates,
// `dimensions` of a Volume, one less (never below 0) for the other kinds.
template <class D>
std::uint64_t support_dimension(const ExpressionSupport<D>& support);

// The fixed Boolean type every Boolean value must be: dimensionless, no
// extents, Invariant, array rank 0, meaning Ordinary.
bool is_plain_boolean(const core::ValueType& type);

// Whether a value type may stand as a node's type: every non-Enum type, and
// an Enum type only as the dimensionless invariant scalar of an Enum meaning
// with 1 to kMaxEnumMembers (schema/kernel/nominal.hpp) members.
bool is_checked_value_type(const core::ValueType& type);

// Sums, differences, arrays, complex parts, quotients: equal dimensions,
// extents, frames and array ranks (AdditiveTypeMismatch), one common value
// type (ScalarDomainMismatch), one common support (IncompatibleSupport).
template <class D>
TypingResult<D> type_additive(ExpressionType<D> left, ExpressionType<D> right);

// Both absent: absent; one absent: the other; equal: the left one;
// otherwise IncompatibleSupport.
template <class D>
SupportResult<D> additive_support(std::optional<ExpressionSupport<D>> left,
                                  std::optional<ExpressionSupport<D>> right);

// As additive_support, but a Boundary joins the Volume of its parent Domain
// (same dimensions) into the Boundary, in either order: a product of a volume
// value and a value on that volume's boundary lives on the boundary.
template <class D>
SupportResult<D> multiplicative_support(std::optional<ExpressionSupport<D>> left,
                                        std::optional<ExpressionSupport<D>> right);

// The operands of a comparison, selection, connective or root pair: each
// must be an admitted value type, a Boolean one the plain Boolean type
// (ScalarDomainMismatch); then the additive combination.
template <class D>
TypingResult<D> check_boolean_operands(ExpressionType<D> left, ExpressionType<D> right);

// One-line structural renderings, embedded in user-facing messages.
template <class D>
void render_expression_type(const ExpressionType<D>& type, std::string& out);
template <class D>
std::string render_expression_type(const ExpressionType<D>& type);
template <class D>
void render_expression_support(const ExpressionSupport<D>& support, std::string& out);
template <class D>
std::string render_expression_support(const ExpressionSupport<D>& support);
// "None" or "Some(<support>)".
template <class D>
void render_optional_support(const std::optional<ExpressionSupport<D>>& support, std::string& out);

}  // namespace zentar::schema

// Copy, move, destruction and == of the supports are compiled once per
// Domain form, in typing_error.cpp.
#define ZT_EXPRESSION_SUPPORT_VARIANT(D)                                             \
  core::Variant<schema::support::Coordinates<D>, schema::support::Volume<D>,         \
                schema::support::Boundary<D>, schema::support::PhysicalInterface<D>, \
                schema::support::Interface<D>>
namespace zentar {
extern template class ZT_EXPRESSION_SUPPORT_VARIANT(schema::UnnamedDomain);
extern template class ZT_EXPRESSION_SUPPORT_VARIANT(core::RawId);
extern template class ZT_EXPRESSION_SUPPORT_VARIANT(schema::NamedDomain);
}  // namespace zentar
