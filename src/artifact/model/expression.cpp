#include "artifact/model/expression.hpp"

// The wire node and symbol kinds: copy, move, destruction and == compiled
// once, here, apart from the conversions that use them.
namespace zentar {
template class core::Variant<
    schema::expr::CoordinateMapFactorAction, schema::expr::CoordinateMapFactor,
    schema::expr::Pullback, schema::expr::Evaluate, schema::expr::Require, schema::expr::Select,
    schema::expr::Compare, schema::expr::Not, schema::expr::And, schema::expr::Or,
    artifact::wire_expr::Constant, artifact::wire_expr::Symbol, schema::expr::Array,
    schema::expr::Index, schema::expr::Complex, artifact::wire_expr::Sample, schema::expr::Hold,
    schema::expr::Neg, schema::expr::Add, schema::expr::Sub, schema::expr::Mul, schema::expr::Div,
    schema::expr::Quotient, schema::expr::Remainder, schema::expr::Ordinal, schema::expr::ToReal,
    schema::expr::ToInteger, schema::expr::PowI, schema::expr::UnaryMath, schema::expr::FiniteUnary,
    schema::expr::FiniteBinary, schema::expr::Gradient, schema::expr::CoordinatePartial,
    schema::expr::Divergence, schema::expr::SymmetricPart, schema::expr::IsotropicLift,
    artifact::wire_expr::Trace, artifact::wire_expr::NormalComponent,
    artifact::wire_expr::PureOperatorApplication>;
template class core::Variant<
    artifact::wire_symbol::Field, artifact::wire_symbol::Derivative, artifact::wire_symbol::Pre,
    artifact::wire_symbol::Next, artifact::wire_symbol::Parameter,
    artifact::wire_symbol::Observable, artifact::wire_symbol::Port, artifact::wire_symbol::Across,
    artifact::wire_symbol::Through, artifact::wire_symbol::PortTrace,
    artifact::wire_symbol::PortFlux, artifact::wire_symbol::Coordinate, schema::symbol::Time>;
}  // namespace zentar
