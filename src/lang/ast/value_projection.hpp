#pragma once
// Exact core values written back as source expressions: enum members as
// qualified paths, Booleans and numbers as literals, values with a nominal
// role as constructor calls whose basis arguments name the declarations of
// the caller's scope. The size of the result is counted before anything is
// built, so an oversized value is refused without allocating its tree.

#include <cstdint>
#include <optional>

#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::lang {

// The enumerations a projection may name, by identity.
class EnumRegistry {
 public:
  virtual ~EnumRegistry() = default;
  virtual std::optional<schema::EnumDefinition> enum_declaration(
      const core::Ulid& identity) const = 0;
};

// The number of expression nodes project_value_literal builds for `value`,
// `with_frame` telling whether a frame-bearing constructor is supplied; at
// most the shared expression node limit.
AstResult<std::uint64_t> value_projection_node_count(const core::ValueLiteral& value,
                                                     bool with_frame);

// The validated and bound expression of `value` at `range`. `frame` names the
// frame-bearing source constructor of a spatial value, if any.
AstResult<AstExpression> project_value_literal(const core::ValueLiteral& value,
                                               const NamePath* frame, TextRange range,
                                               const NominalDeclarationScope& nominal,
                                               const FiniteProductScope& products,
                                               const EnumRegistry& registry);

}  // namespace zentar::lang
