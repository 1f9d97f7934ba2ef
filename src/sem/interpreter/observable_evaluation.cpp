#include "sem/interpreter/observable_evaluation.hpp"

#include <map>
#include <string>
#include <utility>

#include "graph/kernel_definition.hpp"
#include "graph/records.hpp"
#include "sem/program/diagnostics.hpp"
#include "sem/program/observables.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {
namespace {

using core::OntologyKind;

core::RawId observable_key(const core::Ulid& observable) {
  return core::RawId{OntologyKind::Observable, observable};
}

core::Diagnostic observable_error(const core::Ulid& observable, std::string_view message) {
  return semantic_node_error(observable, OntologyKind::Observable, message);
}

// Whether the Field has a DefinedOn edge to a Domain definition of the program.
bool is_spatial_field(const SemanticProgram& program, const core::Ulid& field) {
  const core::RawId key{OntologyKind::Field, field};
  for (const core::RawId& target : edge_targets(program.edges, key, graph::EdgeKind::DefinedOn)) {
    if (find_definition_as<schema::DomainDefinition>(program.definitions, target) != nullptr) {
      return true;
    }
  }
  return false;
}

// The Observable guard as a value source of the evaluator: whether a point is
// being evaluated is whether the evaluator passes one.
class ObservableInputSource final : public ValueSource {
 public:
  ObservableInputSource(const SemanticProgram& program, const core::Ulid& observable,
                        std::shared_ptr<SymbolValueSource> symbols)
      : program_(program), observable_(observable), symbols_(std::move(symbols)) {}

  core::Expected<core::ValueLiteral> value(const DemandRequest& request,
                                           const EvaluationPoint* point) override {
    return observable_input_value(program_, observable_, *symbols_, request, point != nullptr);
  }
  core::Expected<core::ValueLiteral> demand(const DemandRequest& request,
                                            const EvaluationPoint* point) override {
    return value(request, point);
  }

 private:
  const SemanticProgram& program_;
  core::Ulid observable_;
  std::shared_ptr<SymbolValueSource> symbols_;
};

// A value whose type must be the admitted one; the first root only.
core::Expected<core::ValueLiteral> first_value_of_type(std::vector<core::ValueLiteral> values,
                                                       const core::ValueType& admitted,
                                                       const core::Ulid& observable,
                                                       std::string_view no_root,
                                                       std::string_view mismatch) {
  if (values.empty()) return std::unexpected(observable_error(observable, no_root));
  if (!(values.front().value_type == admitted)) {
    return std::unexpected(observable_error(observable, mismatch));
  }
  return std::move(values.front());
}

}  // namespace

core::Expected<core::ValueLiteral> observable_input_value(const SemanticProgram& program,
                                                          const core::Ulid& observable,
                                                          SymbolValueSource& symbols,
                                                          const DemandRequest& request,
                                                          bool at_point) {
  const auto* symbol = std::get_if<schema::ExprSymbol>(&request);
  if (symbol == nullptr) {
    return std::unexpected(observable_error(
        observable, "coordinate partial requires an admitted point reconstruction"));
  }
  if (at_point) {
    constexpr std::string_view kSpatial =
        "point evaluation of a spatial Field requires an admitted reconstruction";
    if (const auto* field = std::get_if<schema::symbol::Field>(&symbol->value)) {
      if (is_spatial_field(program, field->id)) {
        return std::unexpected(observable_error(observable, kSpatial));
      }
    } else if (const auto* derivative = std::get_if<schema::symbol::Derivative>(&symbol->value)) {
      if (is_spatial_field(program, derivative->id)) {
        return std::unexpected(observable_error(observable, kSpatial));
      }
    } else if (const auto* read = std::get_if<schema::symbol::Observable>(&symbol->value)) {
      const DomainSupport* support = ZT_TRY(select_observable_support(program, read->id));
      if (support != nullptr) return std::unexpected(observable_error(observable, kSpatial));
    }
  }
  // Read in place: moving the optional out of the result trips a false
  // uninitialized-use warning of the compiler.
  core::Expected<std::optional<core::ValueLiteral>> answer = symbols.symbol_value(*symbol);
  if (!answer) return std::unexpected(std::move(answer).error());
  if (!answer->has_value()) {
    return std::unexpected(observable_error(
        observable, "Observable input is unavailable: " + schema::debug_expr_symbol(*symbol)));
  }
  return std::move(answer->value());
}

core::Expected<core::ValueLiteral> evaluate_instantaneous_observable(
    const SemanticProgram& program, const core::Ulid& observable, const EvaluationPoint* point,
    std::shared_ptr<SymbolValueSource> symbols) {
  const auto* definition = find_definition_as<schema::ObservableDefinition>(
      program.definitions, observable_key(observable));
  if (definition == nullptr) {
    return std::unexpected(
        observable_error(observable, "Observable is outside the selected Model"));
  }
  if (point != nullptr) ZT_TRY_VOID(resolve_evaluation_points(program, *point));
  const DomainSupport* support = ZT_TRY(select_observable_support(program, observable));
  if (support != nullptr) {
    const core::RawId& anchor = schema::support_anchor(*support);
    if (point == nullptr || anchor.kind != OntologyKind::Domain || point->support != anchor.ulid) {
      return std::unexpected(observable_error(
          observable, "point evaluation requires the exact Observable output support"));
    }
  }
  if (definition->reduction) {
    return std::unexpected(
        observable_error(observable, "finite evaluation cannot perform spatial quadrature"));
  }
  auto source = std::make_shared<ObservableInputSource>(program, observable, std::move(symbols));
  std::vector<core::ValueLiteral> values = ZT_TRY(evaluate_instantaneous_point(
      program, observable_key(observable), definition->expression, point, std::move(source)));
  return first_value_of_type(std::move(values), definition->value_type, observable,
                             "Observable expression has no evaluated root",
                             "evaluated Observable type differs from its admitted declaration");
}

core::Expected<core::ValueLiteral> evaluate_observable_density(
    const SemanticProgram& program, const core::Ulid& observable, const EvaluationPoint& point,
    std::shared_ptr<SymbolValueSource> symbols) {
  const auto density_error = [&](std::string_view message) {
    return semantic_evaluation_error(observable, OntologyKind::Observable, message);
  };
  const auto* definition = find_definition_as<schema::ObservableDefinition>(
      program.definitions, observable_key(observable));
  if (definition == nullptr) {
    return std::unexpected(density_error("density requires an exact retained Observable"));
  }
  if (!definition->reduction) {
    return std::unexpected(density_error("density evaluation requires an integral Observable"));
  }
  if (point.support != definition->reduction->input.ulid) {
    return std::unexpected(
        density_error("density point requires the exact integral input support"));
  }
  ZT_TRY_VOID(resolve_evaluation_points(program, point));
  core::ExpectedMany<TypedExpression> typed = select_typed_observable(program, observable);
  if (!typed) return std::unexpected(std::move(typed.error().front()));
  DemandContext context{.owner = observable_key(observable),
                        .value_source = reference_value_source(std::move(symbols)),
                        .graph = &definition->expression,
                        .program = &program};
  std::vector<core::ValueLiteral> values =
      ZT_TRY(evaluate_demand(context, definition->expression.roots(), &point, 0));
  const schema::ExprId root = definition->expression.roots().front();
  return first_value_of_type(std::move(values), typed->types[root].value_type, observable,
                             "integral density has no evaluated root",
                             "evaluated density differs from its admitted type");
}

core::Expected<IntegralLimits> observable_integral_limits(
    const SemanticProgram& program, const core::Ulid& observable,
    std::shared_ptr<SymbolValueSource> symbols) {
  const auto* definition = find_definition_as<schema::ObservableDefinition>(
      program.definitions, observable_key(observable));
  if (definition == nullptr) {
    return std::unexpected(
        observable_error(observable, "integral limits require an exact retained Observable"));
  }
  if (!definition->reduction || !definition->reduction->limits) return IntegralLimits{};
  core::ExpectedMany<TypedExpression> typed = select_typed_observable(program, observable);
  if (!typed) return std::unexpected(std::move(typed.error().front()));
  const auto [lower, upper] = *definition->reduction->limits;
  const schema::ExprId roots[] = {lower, upper};
  std::vector<core::ValueLiteral> values = ZT_TRY(evaluate_with_reference_source(
      observable_key(observable), definition->expression, roots, std::move(symbols)));
  std::optional<core::DynQuantity> quantities[2];
  for (std::size_t i = 0; i < 2; ++i) {
    if (!(values[i].value_type == typed->types[roots[i]].value_type)) {
      return std::unexpected(observable_error(
          observable, "evaluated integral limit has the wrong coordinate unit or type"));
    }
    quantities[i] = core::literal_real_quantity(values[i]);
    if (!quantities[i]) {
      return std::unexpected(
          observable_error(observable, "integral limit requires a finite real scalar"));
    }
  }
  return IntegralLimits{std::pair{*quantities[0], *quantities[1]}};
}

namespace {

using CandidateMap = std::map<core::RawId, core::ValueLiteral, graph::RawIdOrder>;

// Operand values of a Relation under trial: Parameters fall back to their
// defined values, Fields and Observables have only their candidates.
class CandidateSymbols final : public SymbolValueSource {
 public:
  CandidateSymbols(const SemanticProgram& program, CandidateMap fields, CandidateMap parameters,
                   CandidateMap observables)
      : program_(program),
        fields_(std::move(fields)),
        parameters_(std::move(parameters)),
        observables_(std::move(observables)) {}

  core::Expected<std::optional<core::ValueLiteral>> symbol_value(
      const schema::ExprSymbol& symbol) override {
    return std::visit(
        [&]<class S>(const S& s) -> std::optional<core::ValueLiteral> {
          if constexpr (std::is_same_v<S, schema::symbol::Field>) {
            return lookup(fields_, {OntologyKind::Field, s.id});
          } else if constexpr (std::is_same_v<S, schema::symbol::Parameter>) {
            const core::RawId key{OntologyKind::Parameter, s.id};
            const auto* definition =
                find_definition_as<graph::ParameterDefinition>(program_.definitions, key);
            if (definition == nullptr) return std::nullopt;
            if (auto candidate = lookup(parameters_, key)) return candidate;
            return definition->value;
          } else if constexpr (std::is_same_v<S, schema::symbol::Observable>) {
            return lookup(observables_, {OntologyKind::Observable, s.id});
          } else {
            return std::nullopt;
          }
        },
        symbol.value);
  }

 private:
  static std::optional<core::ValueLiteral> lookup(const CandidateMap& map, const core::RawId& key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
  }

  const SemanticProgram& program_;
  CandidateMap fields_;
  CandidateMap parameters_;
  CandidateMap observables_;
};

// The declared type of an operand node, or none when the program holds no
// definition of that kind for it.
std::optional<core::ValueType> declared_operand_type(const SemanticProgram& program,
                                                     const core::RawId& key) {
  switch (key.kind) {
    case OntologyKind::Field:
      if (const auto* field =
              find_definition_as<graph::FieldDefinition>(program.definitions, key)) {
        return field->value_type;
      }
      return std::nullopt;
    case OntologyKind::Parameter:
      if (const auto* parameter =
              find_definition_as<graph::ParameterDefinition>(program.definitions, key)) {
        return parameter->value.value_type;
      }
      return std::nullopt;
    default:
      if (const auto* observable =
              find_definition_as<schema::ObservableDefinition>(program.definitions, key)) {
        return observable->value_type;
      }
      return std::nullopt;
  }
}

// Checks one list of candidates of `kind` and enters them into `map`; the
// messages name the kind ("Field", "Parameter", "Observable").
core::Expected<void> admit_candidates(const SemanticProgram& program, OntologyKind kind,
                                      std::string_view word,
                                      std::span<const OperandCandidate> candidates,
                                      CandidateMap& map) {
  for (const OperandCandidate& candidate : candidates) {
    const core::RawId key{kind, candidate.node};
    const auto fail = [&](std::string message) {
      return std::unexpected(semantic_node_error(key, message));
    };
    const std::optional<core::ValueType> declared = declared_operand_type(program, key);
    if (!declared) {
      return fail("operand candidate " + std::string(word) + " is outside this Model");
    }
    if (!map.emplace(key, candidate.value).second) {
      return fail("operand candidates repeat one exact " + std::string(word));
    }
    if (!(candidate.value.value_type == *declared)) {
      return fail("operand candidate differs from the exact " + std::string(word) + " type");
    }
    if (kind == OntologyKind::Observable) {
      const DomainSupport* support = ZT_TRY(select_observable_support(program, candidate.node));
      if (support != nullptr) {
        return fail("operand candidate cannot erase an Observable output support");
      }
    }
  }
  return {};
}

}  // namespace

core::Expected<std::vector<core::ValueLiteral>> evaluate_relation_at_candidates(
    const SemanticProgram& program, const core::Ulid& relation,
    std::span<const OperandCandidate> fields, std::span<const OperandCandidate> parameters,
    std::span<const OperandCandidate> observables) {
  const core::RawId key{OntologyKind::Relation, relation};
  const auto* definition = find_definition_as<graph::RelationDefinition>(program.definitions, key);
  if (definition == nullptr) {
    return std::unexpected(
        semantic_node_error(key, "original operands require an exact retained Relation"));
  }
  CandidateMap field_map;
  CandidateMap parameter_map;
  CandidateMap observable_map;
  ZT_TRY_VOID(admit_candidates(program, OntologyKind::Field, "Field", fields, field_map));
  ZT_TRY_VOID(
      admit_candidates(program, OntologyKind::Parameter, "Parameter", parameters, parameter_map));
  ZT_TRY_VOID(admit_candidates(program, OntologyKind::Observable, "Observable", observables,
                               observable_map));
  auto symbols = std::make_shared<CandidateSymbols>(
      program, std::move(field_map), std::move(parameter_map), std::move(observable_map));
  return evaluate_with_reference_source(key, definition->dag, definition->dag.roots(),
                                        std::move(symbols));
}

}  // namespace zentar::sem
