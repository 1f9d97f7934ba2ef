#pragma once
// The symbols of graphs typed against an admitted semantic program: Fields
// (now, before or after an update, or a time derivative), Parameters,
// Observables, Ports and their physical quantities, coordinates and model
// time. The program is read through SemanticSymbolEnvironment, a read-only
// view the program admission implements over its own tables; one view may be
// shared by any number of typing runs.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/ontology.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/typing/expression_type.hpp"
#include "schema/kernel/typing/typing_error.hpp"

namespace zentar::schema {

enum class FieldRole : std::uint8_t { Variable = 0, State = 1 };

// The records of program nodes that symbol typing reads.
namespace semantic_node {
struct Field {
  core::ValueType value_type;
  FieldRole role = FieldRole::Variable;
};
struct Parameter {
  core::ValueType value_type;
};
struct Observable {
  core::ValueType value_type;
};
struct SignalPort {
  core::ValueType value_type;
};
struct ScalarPhysicalPort {
  core::RawId domain;  // its physical Domain
};
struct BoundaryPhysicalPort {
  core::RawId domain;    // its physical Domain
  core::RawId boundary;  // the boundary Domain it sits on
};
struct ScalarPhysicalDomain {
  core::ValueType across_type;
  core::ValueType through_type;
};
struct BoundaryPhysicalDomain {
  core::ValueType trace_type;
  core::ValueType flux_type;
};
// A Domain of any other kind.
struct OtherDomain {};
// Any other record.
struct Other {};
}  // namespace semantic_node

using SemanticSymbolNode =
    core::Variant<semantic_node::Field, semantic_node::Parameter, semantic_node::Observable,
                  semantic_node::SignalPort, semantic_node::ScalarPhysicalPort,
                  semantic_node::BoundaryPhysicalPort, semantic_node::ScalarPhysicalDomain,
                  semantic_node::BoundaryPhysicalDomain, semantic_node::OtherDomain,
                  semantic_node::Other>;

class SemanticSymbolEnvironment {
 public:
  // The record of a node, absent when the program has no such node.
  virtual std::optional<SemanticSymbolNode> node(const core::RawId& id) const = 0;
  // The targets of the DefinedOn edges whose source is `source`.
  virtual std::vector<core::RawId> defined_on_targets(const core::RawId& source) const = 0;
  // Whether `source` is the source of a ClockedBy edge.
  virtual bool is_clocked(const core::RawId& source) const = 0;
  // The admitted support of a Domain, absent when it has none.
  virtual std::optional<ExpressionSupport<core::RawId>> domain_support(
      const core::RawId& domain) const = 0;

 protected:
  ~SemanticSymbolEnvironment() = default;
};

// Why a semantic context refused a symbol.
enum class SymbolTypingErrorKind : std::uint8_t {
  Kernel = 0,         // a kernel rule (coordinate, Field derivative) refused it
  Unavailable = 1,    // the node, or one it depends on, is missing or of another kind
  PortContract = 2,   // the Port is of another kind or its Domain lacks the quantity
  StateRequired = 3,  // Pre, Next or Derivative of a non-state (or clocked) Field
};

struct SymbolTypingError {
  SymbolTypingErrorKind kind = SymbolTypingErrorKind::Unavailable;
  std::optional<KernelTypingError<core::RawId>> kernel;  // present exactly for Kernel
  friend bool operator==(const SymbolTypingError&, const SymbolTypingError&) = default;
};

// "Unavailable", "PortContract", "StateRequired", or "Kernel(<error>)".
void render_symbol_error(const SymbolTypingError& error, std::string& out);

// The support of a Field, Observable or Port: of its DefinedOn Domains, those
// whose support is Coordinates, Volume or Boundary; exactly one gives it,
// none or several give no support.
std::optional<ExpressionSupport<core::RawId>> defined_on_support(
    const SemanticSymbolEnvironment& environment, const core::RawId& node);

// The type of `symbol` in the admitted program.
std::expected<ExpressionType<core::RawId>, SymbolTypingError> type_semantic_symbol(
    const ExprSymbol& symbol, const SemanticSymbolEnvironment& environment);

// The key of the node a symbol names (the support Domain of a coordinate);
// absent for Time.
std::optional<core::RawId> symbol_node_key(const ExprSymbol& symbol);

// The context of semantic program admission and the reference evaluators.
class ProgramTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = SymbolTypingError;

  explicit ProgramTypingContext(const SemanticSymbolEnvironment& environment)
      : environment_(&environment) {}

  std::expected<ExpressionType<core::RawId>, SymbolTypingError> type_symbol(
      const ExprSymbol& symbol) const {
    return type_semantic_symbol(symbol, *environment_);
  }
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid& domain) const;

 private:
  const SemanticSymbolEnvironment* environment_;
};

// The context of boundary-physical junction Relations on a Connection: a
// PortTrace or PortFlux symbol lives on the Connection's interface.
class InterfaceRelationTypingContext {
 public:
  using Domain = core::RawId;
  using SymbolError = SymbolTypingError;

  InterfaceRelationTypingContext(const SemanticSymbolEnvironment& environment,
                                 ExpressionSupport<core::RawId> interface_support)
      : base_(environment), interface_support_(std::move(interface_support)) {}

  std::expected<ExpressionType<core::RawId>, SymbolTypingError> type_symbol(
      const ExprSymbol& symbol) const;
  std::optional<ExpressionSupport<core::RawId>> domain_support(const core::Ulid& domain) const {
    return base_.domain_support(domain);
  }

 private:
  ProgramTypingContext base_;
  ExpressionSupport<core::RawId> interface_support_;
};

}  // namespace zentar::schema

// Copy, move, destruction and == of these kinds are compiled once, in
// semantic_symbols.cpp.
namespace zentar {
extern template class core::Variant<
    schema::semantic_node::Field, schema::semantic_node::Parameter,
    schema::semantic_node::Observable, schema::semantic_node::SignalPort,
    schema::semantic_node::ScalarPhysicalPort, schema::semantic_node::BoundaryPhysicalPort,
    schema::semantic_node::ScalarPhysicalDomain, schema::semantic_node::BoundaryPhysicalDomain,
    schema::semantic_node::OtherDomain, schema::semantic_node::Other>;
}  // namespace zentar
