#include "lang/ast/relation.hpp"

#include <utility>

namespace zentar::lang {

std::string_view debug_name(AstEquationKind value) {
  switch (value) {
    case AstEquationKind::Equation:
      return "Equation";
    case AstEquationKind::Inequality:
      return "Inequality";
    case AstEquationKind::Complementarity:
      return "Complementarity";
  }
  return "?";
}

std::string_view debug_name(AstCrossingDirection value) {
  switch (value) {
    case AstCrossingDirection::Any:
      return "Any";
    case AstCrossingDirection::Rising:
      return "Rising";
    case AstCrossingDirection::Falling:
      return "Falling";
  }
  return "?";
}

std::string_view source_token(AstCrossingDirection value) {
  switch (value) {
    case AstCrossingDirection::Any:
      return "any";
    case AstCrossingDirection::Rising:
      return "rising";
    case AstCrossingDirection::Falling:
      return "falling";
  }
  return "?";
}

AstExpression default_clock_phase(TextRange at) {
  AstExpression unit = make_expression(expr::Name{"s"}, at);
  return make_expression(expr::Quantity{DecimalLiteral{}, core::Box<AstExpression>(std::move(unit))}, at);
}

std::optional<AstEquation> inequality_from_comparison(AstBinaryOperator op, AstExpression a,
                                                      AstExpression b, TextRange range) {
  switch (op) {
    case AstBinaryOperator::GreaterEqual:
      return AstEquation{std::move(a), std::move(b), range, AstEquationKind::Inequality};
    case AstBinaryOperator::LessEqual:
      return AstEquation{std::move(b), std::move(a), range, AstEquationKind::Inequality};
    default:
      return std::nullopt;
  }
}

ZT_DEBUG_RECORD(AstEquation, lhs, rhs, range, kind)
ZT_DEBUG_RECORD(AstClockReference, name)
ZT_DEBUG_RECORD(AstLawTerms, storage, flux, source)
ZT_DEBUG_TUPLE(relation_body::Equations, equations)
ZT_DEBUG_TUPLE(relation_body::Law, terms)
ZT_DEBUG_RECORD(AstRelation, metadata, name, clock, support, body, range, clock_range)
ZT_DEBUG_RECORD(AstRelationFamily, relation, binder)
ZT_DEBUG_RECORD(AstInitial, metadata, equations, range)
ZT_DEBUG_RECORD(AstEvent, metadata, name, guard, direction, priority, range)
ZT_DEBUG_RECORD(AstObservable, metadata, name, kind, domain, value, range)
ZT_DEBUG_RECORD(AstClockDomain, metadata, name, period, phase, range)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::relation_body::Equations, lang::relation_body::Law>;
}  // namespace zentar
