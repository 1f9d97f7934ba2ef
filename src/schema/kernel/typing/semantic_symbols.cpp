#include "schema/kernel/typing/semantic_symbols.hpp"

#include <type_traits>
#include <utility>

#include "schema/kernel/typing/coordinates.hpp"
#include "schema/kernel/typing/spatial.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using core::OntologyKind;
using core::RawId;
using Type = ExpressionType<RawId>;
using Result = std::expected<Type, SymbolTypingError>;

std::unexpected<SymbolTypingError> refuse(SymbolTypingErrorKind kind) {
  return std::unexpected(SymbolTypingError{kind, std::nullopt});
}

std::unexpected<SymbolTypingError> kernel_refusal(KernelTypingError<RawId> error) {
  return std::unexpected(SymbolTypingError{SymbolTypingErrorKind::Kernel, std::move(error)});
}

// The record of kind `R` under (kind, ulid); Unavailable when missing or of
// another kind.
template <class R>
std::expected<R, SymbolTypingError> record(const SemanticSymbolEnvironment& environment,
                                           OntologyKind kind, const core::Ulid& ulid) {
  auto node = environment.node(RawId{kind, ulid});
  if (!node) return refuse(SymbolTypingErrorKind::Unavailable);
  auto* found = std::get_if<R>(&*node);
  if (!found) return refuse(SymbolTypingErrorKind::Unavailable);
  return std::move(*found);
}

bool is_domain_record(const SemanticSymbolNode& node) {
  return std::holds_alternative<semantic_node::ScalarPhysicalDomain>(node) ||
         std::holds_alternative<semantic_node::BoundaryPhysicalDomain>(node) ||
         std::holds_alternative<semantic_node::OtherDomain>(node);
}

bool is_port_record(const SemanticSymbolNode& node) {
  return std::holds_alternative<semantic_node::SignalPort>(node) ||
         std::holds_alternative<semantic_node::ScalarPhysicalPort>(node) ||
         std::holds_alternative<semantic_node::BoundaryPhysicalPort>(node);
}

// The physical Domain of a Port: Unavailable unless it is a Domain record;
// PortContract unless it is of kind `R`.
template <class R>
std::expected<R, SymbolTypingError> physical_domain(const SemanticSymbolEnvironment& environment,
                                                    const RawId& domain) {
  auto node = environment.node(domain);
  if (!node || !is_domain_record(*node)) return refuse(SymbolTypingErrorKind::Unavailable);
  auto* found = std::get_if<R>(&*node);
  if (!found) return refuse(SymbolTypingErrorKind::PortContract);
  return std::move(*found);
}

Result field_type(const SemanticSymbolEnvironment& environment, const core::Ulid& id,
                  bool state_required) {
  auto field = ZT_TRY(record<semantic_node::Field>(environment, OntologyKind::Field, id));
  if (state_required && field.role != FieldRole::State) {
    return refuse(SymbolTypingErrorKind::StateRequired);
  }
  return Type{std::move(field.value_type),
              defined_on_support(environment, RawId{OntologyKind::Field, id})};
}

}  // namespace

void render_symbol_error(const SymbolTypingError& error, std::string& out) {
  switch (error.kind) {
    case SymbolTypingErrorKind::Kernel:
      out += "Kernel(";
      if (error.kernel) render_kernel_typing_error(*error.kernel, out);
      out += ")";
      return;
    case SymbolTypingErrorKind::Unavailable:
      out += "Unavailable";
      return;
    case SymbolTypingErrorKind::PortContract:
      out += "PortContract";
      return;
    case SymbolTypingErrorKind::StateRequired:
      out += "StateRequired";
      return;
  }
}

std::optional<ExpressionSupport<RawId>> defined_on_support(
    const SemanticSymbolEnvironment& environment, const RawId& node) {
  std::optional<ExpressionSupport<RawId>> found;
  bool several = false;
  for (const RawId& target : environment.defined_on_targets(node)) {
    auto support = environment.domain_support(target);
    if (!support || std::holds_alternative<support::PhysicalInterface<RawId>>(support->value) ||
        std::holds_alternative<support::Interface<RawId>>(support->value)) {
      continue;
    }
    several = several || found.has_value();
    found = std::move(support);
  }
  if (several) return std::nullopt;
  return found;
}

std::expected<Type, SymbolTypingError> type_semantic_symbol(
    const ExprSymbol& symbol, const SemanticSymbolEnvironment& environment) {
  return std::visit(
      [&environment](const auto& s) -> Result {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, symbol::Field>) {
          return field_type(environment, s.id, false);
        } else if constexpr (std::is_same_v<S, symbol::Pre> || std::is_same_v<S, symbol::Next>) {
          return field_type(environment, s.id, true);
        } else if constexpr (std::is_same_v<S, symbol::Derivative>) {
          Type field = ZT_TRY(field_type(environment, s.id, true));
          if (environment.is_clocked(RawId{OntologyKind::Field, s.id})) {
            return refuse(SymbolTypingErrorKind::StateRequired);
          }
          auto derivative = type_field_derivative(std::move(field), s.order);
          if (!derivative) return kernel_refusal(std::move(derivative).error());
          return std::move(*derivative);
        } else if constexpr (std::is_same_v<S, symbol::Parameter>) {
          auto parameter =
              ZT_TRY(record<semantic_node::Parameter>(environment, OntologyKind::Parameter, s.id));
          return Type{std::move(parameter.value_type), std::nullopt};
        } else if constexpr (std::is_same_v<S, symbol::Observable>) {
          auto observable = ZT_TRY(
              record<semantic_node::Observable>(environment, OntologyKind::Observable, s.id));
          return Type{std::move(observable.value_type),
                      defined_on_support(environment, RawId{OntologyKind::Observable, s.id})};
        } else if constexpr (std::is_same_v<S, symbol::Port> || std::is_same_v<S, symbol::Across> ||
                             std::is_same_v<S, symbol::Through> ||
                             std::is_same_v<S, symbol::PortTrace> ||
                             std::is_same_v<S, symbol::PortFlux>) {
          const RawId port_id{OntologyKind::Port, s.id};
          auto port = environment.node(port_id);
          if (!port || !is_port_record(*port)) return refuse(SymbolTypingErrorKind::Unavailable);
          if constexpr (std::is_same_v<S, symbol::Port>) {
            auto* signal = std::get_if<semantic_node::SignalPort>(&*port);
            if (!signal) return refuse(SymbolTypingErrorKind::PortContract);
            return Type{std::move(signal->value_type), defined_on_support(environment, port_id)};
          } else if constexpr (std::is_same_v<S, symbol::Across> ||
                               std::is_same_v<S, symbol::Through>) {
            const auto* scalar = std::get_if<semantic_node::ScalarPhysicalPort>(&*port);
            if (!scalar) return refuse(SymbolTypingErrorKind::PortContract);
            auto domain = ZT_TRY(
                physical_domain<semantic_node::ScalarPhysicalDomain>(environment, scalar->domain));
            return Type{std::is_same_v<S, symbol::Across> ? std::move(domain.across_type)
                                                          : std::move(domain.through_type),
                        std::nullopt};
          } else {
            const auto* boundary = std::get_if<semantic_node::BoundaryPhysicalPort>(&*port);
            if (!boundary) return refuse(SymbolTypingErrorKind::PortContract);
            auto domain = ZT_TRY(physical_domain<semantic_node::BoundaryPhysicalDomain>(
                environment, boundary->domain));
            auto support = environment.domain_support(boundary->boundary);
            if (!support) return refuse(SymbolTypingErrorKind::PortContract);
            return Type{std::is_same_v<S, symbol::PortTrace> ? std::move(domain.trace_type)
                                                             : std::move(domain.flux_type),
                        std::move(support)};
          }
        } else if constexpr (std::is_same_v<S, symbol::Coordinate>) {
          auto support = environment.domain_support(RawId{OntologyKind::Domain, s.support});
          if (!support) return refuse(SymbolTypingErrorKind::Unavailable);
          auto coordinate = type_coordinate_symbol(RawId{OntologyKind::Domain, s.factor}, s.axis,
                                                   std::move(support));
          if (!coordinate) return kernel_refusal(std::move(coordinate).error());
          return std::move(*coordinate);
        } else {
          return Type{
              core::plain_real_type(typing_detail::base_dimension(typing_detail::kTimeExponent)),
              std::nullopt};
        }
      },
      symbol.value);
}

std::optional<RawId> symbol_node_key(const ExprSymbol& symbol) {
  return std::visit(
      [](const auto& s) -> std::optional<RawId> {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, symbol::Field> || std::is_same_v<S, symbol::Derivative> ||
                      std::is_same_v<S, symbol::Pre> || std::is_same_v<S, symbol::Next>) {
          return RawId{OntologyKind::Field, s.id};
        } else if constexpr (std::is_same_v<S, symbol::Parameter>) {
          return RawId{OntologyKind::Parameter, s.id};
        } else if constexpr (std::is_same_v<S, symbol::Observable>) {
          return RawId{OntologyKind::Observable, s.id};
        } else if constexpr (std::is_same_v<S, symbol::Coordinate>) {
          return RawId{OntologyKind::Domain, s.support};
        } else if constexpr (std::is_same_v<S, symbol::Time>) {
          return std::nullopt;
        } else {
          return RawId{OntologyKind::Port, s.id};
        }
      },
      symbol.value);
}

std::optional<ExpressionSupport<RawId>> ProgramTypingContext::domain_support(
    const core::Ulid& domain) const {
  return environment_->domain_support(RawId{OntologyKind::Domain, domain});
}

std::expected<Type, SymbolTypingError> InterfaceRelationTypingContext::type_symbol(
    const ExprSymbol& symbol) const {
  auto type = base_.type_symbol(symbol);
  if (type && (std::holds_alternative<symbol::PortTrace>(symbol.value) ||
               std::holds_alternative<symbol::PortFlux>(symbol.value))) {
    type->support = interface_support_;
  }
  return type;
}

}  // namespace zentar::schema

namespace zentar {
template class core::Variant<
    schema::semantic_node::Field, schema::semantic_node::Parameter,
    schema::semantic_node::Observable, schema::semantic_node::SignalPort,
    schema::semantic_node::ScalarPhysicalPort, schema::semantic_node::BoundaryPhysicalPort,
    schema::semantic_node::ScalarPhysicalDomain, schema::semantic_node::BoundaryPhysicalDomain,
    schema::semantic_node::OtherDomain, schema::semantic_node::Other>;
}  // namespace zentar
