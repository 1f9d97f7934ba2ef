#pragma once
// Small builders shared by the kernel typing tests: value types, supports,
// expression types and graphs of constants and symbols.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/typing/driver.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema::typing_test {

using U = UnnamedDomain;
using K = KernelTypingErrorKind;

// Integer exponents over M, L, T.
inline core::DimExponents dim(std::int32_t m, std::int32_t l, std::int32_t t) {
  return core::dim_exponents_from_integers({m, l, t, 0, 0, 0, 0}).value();
}
inline core::DimExponents none() {
  return core::DimExponents::dimensionless();
}
inline core::DimExponents length() {
  return dim(0, 1, 0);
}
inline core::DimExponents time() {
  return dim(0, 0, 1);
}

inline core::ValueType scalar(core::ScalarDomain domain, const core::DimExponents& d) {
  core::ValueType type = core::plain_real_type(d);
  type.scalar_domain = domain;
  return type;
}
inline core::ValueType real(const core::DimExponents& d = none()) {
  return scalar(core::ScalarDomain::Real, d);
}
inline core::ValueType complex(const core::DimExponents& d = none()) {
  return scalar(core::ScalarDomain::Complex, d);
}
inline core::ValueType integer() {
  return core::plain_integer_type();
}
inline core::ValueType boolean() {
  return core::plain_boolean_type();
}
// A SpatialCartesian tensor (spatial) or a channel array of these extents.
inline core::ValueType shaped(core::ScalarDomain domain, const core::DimExponents& d,
                              std::vector<std::uint32_t> extents, bool spatial) {
  return core::new_value_type(domain, d, std::move(extents), spatial).value();
}
inline core::ValueType index_value(std::uint32_t extent) {
  core::ValueType type = integer();
  type.meaning = core::meaning::Index{core::IndexSetId{core::Ulid{0, 9}}, extent};
  return type;
}
inline core::FiniteBasis basis(std::uint64_t space, std::uint32_t extent) {
  return core::FiniteBasis{core::FiniteSpaceId{core::Ulid{0, space}}, extent, false, std::nullopt};
}

template <class D>
ExpressionType<D> typed(core::ValueType value, std::optional<ExpressionSupport<D>> support = {}) {
  return ExpressionType<D>{std::move(value), std::move(support)};
}
template <class D>
ExpressionSupport<D> volume(D domain, std::uint64_t dimensions) {
  return ExpressionSupport<D>{support::Volume<D>{std::move(domain), dimensions}};
}
template <class D>
ExpressionSupport<D> boundary(D domain, D parent, std::uint64_t dimensions) {
  return ExpressionSupport<D>{
      support::Boundary<D>{std::move(domain), std::move(parent), dimensions}};
}
inline core::RawId domain_id(std::uint64_t n) {
  return core::RawId{core::OntologyKind::Domain, core::Ulid{0, n}};
}

// The message of a failed rule, or "typed" when it succeeded.
template <class D>
std::string message_of(const TypingResult<D>& result) {
  return result ? std::string("typed") : fmt_kernel_typing_error(result.error());
}

// One rule application and what it must give: a value type, or a message.
struct RuleCase {
  std::string name;
  TypingResult<U> result;
  std::optional<core::ValueType> type;
  std::string message;
};

inline RuleCase gives(std::string name, TypingResult<U> result, core::ValueType type) {
  return RuleCase{std::move(name), std::move(result), std::move(type), {}};
}
inline RuleCase fails(std::string name, TypingResult<U> result, std::string message) {
  return RuleCase{std::move(name), std::move(result), std::nullopt, std::move(message)};
}

inline void check_rules(const std::vector<RuleCase>& cases) {
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.type) {
      ASSERT_TRUE(c.result) << message_of(c.result);
      EXPECT_EQ(c.result->value_type, *c.type);
    } else {
      EXPECT_EQ(message_of(c.result), c.message);
    }
  }
}

// A context of the unnamed form: Field symbols typed from a table, every
// other symbol refused with the empty error; no boundary supports.
struct TableContext {
  using Domain = U;
  using SymbolError = EmptySymbolError;
  std::map<core::Ulid, ExpressionType<U>> fields;

  std::expected<ExpressionType<U>, EmptySymbolError> type_symbol(const ExprSymbol& symbol) const {
    if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
      if (auto it = fields.find(field->id); it != fields.end()) return it->second;
    }
    return std::unexpected(EmptySymbolError{});
  }
  std::optional<ExpressionSupport<U>> domain_support(const core::Ulid&) const { return {}; }
};

// A context of the identity form: Field symbols from a table, others refused
// with a diagnostic; boundary supports from a table.
struct IdentityContext {
  using Domain = core::RawId;
  using SymbolError = core::Diagnostic;
  std::map<core::Ulid, ExpressionType<core::RawId>> fields;
  std::map<core::Ulid, ExpressionSupport<core::RawId>> domains;

  std::expected<ExpressionType<core::RawId>, core::Diagnostic> type_symbol(
      const ExprSymbol& symbol) const {
    if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
      if (auto it = fields.find(field->id); it != fields.end()) return it->second;
    }
    return std::unexpected(
        core::new_error_diagnostic("ZT0301", "closed pure application contains a symbol"));
  }
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid& id) const {
    if (auto it = domains.find(id); it != domains.end()) return it->second;
    return std::nullopt;
  }
};

// Builds graphs node by node; every append is expected to succeed.
class GraphBuilder {
 public:
  ExprId constant(core::ValueType type) {
    return push(
        ExprNode{expr::Constant{core::ValueLiteral{std::move(type), core::payload::Zero{}}}});
  }
  ExprId field(std::uint64_t id) {
    return push(ExprNode{expr::Symbol{ExprSymbol{symbol::Field{core::Ulid{0, id}}}}});
  }
  ExprId symbol(ExprSymbol symbol) { return push(ExprNode{expr::Symbol{std::move(symbol)}}); }
  ExprId push(ExprNode node) { return push_expr_node(builder_, std::move(node)).value(); }
  ExprId apply(const PureOperatorDefinition& definition, std::vector<ExprId> arguments) {
    return add_pure_operator_application(builder_, definition, arguments).value();
  }
  ExprDag finish(std::vector<ExprId> roots) {
    return finish_expr_dag(std::move(builder_), roots).value();
  }

 private:
  ExprDagBuilder builder_;
};

}  // namespace zentar::schema::typing_test
