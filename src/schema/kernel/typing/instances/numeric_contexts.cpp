#include "schema/kernel/typing/instances/numeric_contexts.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "schema/kernel/typing/coordinates.hpp"

namespace zentar::schema {

static_assert(KernelTypingContext<FiniteParameterIrTypingContext>);
static_assert(KernelTypingContext<FiniteExpressionTypingContext>);
static_assert(KernelTypingContext<FiniteOriginalOperandTypingContext>);
static_assert(KernelTypingContext<HarmonicCoefficientTypingContext>);

namespace {

using core::OntologyKind;
using core::RawId;
using Type = ExpressionType<RawId>;

std::unexpected<core::Diagnostic> harmonic_refusal(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0801", message));
}

// The driver's outcome with a typing failure replaced by `failure(errors)`.
template <class D, class E, class F>
core::Expected<TypedExprDag<D>> typed_or(core::Expected<DagTypingOutcome<D, E>> outcome,
                                         F&& failure) {
  if (!outcome) return std::unexpected(std::move(outcome).error());
  if (!*outcome) return std::unexpected(failure(std::move(*outcome).error()));
  return std::move(**outcome);
}

// "<prefix>[<error>, ...]".
template <class D, class E>
std::string listed(std::string_view prefix, const std::vector<NodeTypingError<D, E>>& errors) {
  std::string message(prefix);
  message += render_node_typing_errors(errors);
  return message;
}

}  // namespace

template <FiniteTypingScope S>
std::expected<ExpressionType<RawId>, core::Diagnostic> FiniteModelTypingContext<S>::type_symbol(
    const ExprSymbol& symbol) const {
  const auto refusal = [] {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0807", S == FiniteTypingScope::Expression
                      ? "finite coordinate references an unavailable Model symbol"
                      : "finite expression symbol is outside the admitted Model"));
  };
  std::optional<RawId> key;
  if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
    key = RawId{OntologyKind::Field, field->id};
  } else if (const auto* parameter = std::get_if<symbol::Parameter>(&symbol.value)) {
    key = RawId{OntologyKind::Parameter, parameter->id};
  }
  if (!key) return refusal();
  std::optional<AdmittedProgramNode> node = program_->node(*key);
  if (!node || node->kind != key->kind || !node->declared_type) return refusal();
  return Type{std::move(*node->declared_type), std::nullopt};
}

template class FiniteModelTypingContext<FiniteTypingScope::Expression>;
template class FiniteModelTypingContext<FiniteTypingScope::OriginalOperand>;

std::expected<ExpressionType<RawId>, core::Diagnostic>
HarmonicCoefficientTypingContext::type_symbol(const ExprSymbol& symbol) const {
  const auto* coordinate = std::get_if<symbol::Coordinate>(&symbol.value);
  if (!coordinate) {
    return harmonic_refusal("harmonic coefficient retains an unsupported dependency");
  }
  std::optional<ExpressionSupport<RawId>> support =
      program_->domain_support(RawId{OntologyKind::Domain, coordinate->support});
  if (!support) return harmonic_refusal("harmonic coefficient has a foreign coordinate support");
  if (!original_input_support_ || *support != *original_input_support_) {
    return harmonic_refusal(
        "harmonic coefficient coordinate differs from its original input support");
  }
  auto type = type_coordinate_symbol(RawId{OntologyKind::Domain, coordinate->factor},
                                     coordinate->axis, std::move(support));
  if (!type) {
    return harmonic_refusal("harmonic coefficient has an invalid coordinate factor or axis");
  }
  return std::move(*type);
}

core::Expected<TypedExprDag<UnnamedDomain>> type_finite_parameter_ir(
    ExprDag dag, const core::Span& expression_span) {
  return typed_or(type_expr_dag(std::move(dag), std::nullopt, FiniteParameterIrTypingContext{},
                                RootContract::ScopedNumericResiduals),
                  [&expression_span](const auto& errors) {
                    return core::diagnostic_with_source_span(
                        core::new_error_diagnostic(
                            "ZT0603", listed("finite Parameter IR typing failed: ", errors)),
                        expression_span);
                  });
}

core::Expected<TypedExprDag<RawId>> type_finite_expression(const AdmittedProgramView& program,
                                                           const ExprDag& dag) {
  return typed_or(type_expr_dag(ExprDag(dag), std::nullopt, FiniteExpressionTypingContext(program),
                                RootContract::ScopedNumericResiduals),
                  [](const auto& errors) {
                    return core::new_error_diagnostic(
                        "ZT0807", listed("finite expression typing failed: ", errors));
                  });
}

core::Expected<TypedExprDag<RawId>> type_finite_original_operands(
    const AdmittedProgramView& program, const ExprDag& dag) {
  return typed_or(
      type_expr_dag(ExprDag(dag), std::nullopt, FiniteOriginalOperandTypingContext(program),
                    RootContract::Unchecked),
      [](const auto& errors) {
        return core::new_error_diagnostic(
            "ZT0807", listed("finite original operand typing failed: ", errors));
      });
}

core::Expected<TypedExprDag<RawId>> type_harmonic_coefficient(
    const AdmittedProgramView& program, const ExprDag& dag,
    const std::optional<ExpressionSupport<RawId>>& original_input_support) {
  // The contract is Unchecked, so the relation support is carried but never
  // consulted.
  return typed_or(
      type_expr_dag(ExprDag(dag), original_input_support,
                    HarmonicCoefficientTypingContext(program, original_input_support),
                    RootContract::Unchecked),
      [](const auto&) {
        return core::new_error_diagnostic(
            "ZT0801",
            "harmonic coefficient has incompatible dimensions, scalar domains or exact support");
      });
}

}  // namespace zentar::schema
