#pragma once
// A small builder of Model views for the admission tests: kernel nodes,
// edges and values are committed into a store through one transaction, then
// the view is admitted. ULIDs are small numbers so paths read easily.
//
// The builders are defined in program_fixture.cpp, compiled once per test
// program rather than in every test file that includes this header.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "graph/kernel_definition.hpp"
#include "graph/operation.hpp"
#include "graph/store.hpp"
#include "graph/transaction.hpp"
#include "schema/kernel/domain.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/time.hpp"
#include "sem/program/admission.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem::testing {

using core::OntologyKind;
using core::RawId;
using core::Ulid;
using graph::EdgeKind;

inline Ulid u(std::uint64_t n) {
  return Ulid{0, n};
}
inline RawId id(OntologyKind kind, std::uint64_t n) {
  return RawId{kind, u(n)};
}
inline RawId dom(std::uint64_t n) {
  return id(OntologyKind::Domain, n);
}
inline RawId par(std::uint64_t n) {
  return id(OntologyKind::Parameter, n);
}
inline RawId fld(std::uint64_t n) {
  return id(OntologyKind::Field, n);
}
inline RawId rel(std::uint64_t n) {
  return id(OntologyKind::Relation, n);
}

inline core::DimExponents length() {
  return *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
}
inline core::DimExponents time_dim() {
  return *core::dim_exponents_from_integers({0, 0, 1, 0, 0, 0, 0});
}
inline core::DynQuantity metres(double x) {
  return core::DynQuantity{x, length()};
}
inline core::DimExponents mass() {
  return *core::dim_exponents_from_integers({1, 0, 0, 0, 0, 0, 0});
}
inline core::DimExponents per_time(const core::DimExponents& dim) {
  return *core::dim_exponents_quotient(dim, time_dim());
}
inline core::ValueType real_type(const core::DimExponents& dim = {}) {
  return core::plain_real_type(dim);
}
inline core::ValueType integer_type() {
  auto type = core::plain_real_type({});
  type.scalar_domain = core::ScalarDomain::Integer;
  return type;
}
core::ValueLiteral real(double x, const core::DimExponents& dim = {});

// "Domain:0000…N": the display form of a node.
inline std::string shown(const RawId& node) {
  return core::display_raw_id(node);
}
// The rendered diagnostic on a node: "error[CODE]: message (at semantic.Kind.Kind:ULID)".
std::string on(const RawId& node, const std::string& message, std::string_view code = "ZT0302");

// The rendered diagnostic on one expression node of a node's graph.
std::string at(const RawId& node, std::uint32_t expression, const std::string& message,
               std::string_view code = "ZT0302");

std::vector<std::string> rendered(const std::vector<core::Diagnostic>& diagnostics);

// An expression graph built node by node; ids count from 0.
class Expr {
 public:
  schema::ExprId add(schema::ExprNode node);
  schema::ExprId symbol(schema::ExprSymbol symbol);
  schema::ExprId field(std::uint64_t n);
  schema::ExprId rate(std::uint64_t n);
  schema::ExprId pre(std::uint64_t n);
  schema::ExprId next(std::uint64_t n);
  schema::ExprId parameter(std::uint64_t n);
  schema::ExprId observable(std::uint64_t n);
  schema::ExprId port(std::uint64_t n);
  schema::ExprId time();
  schema::ExprId constant(core::ValueLiteral value);
  schema::ExprId zero(core::ValueType type);
  schema::ExprId sub(schema::ExprId a, schema::ExprId b);
  schema::ExprId plus(schema::ExprId a, schema::ExprId b);
  schema::ExprId mul(schema::ExprId a, schema::ExprId b);
  schema::ExprId div(schema::ExprId a, schema::ExprId b);
  schema::ExprDag finish(const std::vector<schema::ExprId>& roots);

 private:
  schema::ExprDagBuilder builder_;
};

// Axis endpoint sources.
schema::CartesianCoordinateSource fixed(double x);
schema::CartesianCoordinateSource from(std::uint64_t parameter);

class ProgramBuilder {
 public:
  static constexpr std::uint64_t kView = 1000;

  RawId define(graph::KernelDefinition definition);
  RawId domain(std::uint64_t n, schema::DomainKind kind);
  RawId abstract(std::uint64_t n);
  RawId interval(std::uint64_t n, double lower = 0.0, double upper = 1.0);
  RawId product(std::uint64_t n, std::vector<std::uint64_t> factors, bool depend = true);
  // A box from (lower, upper) pairs of sources; DependsOn edges to every
  // Parameter source are added unless `depend` is false.
  RawId box(
      std::uint64_t n,
      std::vector<std::pair<schema::CartesianCoordinateSource, schema::CartesianCoordinateSource>>
          axes,
      bool depend = true);
  // A unit square box [x0, x0 + 1] x [0, 1].
  RawId square(std::uint64_t n, double x0 = 0.0);
  RawId face(std::uint64_t n, std::uint64_t parent, std::uint64_t axis, schema::BoundarySide side);
  RawId interface(std::uint64_t n, std::uint64_t a, std::uint64_t b, bool depend = true);
  RawId parameter(std::uint64_t n, core::ValueLiteral declared);
  RawId field(std::uint64_t n, core::ValueType type = real_type(), bool state = false,
              std::optional<schema::SpatialRegularity> regularity = std::nullopt);
  // A Relation of equations, or of the given condition kinds.
  RawId relation(std::uint64_t n, schema::ExprDag dag, bool initial = false,
                 std::vector<schema::ConditionKind> conditions = {});
  RawId law(std::uint64_t n, schema::ExprDag dag, schema::ConservationLawRoots roots);
  RawId activation(std::uint64_t n, schema::ActivationKind kind);
  // An Activation of `kind` that Activates `target`.
  RawId activate(std::uint64_t n, const RawId& target,
                 schema::ActivationKind kind = schema::activation::Continuous{});
  RawId periodic_clock(std::uint64_t n);
  RawId port(std::uint64_t n, graph::PortPayload payload);
  RawId signal(std::uint64_t n, graph::SignalDirection direction,
               core::ValueType type = real_type());
  RawId record(std::uint64_t n, std::vector<core::ValueType> types);
  RawId record_instance(std::uint64_t n, std::uint64_t record, schema::ExprDag members);
  // DependsOn edges from `from` to each node.
  void depends(const RawId& from, std::initializer_list<RawId> targets);
  void mark_boundary(const RawId& node);
  void connect(const RawId& from, const RawId& to, EdgeKind kind);
  void set_value(const RawId& target, core::ValueLiteral value);
  // A member without kernel definition.
  RawId bare(OntologyKind kind, std::uint64_t n);
  // Defines a node that stays outside the view.
  void outside(graph::GraphOp op);

  // Commits everything with the view over the defined members.
  graph::GraphStore commit();
  core::ExpectedMany<SemanticProgram> admit();
  // The diagnostics of a refused admission, rendered; empty when admitted.
  std::vector<std::string> refusals();

 private:
  graph::GraphTransaction transaction_ = graph::new_graph_transaction("fixture");
  std::vector<RawId> members_;
  std::vector<RawId> boundary_;
};

struct RefusalCase {
  std::string_view name;
  std::function<void(ProgramBuilder&)> build;
  std::vector<std::string> refusals;
};

void expect_refusals(const std::vector<RefusalCase>& cases);

}  // namespace zentar::sem::testing
