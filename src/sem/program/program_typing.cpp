#include "sem/program/program_typing.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "schema/kernel/typing/driver.hpp"
#include "schema/kernel/typing/regularity.hpp"
#include "sem/program/conservation.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/nominal_values.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
using schema::KernelTypingErrorKind;
using schema::SymbolTypingError;
using schema::SymbolTypingErrorKind;

template <class S>
constexpr bool kPortSymbol =
    std::is_same_v<S, schema::symbol::Port> || std::is_same_v<S, schema::symbol::Across> ||
    std::is_same_v<S, schema::symbol::Through> || std::is_same_v<S, schema::symbol::PortTrace> ||
    std::is_same_v<S, schema::symbol::PortFlux>;

// The Port a symbol reads, when it reads one.
std::optional<RawId> port_of(const schema::ExprSymbol& symbol) {
  return std::visit(
      [](const auto& s) -> std::optional<RawId> {
        if constexpr (kPortSymbol<std::decay_t<decltype(s)>>) {
          return RawId{OntologyKind::Port, s.id};
        } else {
          return std::nullopt;
        }
      },
      symbol.value);
}

// The program's symbol typing. A Port whose payload this validator does not
// know breaks the contract of every Port symbol: it is in the view, so it is
// not reported as missing. Within a Connection's interface expression the
// boundary-physical Port quantities live on the interface.
class ProgramTypingContext {
 public:
  using Domain = RawId;
  using SymbolError = SymbolTypingError;

  ProgramTypingContext(const ProgramSymbolEnvironment& environment,
                       std::optional<DomainSupport> interface_support = std::nullopt)
      : environment_(environment), interface_support_(std::move(interface_support)) {}

  std::expected<ProgramType, SymbolTypingError> type_symbol(
      const schema::ExprSymbol& symbol) const {
    if (const auto port = port_of(symbol)) {
      const auto* definition = find_definition(environment_.definitions(), *port);
      const auto* payload =
          definition == nullptr ? nullptr : std::get_if<graph::PortDefinition>(definition);
      if (payload != nullptr &&
          std::holds_alternative<graph::port_payload::Unrecognized>(payload->payload)) {
        return std::unexpected(SymbolTypingError{SymbolTypingErrorKind::PortContract, {}});
      }
    }
    auto type = schema::type_semantic_symbol(symbol, environment_);
    if (type && interface_support_ &&
        (std::holds_alternative<schema::symbol::PortTrace>(symbol.value) ||
         std::holds_alternative<schema::symbol::PortFlux>(symbol.value))) {
      type->support = *interface_support_;
    }
    return type;
  }
  std::optional<DomainSupport> domain_support(const core::Ulid& domain) const {
    return environment_.domain_support(RawId{OntologyKind::Domain, domain});
  }

 private:
  const ProgramSymbolEnvironment& environment_;
  std::optional<DomainSupport> interface_support_;
};

// Field, Pre, Next and Derivative symbols carry the authored regularity of
// their Field; every other symbol has none.
class FieldRegularitySource final : public schema::RegularitySource {
 public:
  explicit FieldRegularitySource(const DefinitionMap& definitions) : definitions_(definitions) {}
  schema::SpatialRegularity symbol_spatial_regularity(
      schema::ExprId, const schema::ExprSymbol& symbol) const override {
    return std::visit(
        [this](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, schema::symbol::Field> ||
                        std::is_same_v<S, schema::symbol::Pre> ||
                        std::is_same_v<S, schema::symbol::Next> ||
                        std::is_same_v<S, schema::symbol::Derivative>) {
            const auto* field = find_definition_as<graph::FieldDefinition>(
                definitions_, RawId{OntologyKind::Field, s.id});
            if (field != nullptr && field->regularity) return *field->regularity;
          }
          return schema::SpatialRegularity::Unspecified;
        },
        symbol.value);
  }

 private:
  const DefinitionMap& definitions_;
};

std::optional<DomainSupport> scope_support(const DomainSupports& supports,
                                           const std::optional<RawId>& scope) {
  if (!scope) return std::nullopt;
  const auto found = supports.find(*scope);
  if (found == supports.end()) return std::nullopt;
  return found->second;
}

bool is_value_fault(const ProgramTypingError& error) {
  switch (error.kind()) {
    case KernelTypingErrorKind::ScalarDomainMismatch:
    case KernelTypingErrorKind::FiniteBasisMismatch:
    case KernelTypingErrorKind::EmptyArray:
    case KernelTypingErrorKind::IndexRequiresArray:
    case KernelTypingErrorKind::IndexOutOfBounds:
    case KernelTypingErrorKind::ComplexRequiresRealScalars:
    case KernelTypingErrorKind::AdditiveTypeMismatch:
    case KernelTypingErrorKind::DimensionOverflow:
    case KernelTypingErrorKind::MultiplicationRequiresScalar:
    case KernelTypingErrorKind::IncompatibleFrame:
    case KernelTypingErrorKind::DivisionDenominatorNotScalar:
    case KernelTypingErrorKind::PowerRequiresScalar:
    case KernelTypingErrorKind::MathRequiresDimensionlessScalar:
    case KernelTypingErrorKind::SpatialExtentInvalid:
    case KernelTypingErrorKind::DivergenceRequiresTensor:
    case KernelTypingErrorKind::SymmetricPartRequiresSquareSpatialTensor:
    case KernelTypingErrorKind::IsotropicLiftRequiresInvariantScalar:
    case KernelTypingErrorKind::NormalRequiresTensor:
    case KernelTypingErrorKind::RootRequiresRealScalar:
      return true;
    case KernelTypingErrorKind::PureOperatorApplication: {
      const auto* pure = std::get_if<schema::PureCalculusError>(&error.payload());
      return pure != nullptr &&
             (pure->kind == schema::PureCalculusErrorKind::FormalTypeMismatch ||
              pure->kind == schema::PureCalculusErrorKind::ResultDimensionOverflow);
    }
    default:
      return false;
  }
}

Diagnostic at_expression(Diagnostic diagnostic, const RawId& owner, std::uint32_t node) {
  return core::diagnostic_with_graph_path(
      std::move(diagnostic), semantic_expression_graph_path(owner.ulid, owner.kind, node));
}

bool is_real_invariant_scalar(const core::ValueType& type) {
  return type.scalar_domain == core::ScalarDomain::Real &&
         type.frame == core::ValueFrame::Invariant && type.is_scalar();
}

// The conditions of a Relation on the pairs of its typed roots, in order: an
// equality types its sides as one equation; an inequality needs real
// invariant scalar sides; a complementarity also needs one common support.
// A Relation that is not initial keeps each condition on its scope.
std::optional<ProgramTypingError> type_relation_conditions(
    const schema::relation_meaning::Conditions& conditions, bool initial,
    const TypedExpression& typed, const std::optional<DomainSupport>& scope) {
  const auto& roots = typed.dag.roots();
  const std::size_t pairs = std::min(conditions.conditions.size(), roots.size() / 2);
  for (std::size_t k = 0; k < pairs; ++k) {
    const ProgramType& left = typed.types[roots[2 * k]];
    const ProgramType& right = typed.types[roots[2 * k + 1]];
    std::optional<DomainSupport> support;
    const auto kind = conditions.conditions[k];
    if (kind != schema::ConditionKind::Equality && (!is_real_invariant_scalar(left.value_type) ||
                                                    !is_real_invariant_scalar(right.value_type))) {
      return ProgramTypingError(KernelTypingErrorKind::RootRequiresRealScalar);
    }
    if (kind == schema::ConditionKind::Equality || kind == schema::ConditionKind::Inequality) {
      auto joined = schema::check_boolean_operands<RawId>(left, right);
      if (!joined) return std::move(joined).error();
      support = std::move(joined->support);
    } else {
      if (left.support != right.support) {
        return ProgramTypingError::residual_support_mismatch(left.support, right.support);
      }
      support = left.support;
    }
    if (!initial && !schema::root_support_matches<RawId>(support, scope)) {
      return ProgramTypingError::residual_support_mismatch(support, scope);
    }
  }
  return std::nullopt;
}

// Only a derived Observable, or a continuous condition Relation that holds
// after the initial instant, may read Observables: anything else would read
// a value that is not defined when it runs.
bool may_read_observables(const RawId& owner, const AdmissionContext& context) {
  const auto* definition = find_definition(context.definitions, owner);
  if (definition == nullptr) return false;
  if (std::holds_alternative<schema::ObservableDefinition>(*definition)) return true;
  const auto* relation = std::get_if<graph::RelationDefinition>(definition);
  if (relation == nullptr || relation->initial ||
      std::holds_alternative<schema::relation_meaning::Conservation>(relation->meaning)) {
    return false;
  }
  return std::ranges::any_of(context.edges, [&](const graph::GraphEdge& edge) {
    if (edge.kind != graph::EdgeKind::Activates || edge.to != owner) return false;
    const auto* activation =
        find_definition_as<schema::ActivationDefinition>(context.definitions, edge.from);
    return activation != nullptr &&
           std::holds_alternative<schema::activation::Continuous>(activation->kind);
  });
}

graph::RawIdSet symbol_set(const schema::ExprDag& dag) {
  graph::RawIdSet symbols;
  for (const schema::ExprNode& node : dag.nodes()) {
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind)) {
      if (auto key = schema::symbol_node_key(symbol->symbol)) symbols.insert(*key);
    } else if (const auto* sample = std::get_if<schema::expr::Sample>(&node.kind)) {
      symbols.insert(RawId{OntologyKind::ClockDomain, sample->clock});
    }
  }
  return symbols;
}

// Types `dag` and checks regularity; the typed graph, or every diagnostic.
core::ExpectedMany<TypedExpression> type_in_context(schema::ExprDag dag, const RawId& owner,
                                                    const ProgramTypingContext& context,
                                                    std::optional<DomainSupport> scope,
                                                    schema::RootContract root_mode,
                                                    const DefinitionMap& definitions) {
  auto outcome = schema::type_expr_dag(std::move(dag), std::move(scope), context, root_mode);
  if (!outcome) return std::unexpected(std::vector<Diagnostic>{std::move(outcome).error()});
  if (!*outcome) {
    std::vector<Diagnostic> diagnostics;
    diagnostics.reserve(outcome->error().size());
    for (const auto& error : outcome->error()) {
      diagnostics.push_back(node_typing_diagnostic(owner, error));
    }
    return std::unexpected(std::move(diagnostics));
  }
  TypedExpression typed{std::move((*outcome)->dag), std::move((*outcome)->types)};
  auto regularity = check_expression_regularity(typed, owner, definitions);
  if (!regularity.empty()) return std::unexpected(std::move(regularity));
  return typed;
}

}  // namespace

std::optional<schema::SemanticSymbolNode> ProgramSymbolEnvironment::node(const RawId& id) const {
  const auto* definition = find_definition(definitions_, id);
  if (definition == nullptr) return std::nullopt;
  namespace node = schema::semantic_node;
  return std::visit(
      [](const auto& d) -> schema::SemanticSymbolNode {
        using D = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<D, graph::FieldDefinition>) {
          return node::Field{d.value_type,
                             d.state ? schema::FieldRole::State : schema::FieldRole::Variable};
        } else if constexpr (std::is_same_v<D, graph::ParameterDefinition>) {
          return node::Parameter{d.value.value_type};
        } else if constexpr (std::is_same_v<D, schema::ObservableDefinition>) {
          return node::Observable{d.value_type};
        } else if constexpr (std::is_same_v<D, graph::PortDefinition>) {
          if (const auto* signal = std::get_if<graph::port_payload::Signal>(&d.payload)) {
            return node::SignalPort{signal->value_type};
          }
          if (const auto* scalar = std::get_if<graph::port_payload::ScalarPhysical>(&d.payload)) {
            return node::ScalarPhysicalPort{RawId{OntologyKind::Domain, scalar->domain}};
          }
          if (const auto* boundary =
                  std::get_if<graph::port_payload::BoundaryPhysical>(&d.payload)) {
            return node::BoundaryPhysicalPort{RawId{OntologyKind::Domain, boundary->connector},
                                              RawId{OntologyKind::Domain, boundary->boundary}};
          }
          return node::Other{};
        } else if constexpr (std::is_same_v<D, schema::DomainDefinition>) {
          if (const auto* scalar = std::get_if<schema::domain_kind::ScalarPhysical>(&d.kind)) {
            return node::ScalarPhysicalDomain{scalar->across_type, scalar->through_type};
          }
          if (const auto* boundary = std::get_if<schema::domain_kind::BoundaryPhysical>(&d.kind)) {
            return node::BoundaryPhysicalDomain{boundary->trace_type, boundary->flux_type};
          }
          return node::OtherDomain{};
        } else {
          return node::Other{};
        }
      },
      *definition);
}

std::vector<RawId> ProgramSymbolEnvironment::defined_on_targets(const RawId& source) const {
  const graph::RawIdSet targets = edge_targets(edges_, source, graph::EdgeKind::DefinedOn);
  return {targets.begin(), targets.end()};
}

bool ProgramSymbolEnvironment::is_clocked(const RawId& source) const {
  return !edge_targets(edges_, source, graph::EdgeKind::ClockedBy).empty();
}

std::optional<DomainSupport> ProgramSymbolEnvironment::domain_support(const RawId& domain) const {
  const auto found = supports_.find(domain);
  if (found == supports_.end()) return std::nullopt;
  return found->second;
}

core::ExpectedMany<TypedExpression> type_program_expression(const SemanticProgram& program,
                                                            schema::ExprDag dag, const RawId& owner,
                                                            std::optional<RawId> scope,
                                                            schema::RootContract root_mode) {
  const ProgramSymbolEnvironment environment(
      AdmissionContext{program.definitions, program.edges, program.domain_supports});
  return type_in_context(std::move(dag), owner, ProgramTypingContext(environment),
                         scope_support(program.domain_supports, scope), root_mode,
                         program.definitions);
}

core::ExpectedMany<TypedExpression> type_interface_expression(const SemanticProgram& program,
                                                              schema::ExprDag dag,
                                                              const core::Ulid& connection,
                                                              std::uint64_t dimensions) {
  const RawId owner{OntologyKind::Connection, connection};
  const DomainSupport interface {
    schema::support::Interface<RawId> { owner, dimensions }
  };
  const ProgramSymbolEnvironment environment(
      AdmissionContext{program.definitions, program.edges, program.domain_supports});
  return type_in_context(std::move(dag), owner, ProgramTypingContext(environment, interface),
                         interface, schema::RootContract::ScopedNumericResiduals,
                         program.definitions);
}

graph::RawIdSet admit_typed_expression(const schema::ExprDag& dag, const RawId& owner,
                                       const AdmissionContext& context, std::optional<RawId> scope,
                                       schema::RootContract root_mode,
                                       std::vector<Diagnostic>& diagnostics) {
  const bool reads_observables = may_read_observables(owner, context);
  for (const schema::ExprNode& node : dag.nodes()) {
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind)) {
      if (!reads_observables &&
          std::holds_alternative<schema::symbol::Observable>(symbol->symbol.value)) {
        diagnostics.push_back(semantic_node_error(
            owner,
            "Observable references require a derived Observable or a continuous noninitial "
            "condition Relation"));
      }
    } else if (const auto* constant = std::get_if<schema::expr::Constant>(&node.kind)) {
      check_enum_member_tags(owner, constant->value.get(), context.definitions, diagnostics);
    }
  }
  graph::RawIdSet symbols = symbol_set(dag);

  const ProgramSymbolEnvironment environment(context);
  const std::optional<DomainSupport> scope_type = scope_support(context.supports, scope);
  auto typed = type_in_context(dag, owner, ProgramTypingContext(environment), scope_type, root_mode,
                               context.definitions);
  if (!typed) {
    std::ranges::move(typed.error(), std::back_inserter(diagnostics));
    return symbols;
  }
  const auto* relation = find_definition_as<graph::RelationDefinition>(context.definitions, owner);
  if (relation == nullptr) return symbols;
  if (const auto* law = std::get_if<schema::relation_meaning::Conservation>(&relation->meaning)) {
    admit_conservation_law(owner, law->law, *typed, scope_type, environment, diagnostics);
  } else if (const auto failure = type_relation_conditions(
                 std::get<schema::relation_meaning::Conditions>(relation->meaning),
                 relation->initial, *typed, scope_type)) {
    diagnostics.push_back(kernel_typing_diagnostic(owner, 0, *failure));
  }
  return symbols;
}

Diagnostic node_typing_diagnostic(const RawId& owner, const ProgramNodeTypingError& error) {
  if (const auto* type = std::get_if<ProgramNodeTypingError::Type>(&error.value)) {
    return kernel_typing_diagnostic(owner, type->node_index, type->error);
  }
  const auto& symbol = std::get<ProgramNodeTypingError::Symbol>(error.value);
  switch (symbol.error.kind) {
    case SymbolTypingErrorKind::Kernel:
      if (symbol.error.kernel) {
        return kernel_typing_diagnostic(owner, symbol.node_index, *symbol.error.kernel);
      }
      break;
    case SymbolTypingErrorKind::PortContract:
      return at_expression(
          semantic_node_error(owner,
                              "expression symbol does not satisfy its signal or physical Port "
                              "contract"),
          owner, symbol.node_index);
    case SymbolTypingErrorKind::StateRequired:
      return at_expression(
          semantic_node_error(owner,
                              "Derivative requires continuous state; Pre/Next require state"),
          owner, symbol.node_index);
    case SymbolTypingErrorKind::Unavailable:
      break;
  }
  const auto key = schema::symbol_node_key(symbol.symbol);
  return at_expression(
      core::new_error_diagnostic(
          "ZT0303", key ? fmt::format("expression symbol {} is outside the selected ModelView",
                                      core::display_raw_id(*key))
                        : std::string("expression symbol is not supported by this semantic "
                                      "interpreter")),
      owner, symbol.node_index);
}

Diagnostic kernel_typing_diagnostic(const RawId& owner, std::uint32_t node,
                                    const ProgramTypingError& error) {
  const std::string message = schema::fmt_kernel_typing_error<RawId>(error);
  return at_expression(is_value_fault(error) ? node_type_error(owner.ulid, owner.kind, message)
                                             : semantic_node_error(owner, message),
                       owner, node);
}

std::vector<Diagnostic> check_expression_regularity(const TypedExpression& typed,
                                                    const RawId& owner,
                                                    const DefinitionMap& definitions) {
  const bool has_boundary_operator =
      std::ranges::any_of(typed.dag.nodes(), [](const schema::ExprNode& node) {
        return std::holds_alternative<schema::expr::Trace>(node.kind) ||
               std::holds_alternative<schema::expr::NormalComponent>(node.kind);
      });
  if (!has_boundary_operator) return {};
  const FieldRegularitySource source(definitions);
  auto failures = schema::regularity_failures<RawId>(
      typed.dag, std::span<const ProgramType>(typed.types), source);
  if (!failures) return {std::move(failures).error()};
  std::vector<Diagnostic> diagnostics;
  for (const auto& [node, error] : *failures) {
    diagnostics.push_back(kernel_typing_diagnostic(owner, node, error));
  }
  return diagnostics;
}

void reject_clocked_activation(const RawId& activation, const graph::RawIdSet& clocks,
                               std::string_view kind_word, std::vector<Diagnostic>& diagnostics) {
  if (clocks.empty()) return;
  diagnostics.push_back(
      node_activation_error(activation.ulid, activation.kind,
                            fmt::format("{} Activation must not have ClockedBy edges", kind_word)));
}

}  // namespace zentar::sem
