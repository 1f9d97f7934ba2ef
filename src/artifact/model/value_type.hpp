#pragma once
// The wire form of a value type (domain, dimension, shape, frame, array rank
// and the meaning of its components), its canonical writer and strict
// reader, and the checked conversions to and from the kernel's ValueType.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "artifact/model/graph_records.hpp"
#include "artifact/model/json_names.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"

namespace zentar::artifact {

struct DecoderLimits;

// One factor of a product basis.
struct WireFiniteFactor {
  WireId space;  // kind "finite-space"
  std::uint32_t extent = 0;
  friend bool operator==(const WireFiniteFactor&, const WireFiniteFactor&) = default;
};

namespace wire_finite_basis {
// An atomic basis carries no extent: it is the extent of the axis it
// describes.
struct Atomic {
  WireId space;  // kind "finite-space"
  bool dual = false;
  friend bool operator==(const Atomic&, const Atomic&) = default;
};
struct Product {
  std::array<WireFiniteFactor, 2> factors;
  bool dual = false;
  friend bool operator==(const Product&, const Product&) = default;
};
}  // namespace wire_finite_basis

// Variant index is the declaration order: "atomic", "product".
using WireFiniteBasis = std::variant<wire_finite_basis::Atomic, wire_finite_basis::Product>;

namespace wire_value_basis {
struct Ordinary {
  friend bool operator==(const Ordinary&, const Ordinary&) = default;
};
struct Enum {
  WireId definition;  // kind "enum"
  std::uint32_t count = 0;
  friend bool operator==(const Enum&, const Enum&) = default;
};
struct Coordinates {
  WireFiniteBasis basis;
  friend bool operator==(const Coordinates&, const Coordinates&) = default;
};
struct LinearMap {
  WireFiniteBasis source;
  WireFiniteBasis target;
  friend bool operator==(const LinearMap&, const LinearMap&) = default;
};
struct Counts {
  WireId space;  // kind "finite-space"
  friend bool operator==(const Counts&, const Counts&) = default;
};
struct Index {
  WireId set;  // kind "index-set"
  std::uint32_t extent = 0;
  friend bool operator==(const Index&, const Index&) = default;
};
}  // namespace wire_value_basis

// Variant index is the declaration order: "ordinary", "enum",
// "coordinates", "linear-map", "counts", "index".
using WireValueBasis =
    core::Variant<wire_value_basis::Ordinary, wire_value_basis::Enum, wire_value_basis::Coordinates,
                  wire_value_basis::LinearMap, wire_value_basis::Counts, wire_value_basis::Index>;

// A value type as written. Nothing in it is checked until it is converted.
struct WireValueType {
  core::ScalarDomain domain = core::ScalarDomain::Real;
  core::DimExponents dimension;
  std::vector<std::uint32_t> shape;  // outermost axis first
  core::ValueFrame frame = core::ValueFrame::Invariant;
  std::uint32_t array_rank = 0;
  WireValueBasis basis;
  friend bool operator==(const WireValueType&, const WireValueType&) = default;
};

// --- Spellings ---------------------------------------------------------------

// "enum", "boolean", "integer", "real", "complex" (the wire's declaration
// order, not the kernel's).
std::string_view wire_scalar_domain_spelling(core::ScalarDomain domain);
const std::vector<std::string_view>& wire_scalar_domain_spellings();
std::optional<core::ScalarDomain> wire_scalar_domain_from_spelling(std::string_view spelling);

// --- Writing -----------------------------------------------------------------
// Canonical JSON appended to `out` (the member writer finds them by
// argument-dependent lookup); the writers cannot fail.

void write_wire_scalar_domain(std::string& out, core::ScalarDomain domain);
void write_wire(std::string& out, const WireValueType& type);
void write_wire(std::string& out, const WireValueBasis& basis);
void write_wire(std::string& out, const WireFiniteBasis& basis);
void write_wire(std::string& out, const WireFiniteFactor& factor);

// --- Reading -----------------------------------------------------------------
// Strict readers over a parsed value: members in any order, unknown,
// repeated and missing members refused, the reader's message forms.

ReadResult<core::ScalarDomain> read_wire_scalar_domain(const JsonValue& value);
// The dimension form of every `dimension`, `axis_dimension` and
// `value_dimension` member: seven [numerator, denominator] pairs, each
// already in the kernel's normal form (reduced, positive denominator, zero
// as [0,1]); any other pair is refused, never normalised.
ReadResult<core::DimExponents> read_wire_dimension(const JsonValue& value);
ReadResult<WireValueType> read_wire_value_type(const JsonValue& value);
ReadResult<WireValueBasis> read_wire_value_basis(const JsonValue& value);
ReadResult<WireFiniteBasis> read_wire_finite_basis(const JsonValue& value);
ReadResult<WireFiniteFactor> read_wire_finite_factor(const JsonValue& value);

// --- Conversion --------------------------------------------------------------
// Every failure is ZT0901 without details.

// Fails only for an array rank of 2^32 or more ("array rank exceeds u32").
core::Expected<WireValueType> value_type_to_wire(const core::ValueType& type);
// Rebuilds the type through the kernel's checked constructors.
core::Expected<core::ValueType> value_type_from_wire(const WireValueType& wire);
// The basis of an axis of extent `extent`.
core::Expected<core::FiniteBasis> finite_basis_from_wire(const WireFiniteBasis& wire,
                                                         std::uint32_t extent);
// The value-shape rank and component limits, before a type is converted.
core::Expected<void> check_wire_value_shape(const WireValueType& wire, const DecoderLimits& limits);

// The node ids the basis names, in writer order (pointers into `wire`).
std::vector<const WireId*> wire_value_type_references(const WireValueType& wire);

}  // namespace zentar::artifact

// Copy, move, destruction and == of these kinds are compiled once, in
// value_type.cpp.
namespace zentar {
extern template class core::Variant<
    artifact::wire_value_basis::Ordinary, artifact::wire_value_basis::Enum,
    artifact::wire_value_basis::Coordinates, artifact::wire_value_basis::LinearMap,
    artifact::wire_value_basis::Counts, artifact::wire_value_basis::Index>;
}  // namespace zentar
