#pragma once
// A mathematical type as written in source: what the user wrote, not yet
// resolved. A bare name stays a name and an array extent may still be an
// expression; the compiler binds nominal nodes later and resolves the whole
// type into a core ValueType.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"
#include "core/expected.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

struct AstType;

// A finite basis named in source; a dual basis is written "dual<path>".
struct AstNominalReference {
  NamePath path;
  bool dual = false;
  friend bool operator==(const AstNominalReference&, const AstNominalReference&) = default;
};

namespace type_kind {
struct Named {
  NamePath path;
  friend bool operator==(const Named&, const Named&) = default;
};
struct Coordinates {
  core::Box<AstType> element;
  AstNominalReference basis;
  friend bool operator==(const Coordinates&, const Coordinates&) = default;
};
struct Map {
  core::Box<AstType> element;
  AstNominalReference source;  // the input basis
  AstNominalReference target;  // the output basis
  friend bool operator==(const Map&, const Map&) = default;
};
struct Counts {
  NamePath path;  // a finite space
  friend bool operator==(const Counts&, const Counts&) = default;
};
struct Index {
  NamePath path;  // an index set
  friend bool operator==(const Index&, const Index&) = default;
};
struct Scalar {
  core::ScalarDomain domain = core::ScalarDomain::Real;
  AstExpression dimension;
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
struct Vector {
  std::uint32_t extent = 0;
  core::Box<AstType> element;
  friend bool operator==(const Vector&, const Vector&) = default;
};
struct Tensor {
  core::Box<AstType> element;
  std::vector<std::uint32_t> extents;
  friend bool operator==(const Tensor&, const Tensor&) = default;
};
struct Array {
  core::Box<AstType> element;
  AstExpression extent;
  friend bool operator==(const Array&, const Array&) = default;
};
}  // namespace type_kind

// Variant order is fixed: it is the tag (0 to 8) that switches rely on.
using AstTypeKind = core::Variant<type_kind::Named, type_kind::Coordinates, type_kind::Map,
                                  type_kind::Counts, type_kind::Index, type_kind::Scalar,
                                  type_kind::Vector, type_kind::Tensor, type_kind::Array>;

enum class AstTypeTag : std::uint8_t {
  Named,
  Coordinates,
  Map,
  Counts,
  Index,
  Scalar,
  Vector,
  Tensor,
  Array,
};

struct AstType {
  AstTypeKind kind;
  TextRange range;
  // The exact core type a nominal node stands for, once bound; never set by
  // the validated factory.
  std::optional<core::Box<core::ValueType>> value_type;

  AstTypeTag tag() const { return static_cast<AstTypeTag>(kind.index()); }
  friend bool operator==(const AstType&, const AstType&) = default;
};

// Normalizes a Real scalar written as a bare name into a Named leaf, checks
// the range, then walks the chain of nodes from the root; the first failure
// (outermost first) is the result.
AstResult<AstType> new_checked_ast_type(AstTypeKind kind, TextRange range);

// Source limits of a core type: at most 255 array axes, four spatial axes and
// 65536 components.
AstCheck check_source_type_limits(const core::ValueType& type);
std::optional<std::string> source_type_limit_message(const core::ValueType& type);

// Reads an expression written in type position, unchecked: a name or path
// becomes a Named leaf, anything else the dimension of a Real scalar.
AstType type_reference_from_expression(AstExpression expression);
// Reads an expression written where a finite basis is expected: a name or a
// path, optionally wrapped once in dual(...).
std::optional<AstNominalReference> nominal_reference_from_expression(
    const AstExpression& expression);
// Always writes the Path form, wrapped in a call of dual for a dual basis.
AstResult<AstExpression> nominal_reference_to_expression(AstNominalReference reference,
                                                         TextRange range);

// The dimension written in a type, found through its wrappers: a Scalar's
// dimension, nothing for a Named leaf, and the shared literal 1 for Counts
// and Index.
const AstExpression* ast_type_dimension_expression(const AstType& type);
// The Number literal 1 with no annotations at range 0..0, built once and
// shared for the life of the process.
const AstExpression& shared_unit_literal();

void debug_write(core::DebugOut& out, const AstNominalReference& value);
void debug_write(core::DebugOut& out, const type_kind::Named& value);
void debug_write(core::DebugOut& out, const type_kind::Coordinates& value);
void debug_write(core::DebugOut& out, const type_kind::Map& value);
void debug_write(core::DebugOut& out, const type_kind::Counts& value);
void debug_write(core::DebugOut& out, const type_kind::Index& value);
void debug_write(core::DebugOut& out, const type_kind::Scalar& value);
void debug_write(core::DebugOut& out, const type_kind::Vector& value);
void debug_write(core::DebugOut& out, const type_kind::Tensor& value);
void debug_write(core::DebugOut& out, const type_kind::Array& value);
void debug_write(core::DebugOut& out, const AstType& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace type_kind {
using lang::debug_write;
}  // namespace type_kind

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// type.cpp.
namespace zentar {
extern template class core::Variant<
    lang::type_kind::Named, lang::type_kind::Coordinates, lang::type_kind::Map,
    lang::type_kind::Counts, lang::type_kind::Index, lang::type_kind::Scalar,
    lang::type_kind::Vector, lang::type_kind::Tensor, lang::type_kind::Array>;
}  // namespace zentar
