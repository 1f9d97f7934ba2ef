#include "sem/program/signals.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <variant>

#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;

const graph::port_payload::Signal* signal_port(const DefinitionMap& definitions, const RawId& id) {
  const auto* port = find_definition_as<graph::PortDefinition>(definitions, id);
  return port == nullptr ? nullptr : std::get_if<graph::port_payload::Signal>(&port->payload);
}

bool is_input(const graph::port_payload::Signal* port) {
  return port != nullptr && port->direction == graph::SignalDirection::Input;
}

std::optional<RawId> first_clock(std::span<const graph::GraphEdge> edges, const RawId& node) {
  const graph::RawIdSet clocks = edge_targets(edges, node, graph::EdgeKind::ClockedBy);
  if (clocks.empty()) return std::nullopt;
  return *clocks.begin();
}

// The clock of the Activation behind the first Activates edge into the
// Relation.
std::optional<RawId> relation_clock(std::span<const graph::GraphEdge> edges,
                                    const RawId& relation) {
  const auto edge = std::ranges::find_if(edges, [&](const graph::GraphEdge& e) {
    return e.kind == graph::EdgeKind::Activates && e.to == relation;
  });
  if (edge == edges.end()) return std::nullopt;
  return first_clock(edges, edge->from);
}

// Fields that some non-initial Relation updates through a Next symbol.
graph::RawIdSet updated_fields(const DefinitionMap& definitions) {
  graph::RawIdSet fields;
  for (const auto& [id, definition] : definitions) {
    const auto* relation = std::get_if<graph::RelationDefinition>(definition.get());
    if (relation == nullptr || relation->initial) continue;
    for (const schema::ExprNode& node : relation->dag.nodes()) {
      const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind);
      const auto* next =
          symbol == nullptr ? nullptr : std::get_if<schema::symbol::Next>(&symbol->symbol.value);
      if (next != nullptr) fields.insert(RawId{OntologyKind::Field, next->id});
    }
  }
  return fields;
}

class RelationWalk {
 public:
  RelationWalk(const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
               const graph::RawIdSet& updated, const RawId& relation,
               const graph::RelationDefinition& definition, std::vector<Diagnostic>& diagnostics)
      : definitions_(definitions),
        edges_(edges),
        updated_(updated),
        relation_(relation),
        definition_(definition),
        clock_(relation_clock(edges, relation)),
        diagnostics_(diagnostics) {}

  void run() {
    const auto& nodes = definition_.dag.nodes();
    std::set<std::pair<schema::ExprId, bool>> visited;
    std::vector<std::pair<schema::ExprId, bool>> stack;
    for (const schema::ExprId root : definition_.dag.roots()) stack.emplace_back(root, false);
    while (!stack.empty()) {
      const auto entry = stack.back();
      stack.pop_back();
      if (entry.first >= nodes.size() || !visited.insert(entry).second) continue;
      visit(nodes[entry.first], entry.second, stack);
    }
  }

 private:
  void refuse(std::string_view message) {
    diagnostics_.push_back(semantic_node_error(relation_, message));
  }

  void visit_symbol(const schema::ExprSymbol& symbol, bool inside) {
    if (const auto* port = std::get_if<schema::symbol::Port>(&symbol.value)) {
      const auto port_clock = first_clock(edges_, RawId{OntologyKind::Port, port->id});
      const bool allowed = inside
                               ? !port_clock
                               : (!port_clock && !clock_) ||
                                     (port_clock && port_clock == clock_ && !definition_.initial);
      if (!allowed) refuse("signal expression crosses activation without explicit Sample or Hold");
      return;
    }
    std::optional<RawId> field;
    const bool plain = std::holds_alternative<schema::symbol::Field>(symbol.value);
    if (const auto* f = std::get_if<schema::symbol::Field>(&symbol.value))
      field = RawId{OntologyKind::Field, f->id};
    if (const auto* p = std::get_if<schema::symbol::Pre>(&symbol.value))
      field = RawId{OntologyKind::Field, p->id};
    if (const auto* n = std::get_if<schema::symbol::Next>(&symbol.value))
      field = RawId{OntologyKind::Field, n->id};
    if (!field) return;
    const auto field_clock = first_clock(edges_, *field);
    const auto* record = find_definition_as<graph::FieldDefinition>(definitions_, *field);
    const bool clocked_variable = plain && field_clock && record != nullptr && !record->state;
    if (clocked_variable) {
      if (inside || definition_.initial || field_clock != clock_) {
        refuse(
            "clocked Variable requires its exact periodic activation and has no initial or "
            "continuous value");
      }
      return;
    }
    if (inside && !(plain && !field_clock)) refuse("Sample operand must be continuous");
  }

  void visit_hold(const schema::expr::Hold& hold) {
    const auto& nodes = definition_.dag.nodes();
    const auto* symbol = hold.value < nodes.size()
                             ? std::get_if<schema::expr::Symbol>(&nodes[hold.value].kind)
                             : nullptr;
    const auto* field =
        symbol == nullptr ? nullptr : std::get_if<schema::symbol::Field>(&symbol->symbol.value);
    std::optional<RawId> key;
    if (field != nullptr) key = RawId{OntologyKind::Field, field->id};
    const auto* record =
        key ? find_definition_as<graph::FieldDefinition>(definitions_, *key) : nullptr;
    if (record == nullptr || !record->state ||
        edge_targets(edges_, *key, graph::EdgeKind::ClockedBy).size() != 1) {
      refuse("Hold requires one direct clocked State");
    }
    if (key && !updated_.contains(*key)) refuse("Hold memory requires an explicit periodic update");
  }

  void visit(const schema::ExprNode& node, bool inside,
             std::vector<std::pair<schema::ExprId, bool>>& stack) {
    if (const auto* symbol = std::get_if<schema::expr::Symbol>(&node.kind)) {
      visit_symbol(symbol->symbol, inside);
      return;
    }
    if (const auto* sample = std::get_if<schema::expr::Sample>(&node.kind)) {
      const RawId clock{OntologyKind::ClockDomain, sample->clock};
      if (!clock_ || definition_.initial || clock != *clock_ || inside ||
          !is_periodic_clock(definitions_, clock)) {
        refuse("Sample requires the exact active periodic ClockDomain");
      }
      stack.emplace_back(sample->value, true);
      return;
    }
    if (const auto* hold = std::get_if<schema::expr::Hold>(&node.kind)) {
      visit_hold(*hold);
      return;
    }
    // Coordinate and point operators read no signal and no Field value.
    if (std::holds_alternative<schema::expr::CoordinatePartial>(node.kind) ||
        std::holds_alternative<schema::expr::CoordinateMapFactorAction>(node.kind) ||
        std::holds_alternative<schema::expr::CoordinateMapFactor>(node.kind) ||
        std::holds_alternative<schema::expr::Pullback>(node.kind) ||
        std::holds_alternative<schema::expr::Evaluate>(node.kind)) {
      return;
    }
    for (const schema::ExprId operand : schema::expr_node_operands(node)) {
      stack.emplace_back(operand, inside);
    }
  }

  const DefinitionMap& definitions_;
  std::span<const graph::GraphEdge> edges_;
  const graph::RawIdSet& updated_;
  const RawId& relation_;
  const graph::RelationDefinition& definition_;
  std::optional<RawId> clock_;
  std::vector<Diagnostic>& diagnostics_;
};

}  // namespace

core::ExpectedMany<EffectiveDrivers> admit_signal_connections(
    const DefinitionMap& definitions, std::span<const graph::GraphEdge> edges,
    const graph::RawIdSet& boundary) {
  std::vector<Diagnostic> diagnostics;
  std::map<RawId, RawId, graph::RawIdOrder> incoming;
  for (const auto& [id, definition] : definitions) {
    const auto* connection = std::get_if<graph::ConnectionDefinition>(definition.get());
    const auto* signal =
        connection == nullptr
            ? nullptr
            : std::get_if<graph::connection_semantics::Signal>(&connection->semantics);
    if (signal == nullptr) continue;
    const graph::RawIdSet members = edge_targets(edges, id, graph::EdgeKind::Connects);
    const RawId driver{OntologyKind::Port, signal->driver.ulid};
    if (!members.contains(driver) || signal_port(definitions, driver) == nullptr) {
      diagnostics.push_back(
          semantic_node_error(id, "signal driver must be a connected signal Port"));
      continue;
    }
    for (const RawId& member : members) {
      if (member == driver) continue;
      if (!incoming.insert_or_assign(member, driver).second) {
        diagnostics.push_back(
            semantic_node_error(member, "signal Port has more than one incoming driver"));
      }
      if (boundary.contains(member) && is_input(signal_port(definitions, member))) {
        diagnostics.push_back(semantic_node_error(
            member, "boundary Input is an external driver and cannot have an incoming connection"));
      }
    }
  }
  for (const auto& [id, definition] : definitions) {
    if (is_input(signal_port(definitions, id)) && !boundary.contains(id) &&
        !incoming.contains(id)) {
      diagnostics.push_back(semantic_node_error(id, "internal Input has no incoming driver"));
    }
  }

  EffectiveDrivers resolved;
  graph::RawIdSet reported;
  for (const auto& [driven, unused] : incoming) {
    if (resolved.contains(driven) || reported.contains(driven)) continue;
    std::vector<RawId> chain;
    graph::RawIdSet seen;
    std::optional<RawId> effective;
    bool failed = false;
    RawId port = driven;
    while (true) {
      if (const auto done = resolved.find(port); done != resolved.end()) {
        effective = done->second;
        break;
      }
      if (reported.contains(port)) {
        failed = true;
        break;
      }
      if (!seen.insert(port).second) {
        diagnostics.push_back(semantic_node_error(port, "signal driver cycle"));
        failed = true;
        break;
      }
      chain.push_back(port);
      const auto next = incoming.find(port);
      if (next == incoming.end()) {
        const auto* root = signal_port(definitions, port);
        if (root != nullptr && (!is_input(root) || boundary.contains(port))) {
          effective = port;
        } else {
          diagnostics.push_back(semantic_node_error(
              port,
              "signal relay chain has no effective driver; an internal Input needs an incoming "
              "connection"));
          failed = true;
        }
        break;
      }
      port = next->second;
    }
    if (failed || !effective) {
      reported.insert(chain.begin(), chain.end());
      continue;
    }
    for (const RawId& member : chain) {
      if (member != *effective) resolved.emplace(member, *effective);
    }
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  return resolved;
}

void admit_signal_activation(const DefinitionMap& definitions,
                             std::span<const graph::GraphEdge> edges,
                             std::vector<Diagnostic>& diagnostics) {
  const graph::RawIdSet updated = updated_fields(definitions);
  for (const auto& [id, definition] : definitions) {
    if (signal_port(definitions, id) != nullptr) {
      const graph::RawIdSet clocks = edge_targets(edges, id, graph::EdgeKind::ClockedBy);
      if (clocks.size() > 1 || std::ranges::any_of(clocks, [&](const RawId& clock) {
            return !is_periodic_clock(definitions, clock);
          })) {
        diagnostics.push_back(semantic_node_error(
            id, "signal Port activation requires at most one exact periodic ClockDomain"));
      }
      const graph::RawIdSet domains = edge_targets(edges, id, graph::EdgeKind::DefinedOn);
      if (domains.size() > 1 || std::ranges::any_of(domains, [&](const RawId& domain) {
            const auto* target = find_definition(definitions, domain);
            return target == nullptr || !std::holds_alternative<schema::DomainDefinition>(*target);
          })) {
        diagnostics.push_back(
            semantic_node_error(id, "signal Port requires at most one exact spatial Domain"));
      }
    } else if (const auto* relation = std::get_if<graph::RelationDefinition>(definition.get())) {
      RelationWalk(definitions, edges, updated, id, *relation, diagnostics).run();
    }
  }
}

}  // namespace zentar::sem
