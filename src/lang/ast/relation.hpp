#pragma once
// What a Component or Model body states about behaviour over time:
// relations and laws, their conditions, initial blocks, relation families,
// zero-crossing events, observables and clock domains.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

enum class AstEquationKind : std::uint8_t {
  Equation = 0,         // lhs = rhs
  Inequality = 1,       // lhs >= rhs, whichever comparison the source wrote
  Complementarity = 2,  // complementarity(lhs, rhs), operands in source order
};

enum class AstCrossingDirection : std::uint8_t { Any = 0, Rising = 1, Falling = 2 };

std::string_view debug_name(AstEquationKind value);
std::string_view debug_name(AstCrossingDirection value);
// "any", "rising", "falling".
std::string_view source_token(AstCrossingDirection value);

// One condition of a relation or an initial block.
struct AstEquation {
  AstExpression lhs;
  AstExpression rhs;
  TextRange range;  // first token of the condition to its ";"
  AstEquationKind kind = AstEquationKind::Equation;
  friend bool operator==(const AstEquation&, const AstEquation&) = default;
};

// The clock that activates a relation (or a field declaration).
struct AstClockReference {
  std::string name;
  friend bool operator==(const AstClockReference&, const AstClockReference&) = default;
};

// The terms of a balance law.
struct AstLawTerms {
  std::optional<AstExpression> storage;  // empty for a steady balance
  AstExpression flux;
  AstExpression source;
  friend bool operator==(const AstLawTerms&, const AstLawTerms&) = default;
};

namespace relation_body {
struct Equations {
  std::vector<AstEquation> equations;  // source order
  friend bool operator==(const Equations&, const Equations&) = default;
};
// A relation with this body is a law, printed with the keyword `law`.
struct Law {
  core::Box<AstLawTerms> terms;
  friend bool operator==(const Law&, const Law&) = default;
};
}  // namespace relation_body

using AstRelationBody = core::Variant<relation_body::Equations, relation_body::Law>;

// One relation or one law.
struct AstRelation {
  AstComments metadata;
  std::string name;
  std::optional<AstClockReference> clock;  // never set for a law
  std::optional<std::string> support;      // always set for a law
  AstRelationBody body;
  TextRange range;                       // `relation` or `law` to the closing "}"
  std::optional<TextRange> clock_range;  // the activation name; present exactly with `clock`
  friend bool operator==(const AstRelation&, const AstRelation&) = default;
};

// A relation declared once per member of an index set; its body is an
// equation list.
struct AstRelationFamily {
  AstRelation relation;
  AstFamilyBinder binder;
  friend bool operator==(const AstRelationFamily&, const AstRelationFamily&) = default;
};

// An initial block: at least one condition, all of kind Equation.
struct AstInitial {
  AstComments metadata;
  std::vector<AstEquation> equations;
  TextRange range;
  friend bool operator==(const AstInitial&, const AstInitial&) = default;
};

// event NAME = crossing(GUARD, direction = D [, priority = P]);
struct AstEvent {
  AstComments metadata;
  std::string name;
  AstExpression guard;  // the function whose zero crossing is the event
  AstCrossingDirection direction = AstCrossingDirection::Any;
  std::int64_t priority = 0;  // 0 when the source gives none
  TextRange range;
  friend bool operator==(const AstEvent&, const AstEvent&) = default;
};

// observable NAME : TYPE [on SUPPORT] = VALUE;
struct AstObservable {
  AstComments metadata;
  std::string name;
  AstType kind;
  std::optional<std::string> domain;  // the output support
  AstExpression value;
  TextRange range;
  friend bool operator==(const AstObservable&, const AstObservable&) = default;
};

// clock NAME = periodic(PERIOD [, phase = PHASE]);
struct AstClockDomain {
  AstComments metadata;
  std::string name;
  AstExpression period;
  AstExpression phase;  // zero seconds when the source gives none
  TextRange range;
  friend bool operator==(const AstClockDomain&, const AstClockDomain&) = default;
};

// The phase of a clock written without one: the quantity 0 with the unit
// name `s`, both at `at` (the token after the period expression).
AstExpression default_clock_phase(TextRange at);

// The Inequality condition for `inequality(a OP b)`: `a >= b` keeps the
// order, `a <= b` swaps the operands, so the stored meaning is always
// lhs >= rhs. Any other operator gives nothing.
std::optional<AstEquation> inequality_from_comparison(AstBinaryOperator op, AstExpression a,
                                                      AstExpression b, TextRange range);

void debug_write(core::DebugOut& out, const AstEquation& value);
void debug_write(core::DebugOut& out, const AstClockReference& value);
void debug_write(core::DebugOut& out, const AstLawTerms& value);
void debug_write(core::DebugOut& out, const relation_body::Equations& value);
void debug_write(core::DebugOut& out, const relation_body::Law& value);
void debug_write(core::DebugOut& out, const AstRelation& value);
void debug_write(core::DebugOut& out, const AstRelationFamily& value);
void debug_write(core::DebugOut& out, const AstInitial& value);
void debug_write(core::DebugOut& out, const AstEvent& value);
void debug_write(core::DebugOut& out, const AstObservable& value);
void debug_write(core::DebugOut& out, const AstClockDomain& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace relation_body {
using lang::debug_write;
}  // namespace relation_body

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// relation.cpp.
namespace zentar {
extern template class core::Variant<lang::relation_body::Equations, lang::relation_body::Law>;
}  // namespace zentar
