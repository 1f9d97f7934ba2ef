#pragma once
// Small kernel values shared by the expression, property and relation wire
// tests.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::artifact::wire_test {

inline const core::Ulid kField = *core::parse_canonical_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV");
inline const core::Ulid kDomain = *core::parse_canonical_ulid("01BX5ZZKBKACTAV9WEVGEMMVRZ");
inline const core::Ulid kClock = *core::parse_canonical_ulid("01BX5ZZKBKACTAV9WEVGEMMVS0");

// A dimensionless real scalar.
inline core::ValueLiteral real(double x) {
  return core::value_literal_from_quantity(core::DynQuantity{x, {}}).value();
}

inline schema::ExprNode constant(double x) {
  return schema::ExprNode{schema::expr::Constant{core::Box<core::ValueLiteral>(real(x))}};
}

inline schema::PureValueClass real_class() {
  return schema::PureValueClass{std::nullopt, std::nullopt, core::DimExponents{},
                                core::ScalarDomain::Real};
}

// x + c over one dimensionless real formal.
inline schema::PureOperatorDefinition shift(std::int64_t c) {
  namespace calc = schema::calculus;
  auto builder = schema::new_pure_operator_builder(real_class(), real_class()).value();
  const auto x = schema::push_calculus_node(builder, calc::FormalComponent{0, {}}).value();
  const auto k = schema::push_calculus_node(builder, calc::Rational{{c, 1}, {}}).value();
  const auto root = schema::push_calculus_node(builder, calc::Add{x, k}).value();
  return schema::finish_pure_operator_definition(std::move(builder), root).value();
}

inline std::string digest_of(const schema::PureOperatorDefinition& definition) {
  return schema::fmt_definition_digest(schema::pure_operator_definition_digest(definition).value());
}

}  // namespace zentar::artifact::wire_test
