#include "sem/interpreter/inputs.hpp"

#include <variant>

#include "sem/program/selection.hpp"

namespace zentar::sem {

using core::ValueLiteral;

namespace {

template <class Map, class Key>
auto find_in(const Map* map, const Key& key) -> const typename Map::mapped_type* {
  if (map == nullptr) return nullptr;
  const auto it = map->find(key);
  return it == map->end() ? nullptr : &it->second;
}

core::RawId field_key(const core::Ulid& ulid) {
  return {core::OntologyKind::Field, ulid};
}

// A real number as a value of the symbol's exact type; none when the
// program does not type the symbol or the number is refused.
std::optional<ValueLiteral> real_as_symbol_value(const schema::ExprSymbol& symbol, double x,
                                                 const ReferenceInputContext& context) {
  if (context.program == nullptr) return std::nullopt;
  const auto type = symbol_value_type(*context.program, symbol);
  if (!type) return std::nullopt;
  auto literal = core::value_literal_from_real(*type, x);
  if (!literal) return std::nullopt;
  return std::move(*literal);
}

std::optional<ValueLiteral> typed_or_real(const schema::ExprSymbol& symbol,
                                          const ValueLiteral* typed,
                                          std::initializer_list<const double*> reals,
                                          const ReferenceInputContext& context) {
  if (typed != nullptr) return *typed;
  for (const double* real : reals) {
    if (real != nullptr) return real_as_symbol_value(symbol, *real, context);
  }
  return std::nullopt;
}

}  // namespace

ReferenceInputContext store_input_context(const SemanticProgram& program,
                                          const ReferenceValues& values,
                                          const RawIdMap* signal_drivers, double time) {
  ReferenceInputContext context;
  context.program = &program;
  context.field_values = &values.field_values;
  context.port_values = &values.port_values;
  context.next_values = &values.next_field_values;
  context.previous_values = &values.real_field_values;
  context.derivative_values = &values.derivative_values;
  context.more_real_port_values = &values.real_port_values;
  context.more_port_quantities = &values.port_quantity_values;
  context.signal_drivers = signal_drivers;
  context.time = time;
  return context;
}

ReferenceInputContext reference_input_context(const SemanticProgram& program,
                                              const ReferenceValues& values,
                                              const RawIdMap* signal_drivers, double time) {
  ReferenceInputContext context = store_input_context(program, values, signal_drivers, time);
  context.real_field_values = &values.real_field_values;
  return context;
}

std::optional<double> port_quantity_value(PortQuantityKind kind, const core::Ulid& port,
                                          const ReferenceInputContext& context) {
  const PortQuantity key{kind, 0, port};
  if (const double* x = find_in(context.port_quantities, key)) return *x;
  if (const double* x = find_in(context.more_port_quantities, key)) return *x;
  return std::nullopt;
}

std::optional<ValueLiteral> accepted_input_value(const schema::ExprSymbol& symbol,
                                                 const ReferenceInputContext& context) {
  namespace s = schema::symbol;
  return std::visit(
      [&](const auto& sym) -> std::optional<ValueLiteral> {
        using T = std::decay_t<decltype(sym)>;
        if constexpr (std::is_same_v<T, s::Time>) {
          return real_as_symbol_value(symbol, context.time, context);
        } else if constexpr (std::is_same_v<T, s::Field>) {
          const core::RawId key = field_key(sym.id);
          return typed_or_real(
              symbol, find_in(context.field_values, key),
              {find_in(context.real_field_values, key), find_in(context.previous_values, key)},
              context);
        } else if constexpr (std::is_same_v<T, s::Pre>) {
          const core::RawId key = field_key(sym.id);
          return typed_or_real(symbol, find_in(context.field_values, key),
                               {find_in(context.previous_values, key)}, context);
        } else if constexpr (std::is_same_v<T, s::Derivative>) {
          const ValueLiteral* value =
              find_in(context.derivative_values, DerivativeKey{field_key(sym.id), sym.order});
          return value == nullptr ? std::nullopt : std::optional<ValueLiteral>(*value);
        } else if constexpr (std::is_same_v<T, s::Next>) {
          const core::RawId key = field_key(sym.id);
          return typed_or_real(symbol, find_in(context.next_values, key),
                               {find_in(context.real_next_values, key)}, context);
        } else if constexpr (std::is_same_v<T, s::Parameter>) {
          if (context.program == nullptr) return std::nullopt;
          const ValueLiteral* value = find_in(&context.program->parameter_values,
                                              core::RawId{core::OntologyKind::Parameter, sym.id});
          return value == nullptr ? std::nullopt : std::optional<ValueLiteral>(*value);
        } else if constexpr (std::is_same_v<T, s::Port>) {
          core::RawId key{core::OntologyKind::Port, sym.id};
          if (const core::RawId* driver = find_in(context.signal_drivers, key)) key = *driver;
          return typed_or_real(
              symbol, find_in(context.port_values, key),
              {find_in(context.real_port_values, key), find_in(context.more_real_port_values, key)},
              context);
        } else if constexpr (std::is_same_v<T, s::Across> || std::is_same_v<T, s::Through>) {
          const auto kind =
              std::is_same_v<T, s::Across> ? PortQuantityKind::Across : PortQuantityKind::Through;
          const auto x = port_quantity_value(kind, sym.id, context);
          return x ? real_as_symbol_value(symbol, *x, context) : std::nullopt;
        } else {
          // Observables, port traces and fluxes, coordinates: the run holds
          // no value of them.
          return std::nullopt;
        }
      },
      symbol.value);
}

core::Expected<std::optional<ValueLiteral>> ReferenceInputProvider::symbol_value(
    const schema::ExprSymbol& symbol) {
  return accepted_input_value(symbol, context_);
}

std::optional<ValueLiteral> DirectAssignmentInputs::direct_assignment_input_value(
    const schema::ExprSymbol& symbol) {
  const bool parameter = std::holds_alternative<schema::symbol::Parameter>(symbol.value);
  if (mode_ == DirectInputMode::Exact && !parameter &&
      (context_.program == nullptr || !is_exact_symbol(*context_.program, symbol))) {
    missing_input_ = true;
    return std::nullopt;
  }
  auto value = accepted_input_value(symbol, context_);
  if (!value) missing_input_ = true;
  return value;
}

core::Expected<std::optional<ValueLiteral>> DirectAssignmentInputs::symbol_value(
    const schema::ExprSymbol& symbol) {
  return direct_assignment_input_value(symbol);
}

core::Expected<std::vector<ValueLiteral>> evaluate_graph_roots(
    const core::RawId& owner, const schema::ExprDag& graph,
    std::shared_ptr<ValueSource> value_source) {
  DemandContext context{owner, std::move(value_source), &graph, nullptr};
  return evaluate_demand(context, graph.roots(), nullptr, 0);
}

core::Diagnostic input_slot_diagnostic(std::string_view message) {
  return core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0701", message),
                                          core::GraphPath{{"operator-ir", "input-slots"}});
}

}  // namespace zentar::sem
