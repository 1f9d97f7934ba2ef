#pragma once
// The typing contexts of the compile-time evaluation of finite operations,
// the finite-constraint code and the form compiler's harmonic coefficients,
// and the typing calls of those callers. Each call types one graph through
// its context and turns a failed typing into the one diagnostic its caller
// reports. None of these contexts knows a boundary scope, so every Trace and
// NormalComponent over a typed operand fails.

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/driver.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/instances/admitted_program.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

// The small graph of one finite operation evaluated at compile time: it is
// closed, so every symbol is refused, without detail and without a lookup.
class FiniteParameterIrTypingContext {
 public:
  using Domain = UnnamedDomain;
  using SymbolError = EmptySymbolError;

  std::expected<ExpressionType<UnnamedDomain>, EmptySymbolError> type_symbol(
      const ExprSymbol&) const {
    return std::unexpected(EmptySymbolError{});
  }
  std::optional<ExpressionSupport<UnnamedDomain>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }
};

// Finite expressions and the original operands of finite constraints: Field
// and Parameter symbols by their declared value types, with no support (a
// Field is taken as an invariant value, whatever Domain it lives on). Every
// other symbol is refused with a ZT0807 diagnostic; the two contexts differ
// only in its message.
enum class FiniteTypingScope : std::uint8_t { Expression = 0, OriginalOperand = 1 };

template <FiniteTypingScope S>
class FiniteModelTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = core::Diagnostic;

  explicit FiniteModelTypingContext(const AdmittedProgramView& program) : program_(&program) {}

  std::expected<ExpressionType<core::RawId>, core::Diagnostic> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }

 private:
  const AdmittedProgramView* program_;
};

using FiniteExpressionTypingContext = FiniteModelTypingContext<FiniteTypingScope::Expression>;
using FiniteOriginalOperandTypingContext =
    FiniteModelTypingContext<FiniteTypingScope::OriginalOperand>;

extern template class FiniteModelTypingContext<FiniteTypingScope::Expression>;
extern template class FiniteModelTypingContext<FiniteTypingScope::OriginalOperand>;

// One harmonic coefficient: only coordinates of the coefficient's own
// original input support are allowed; every refusal is a ZT0801 diagnostic.
class HarmonicCoefficientTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = core::Diagnostic;

  HarmonicCoefficientTypingContext(
      const AdmittedProgramView& program,
      std::optional<ExpressionSupport<core::RawId>> original_input_support)
      : program_(&program), original_input_support_(std::move(original_input_support)) {}

  std::expected<ExpressionType<core::RawId>, core::Diagnostic> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid&) const {
    return std::nullopt;
  }

 private:
  const AdmittedProgramView* program_;
  std::optional<ExpressionSupport<core::RawId>> original_input_support_;
};

// The typing calls. Each returns the typed graph, or one diagnostic: the
// caller's typing failure below, or an internal fault of the driver
// (ZT0001, ZT0002) unchanged.

// A just-closed finite-operation graph, roots invariant Real or Complex.
// Failure: ZT0603 "finite Parameter IR typing failed: <errors>" at
// `expression_span`, the source span of the evaluated expression.
core::Expected<TypedExprDag<UnnamedDomain>> type_finite_parameter_ir(
    ExprDag dag, const core::Span& expression_span);

// A copy of `dag`, roots invariant Real or Complex. Failure: ZT0807
// "finite expression typing failed: <errors>".
core::Expected<TypedExprDag<core::RawId>> type_finite_expression(const AdmittedProgramView& program,
                                                                 const ExprDag& dag);

// A copy of the original operands of finite constraints; roots are not
// examined. Failure: ZT0807 "finite original operand typing failed:
// <errors>".
core::Expected<TypedExprDag<core::RawId>> type_finite_original_operands(
    const AdmittedProgramView& program, const ExprDag& dag);

// A copy of a harmonic coefficient's graph; roots are not examined. Any
// typing failure is the one ZT0801 diagnostic "harmonic coefficient has
// incompatible dimensions, scalar domains or exact support".
core::Expected<TypedExprDag<core::RawId>> type_harmonic_coefficient(
    const AdmittedProgramView& program, const ExprDag& dag,
    const std::optional<ExpressionSupport<core::RawId>>& original_input_support);

}  // namespace zentar::schema
