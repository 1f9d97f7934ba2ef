#pragma once
// Validated construction of the body items that state behaviour: observables,
// let aliases, coordinates, conditions, initial blocks, relations and their
// families, laws and events. The factories return the payload records, which
// Component and Model bodies both hold; the authoring functions take an
// ordinal in place of a source range and return a Component body item.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/ast/compile_time.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/relation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// Authored relations and initial blocks are bounded before any condition is
// looked at, so an oversized list is refused whatever its content.
inline constexpr std::size_t kMaxRelationConditions = 256;
inline constexpr std::size_t kMaxInitialEquations = 256;

// ---- factories --------------------------------------------------------------

// Value, name, output support, range. The type is stored unchanged: an
// AstType was checked when it was built.
AstResult<AstObservable> new_observable(std::string name, AstType kind,
                                        std::optional<std::string> domain, AstExpression value,
                                        TextRange range);

// Value, name, support assertion, activation assertion, range. Not public;
// no clock range even when a clock is set.
AstResult<AstLet> new_let_alias(std::string name, std::optional<AstType> kind,
                                std::optional<std::string> support,
                                std::optional<std::string> clock, AstExpression value,
                                TextRange range);

// A let alias without activation whose value is the factor, then the
// coordinate rule (one factor name with an optional nonnegative literal
// axis; a type and a support).
AstResult<AstLet> new_coordinate(std::string name, std::optional<AstType> kind,
                                 std::optional<std::string> support, AstExpression factor,
                                 TextRange range);

// Left side, right side, range.
AstResult<AstEquation> new_equation(AstEquationKind kind, AstExpression lhs, AstExpression rhs,
                                    TextRange range);
AstResult<AstEquation> new_equality(AstExpression lhs, AstExpression rhs, TextRange range);

// At least one condition, each an equality with valid sides and range, then
// the block's range.
AstResult<AstInitial> new_initial(std::vector<AstEquation> equations, TextRange range);

// The binder, the relation's range, an equation-list body (a law is refused;
// an empty list is not), then every condition. Name, clock and support are
// not looked at.
AstResult<AstRelationFamily> new_relation_family(AstRelation relation, AstFamilyBinder binder);

// A relation with an equation list: at least one condition, the clock (role
// "periodic Clock"), the domain (role "Relation Domain"), every condition,
// the name, the range. A clock gets the relation's own range as its clock
// range, so that a clock range is present exactly when a clock is.
AstResult<AstRelation> checked_relation(std::string name, std::optional<std::string> clock,
                                        std::optional<std::string> domain,
                                        std::vector<AstEquation> equations, TextRange range);

// `[member in set]` with the set as a one-segment path at `range`.
AstResult<AstFamilyBinder> checked_boundary_family(std::string member, std::string set,
                                                   TextRange range);

// ---- source words of the authoring layer -------------------------------------

// "any", "rising" or "falling", exactly.
AstResult<AstCrossingDirection> crossing_direction_from_text(std::string_view text);
// "equality", "inequality" or "complementarity", exactly.
AstResult<AstEquationKind> condition_kind_from_text(std::string_view text);

// ---- authored Component body items -------------------------------------------
//
// Each runs at the range (k, k + 1) of its ordinal k; every node made inside
// (a condition, a binder) gets the same range, while expressions and types
// keep their own.

// One (kind, left, right) condition of an authored relation.
struct AuthoredCondition {
  std::string kind;
  AstExpression lhs;
  AstExpression rhs;
  friend bool operator==(const AuthoredCondition&, const AuthoredCondition&) = default;
};

AstResult<AstDeclaration> new_authored_observable(std::string name, AstType kind,
                                                  std::optional<std::string> domain,
                                                  AstExpression value, std::uint32_t ordinal);
AstResult<AstDeclaration> new_authored_alias(std::string name, std::optional<AstType> kind,
                                             std::optional<std::string> support,
                                             std::optional<std::string> clock, AstExpression value,
                                             std::uint32_t ordinal);
AstResult<AstDeclaration> new_authored_coordinate(std::string name, AstType kind,
                                                  std::string support, AstExpression factor,
                                                  std::uint32_t ordinal);
// The count, then each (left, right) equality in order, then the block.
AstResult<AstDeclaration> new_authored_initial(
    std::vector<std::pair<AstExpression, AstExpression>> equations, std::uint32_t ordinal);
// The count, then each condition's kind and sides in order, then the
// relation with `support` as its domain.
AstResult<AstDeclaration> new_authored_relation(std::string name,
                                                std::optional<std::string> support,
                                                std::optional<std::string> clock,
                                                std::vector<AuthoredCondition> conditions,
                                                std::uint32_t ordinal);
// The count, the binder, the conditions, the relation on `member` without a
// clock, then the family.
AstResult<AstDeclaration> new_authored_boundary_relation(std::string name, std::string member,
                                                         std::string set,
                                                         std::vector<AuthoredCondition> conditions,
                                                         std::uint32_t ordinal);
// Storage (when given), flux and source, the name (role "Law"), the support
// (role "Law support"), the range.
AstResult<AstDeclaration> new_authored_law(std::string name, std::string support,
                                           std::optional<AstExpression> storage, AstExpression flux,
                                           AstExpression source, std::uint32_t ordinal);
// The direction word, the guard, the name (role "event name"), the range;
// the priority is stored unchanged.
AstResult<AstDeclaration> new_authored_event(std::string name, AstExpression guard,
                                             std::string_view direction, std::int64_t priority,
                                             std::uint32_t ordinal);

}  // namespace zentar::lang
