#pragma once
// The spatial and structural skeleton of a Component or Model body: Domain
// items, field declarations (also the field, input and output entries of a
// signature and the amplitude unknowns of a harmonic request), component
// Parameters (also the Parameter requirements of a signature), instances and
// support slots, with the authoring factories that build them from data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/port.hpp"
#include "lang/ast/relation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// The byte values are shared with the Python classes of the same names.
enum class BoundarySide : std::uint8_t { Lower = 0, Upper = 1 };
enum class FieldRole : std::uint8_t { Variable = 0, State = 1 };
enum class SpatialRegularity : std::uint8_t {
  Unspecified = 0,
  L2 = 1,
  H1 = 2,
  HCurl = 3,
  HDiv = 4,
  Smooth = 5,
};

// ---- Domain items -----------------------------------------------------------

namespace cartesian_bound {
// A binary64 coordinate; the range covers a leading minus sign.
struct Literal {
  double value = 0.0;
  TextRange range;
  friend bool operator==(const Literal&, const Literal&) = default;
};
// The name of a Parameter that supplies the coordinate.
struct Parameter {
  std::string name;
  TextRange range;
  friend bool operator==(const Parameter&, const Parameter&) = default;
};
}  // namespace cartesian_bound

using AstCartesianBound = core::Variant<cartesian_bound::Literal, cartesian_bound::Parameter>;

namespace domain_geometry {
// interface(A, B)
struct PhysicalInterface {
  std::array<std::string, 2> boundaries;
  friend bool operator==(const PhysicalInterface&, const PhysicalInterface&) = default;
};
// support NAME: product(F1, F2, ...); the only Domain item of a Component.
struct CoordinateProduct {
  std::vector<std::string> factors;
  friend bool operator==(const CoordinateProduct&, const CoordinateProduct&) = default;
};
// box(L1, U1, L2, U2, ...): one (lower, upper) pair per axis, in axis order.
struct CartesianBox {
  std::vector<std::pair<AstCartesianBound, AstCartesianBound>> bounds;
  friend bool operator==(const CartesianBox&, const CartesianBox&) = default;
};
// boundary(P, axis = N, side = lower|upper), the axis zero-based.
struct CartesianBoundary {
  std::string parent;
  std::uint64_t axis = 0;
  BoundarySide side = BoundarySide::Lower;
  friend bool operator==(const CartesianBoundary&, const CartesianBoundary&) = default;
};
// scalar_physical(across A: T, through B: T)
struct ScalarPhysical {
  std::string across;
  AstType across_type;
  std::string through;
  AstType through_type;
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
}  // namespace domain_geometry

// Variant order is the tag.
using AstDomainGeometry =
    core::Variant<domain_geometry::PhysicalInterface, domain_geometry::CoordinateProduct,
                  domain_geometry::CartesianBox, domain_geometry::CartesianBoundary,
                  domain_geometry::ScalarPhysical>;

struct AstDomain {
  AstComments metadata;
  std::string name;
  AstDomainGeometry geometry;
  TextRange range;  // `domain` or `support` to the closing ";"
  friend bool operator==(const AstDomain&, const AstDomain&) = default;
};

// ---- declarations -----------------------------------------------------------

// variable|state NAME: TYPE [on SUPPORT] [in REGULARITY] [at CLOCK]
struct AstFieldDeclaration {
  AstComments metadata;
  std::string name;
  std::optional<std::string> support;  // the field's own spatial support
  FieldRole role = FieldRole::Variable;
  SpatialRegularity spatial_regularity = SpatialRegularity::Unspecified;
  std::optional<AstClockReference> clock;
  AstType kind;
  // The clock name's range; only parsed declarations carry one.
  std::optional<TextRange> clock_range;
  TextRange range;
  friend bool operator==(const AstFieldDeclaration&, const AstFieldDeclaration&) = default;
};

// parameter NAME: TYPE [= VALUE]: a body Parameter (not public, the value its
// value) or a signature requirement (public, the value its default, absent
// when an instance must bind it).
struct AstParameterDeclaration {
  AstComments metadata;
  std::string name;
  AstType kind;
  std::optional<AstExpression> value;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstParameterDeclaration&, const AstParameterDeclaration&) = default;
};

// instance NAME [[MEMBER in SET]]: TARGET(NAME = VALUE, ...);
struct AstInstance {
  AstComments metadata;
  std::string name;
  NamePath target;
  std::optional<AstFamilyBinder> binder;   // present for an instance family
  std::vector<AstNamedArgument> bindings;  // source order
  TextRange range;
  friend bool operator==(const AstInstance&, const AstInstance&) = default;
};

// support NAME: CONTRACT, a signature entry.
struct AstSupportSlot {
  AstComments metadata;
  std::string name;
  AstSupportContract contract;
  TextRange range;
  bool is_public = true;
  friend bool operator==(const AstSupportSlot&, const AstSupportSlot&) = default;
};

// ---- authoring factories ----------------------------------------------------

inline constexpr std::size_t kMaxInstanceBindings = 256;

// (k, k + 1), the end saturating at 4294967295: the range of a declaration
// authored without source text, by which later calls find it again.
TextRange ordinal_range(std::uint32_t ordinal);

// Splits the text at full stops and checks it like checked_name_path, at the
// range (0, 1).
AstResult<NamePath> parse_name_path(std::string_view text);

AstResult<AstSupportSlot> new_support_slot(std::string name, AstSupportContract contract,
                                           std::uint32_t ordinal);
// Exactly one of a volume dimension and a boundary parent.
AstResult<AstSupportSlot> new_authored_support(std::string name,
                                               std::optional<std::uint8_t> dimension,
                                               std::optional<std::string> parent,
                                               std::uint32_t ordinal);
AstResult<AstSupportSlot> new_authored_complete_exterior(std::string name, std::string parent,
                                                         std::uint32_t ordinal);

// Empty metadata and no clock range.
AstResult<AstFieldDeclaration> new_authored_field_declaration(
    std::string name, std::optional<std::string> support, FieldRole role,
    SpatialRegularity spatial_regularity, std::optional<std::string> clock, AstType kind,
    std::uint32_t start, std::uint32_t end);

// Where an authored field declaration goes: a body item or one of three
// signature entries.
enum class FieldPosition : std::uint8_t { Body, Field, Input, Output };
struct AuthoredField {
  FieldPosition position = FieldPosition::Body;
  AstFieldDeclaration declaration;
  friend bool operator==(const AuthoredField&, const AuthoredField&) = default;
};
// `role` is "state" or "variable"; `position` is "" (a body item), "field",
// "input" or "output", and is checked last.
AstResult<AuthoredField> new_authored_field(std::string name, AstType kind, std::string_view role,
                                            std::optional<std::string> support,
                                            SpatialRegularity spatial_regularity,
                                            std::optional<std::string> clock,
                                            std::string_view position, std::uint32_t ordinal);

// A signature requirement: public, empty metadata.
AstResult<AstParameterDeclaration> new_authored_parameter(std::string name, AstType kind,
                                                          std::optional<AstExpression> value,
                                                          std::uint32_t ordinal);

// Every binding gets the instance's ordinal range; no binder.
AstResult<AstInstance> new_authored_instance(
    std::string name, std::string_view target,
    std::vector<std::pair<std::string, AstExpression>> bindings, std::uint32_t ordinal);

// ---- source words and debug renderings -------------------------------------

// "lower"/"upper", "variable"/"state", and "l2", "h1", "hcurl", "hdiv",
// "smooth" (empty for Unspecified, which is written as no `in` clause).
std::string_view source_token(BoundarySide value);
std::string_view source_token(FieldRole value);
std::string_view source_token(SpatialRegularity value);

std::string_view debug_name(BoundarySide value);
std::string_view debug_name(FieldRole value);
std::string_view debug_name(SpatialRegularity value);
std::string_view debug_name(FieldPosition value);
void debug_write(core::DebugOut& out, const cartesian_bound::Literal& value);
void debug_write(core::DebugOut& out, const cartesian_bound::Parameter& value);
void debug_write(core::DebugOut& out, const domain_geometry::PhysicalInterface& value);
void debug_write(core::DebugOut& out, const domain_geometry::CoordinateProduct& value);
void debug_write(core::DebugOut& out, const domain_geometry::CartesianBox& value);
void debug_write(core::DebugOut& out, const domain_geometry::CartesianBoundary& value);
void debug_write(core::DebugOut& out, const domain_geometry::ScalarPhysical& value);
void debug_write(core::DebugOut& out, const AstDomain& value);
void debug_write(core::DebugOut& out, const AstFieldDeclaration& value);
void debug_write(core::DebugOut& out, const AstParameterDeclaration& value);
void debug_write(core::DebugOut& out, const AstInstance& value);
void debug_write(core::DebugOut& out, const AstSupportSlot& value);
void debug_write(core::DebugOut& out, const AuthoredField& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace cartesian_bound {
using lang::debug_write;
}  // namespace cartesian_bound
namespace domain_geometry {
using lang::debug_write;
}  // namespace domain_geometry

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// component_items.cpp.
namespace zentar {
extern template class core::Variant<lang::cartesian_bound::Literal,
                                    lang::cartesian_bound::Parameter>;
extern template class core::Variant<
    lang::domain_geometry::PhysicalInterface, lang::domain_geometry::CoordinateProduct,
    lang::domain_geometry::CartesianBox, lang::domain_geometry::CartesianBoundary,
    lang::domain_geometry::ScalarPhysical>;
}  // namespace zentar
