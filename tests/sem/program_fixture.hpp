#pragma once
// A small builder of Model views for the admission tests: kernel nodes,
// edges and values are committed into a store through one transaction, then
// the view is admitted. ULIDs are small numbers so paths read easily.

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
inline core::ValueLiteral real(double x, const core::DimExponents& dim = {}) {
  auto literal = core::value_literal_from_real(core::plain_real_type(dim), x);
  EXPECT_TRUE(literal.has_value());
  return *literal;
}

// "Domain:0000…N": the display form of a node.
inline std::string shown(const RawId& node) {
  return core::display_raw_id(node);
}
// The rendered diagnostic on a node: "error[CODE]: message (at semantic.Kind.Kind:ULID)".
inline std::string on(const RawId& node, const std::string& message,
                      std::string_view code = "ZT0302") {
  return "error[" + std::string(code) + "]: " + message + " (at " +
         core::display_graph_path(semantic_node_graph_path(node.ulid, node.kind)) + ")";
}

// The rendered diagnostic on one expression node of a node's graph.
inline std::string at(const RawId& node, std::uint32_t expression, const std::string& message,
                      std::string_view code = "ZT0302") {
  return "error[" + std::string(code) + "]: " + message + " (at " +
         core::display_graph_path(
             semantic_expression_graph_path(node.ulid, node.kind, expression)) +
         ")";
}

inline std::vector<std::string> rendered(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const core::Diagnostic& d : diagnostics) out.push_back(core::display_diagnostic(d));
  return out;
}

// An expression graph built node by node; ids count from 0.
class Expr {
 public:
  schema::ExprId add(schema::ExprNode node) {
    auto id = schema::push_expr_node(builder_, std::move(node));
    EXPECT_TRUE(id.has_value());
    return id ? *id : 0;
  }
  schema::ExprId symbol(schema::ExprSymbol symbol) {
    return add(schema::ExprNode{schema::expr::Symbol{std::move(symbol)}});
  }
  schema::ExprId field(std::uint64_t n) { return symbol({schema::symbol::Field{u(n)}}); }
  schema::ExprId rate(std::uint64_t n) { return symbol({schema::symbol::Derivative{u(n), 1}}); }
  schema::ExprId pre(std::uint64_t n) { return symbol({schema::symbol::Pre{u(n)}}); }
  schema::ExprId next(std::uint64_t n) { return symbol({schema::symbol::Next{u(n)}}); }
  schema::ExprId parameter(std::uint64_t n) { return symbol({schema::symbol::Parameter{u(n)}}); }
  schema::ExprId observable(std::uint64_t n) { return symbol({schema::symbol::Observable{u(n)}}); }
  schema::ExprId port(std::uint64_t n) { return symbol({schema::symbol::Port{u(n)}}); }
  schema::ExprId time() { return symbol({schema::symbol::Time{}}); }
  schema::ExprId constant(core::ValueLiteral value) {
    return add(schema::ExprNode{schema::expr::Constant{std::move(value)}});
  }
  schema::ExprId zero(core::ValueType type) {
    return constant(core::ValueLiteral{std::move(type), core::payload::Zero{}});
  }
  schema::ExprId sub(schema::ExprId a, schema::ExprId b) {
    return add(schema::ExprNode{schema::expr::Sub{a, b}});
  }
  schema::ExprId plus(schema::ExprId a, schema::ExprId b) {
    return add(schema::ExprNode{schema::expr::Add{a, b}});
  }
  schema::ExprId mul(schema::ExprId a, schema::ExprId b) {
    return add(schema::ExprNode{schema::expr::Mul{a, b}});
  }
  schema::ExprId div(schema::ExprId a, schema::ExprId b) {
    return add(schema::ExprNode{schema::expr::Div{a, b}});
  }
  schema::ExprDag finish(const std::vector<schema::ExprId>& roots) {
    auto dag = schema::finish_expr_dag(std::move(builder_), roots);
    EXPECT_TRUE(dag.has_value()) << (dag ? "" : dag.error().message);
    return std::move(dag).value();
  }

 private:
  schema::ExprDagBuilder builder_;
};

// Axis endpoint sources.
inline schema::CartesianCoordinateSource fixed(double x) {
  return schema::cartesian_source::Fixed{metres(x)};
}
inline schema::CartesianCoordinateSource from(std::uint64_t parameter) {
  return schema::cartesian_source::Parameter{u(parameter)};
}

class ProgramBuilder {
 public:
  static constexpr std::uint64_t kView = 1000;

  RawId define(graph::KernelDefinition definition) {
    const RawId node = graph::kernel_definition_id(definition);
    graph::push_transaction_op(transaction_, graph::op::DefineKernelNode(std::move(definition)));
    members_.push_back(node);
    return node;
  }
  RawId domain(std::uint64_t n, schema::DomainKind kind) {
    return define(schema::DomainDefinition{u(n), std::move(kind)});
  }
  RawId abstract(std::uint64_t n) { return domain(n, schema::domain_kind::Abstract{}); }
  RawId interval(std::uint64_t n, double lower = 0.0, double upper = 1.0) {
    auto interval = schema::new_coordinate_interval(metres(lower), metres(upper));
    EXPECT_TRUE(interval.has_value());
    return domain(n, schema::domain_kind::CoordinateInterval{*interval});
  }
  RawId product(std::uint64_t n, std::vector<std::uint64_t> factors, bool depend = true) {
    std::vector<Ulid> ulids;
    for (std::uint64_t f : factors) ulids.push_back(u(f));
    const RawId node = domain(n, schema::domain_kind::CoordinateProduct{ulids});
    if (depend) {
      for (std::uint64_t f : factors) connect(node, dom(f), EdgeKind::DependsOn);
    }
    return node;
  }
  // A box from (lower, upper) pairs of sources; DependsOn edges to every
  // Parameter source are added unless `depend` is false.
  RawId box(
      std::uint64_t n,
      std::vector<std::pair<schema::CartesianCoordinateSource, schema::CartesianCoordinateSource>>
          axes,
      bool depend = true) {
    std::vector<schema::CartesianAxisSources> coordinates;
    graph::RawIdSet parameters;
    for (auto& [lower, upper] : axes) {
      for (const auto* source : {&lower, &upper}) {
        if (const auto* p = std::get_if<schema::cartesian_source::Parameter>(source)) {
          parameters.insert(RawId{OntologyKind::Parameter, p->parameter});
        }
      }
      coordinates.push_back({lower, upper});
    }
    const RawId node = domain(n, schema::domain_kind::CartesianBoxSources{coordinates});
    if (depend) {
      for (const RawId& p : parameters) connect(node, p, EdgeKind::DependsOn);
    }
    return node;
  }
  // A unit square box [x0, x0 + 1] x [0, 1].
  RawId square(std::uint64_t n, double x0 = 0.0) {
    return box(n, {{fixed(x0), fixed(x0 + 1.0)}, {fixed(0.0), fixed(1.0)}});
  }
  RawId face(std::uint64_t n, std::uint64_t parent, std::uint64_t axis, schema::BoundarySide side) {
    const RawId node = domain(n, schema::domain_kind::CartesianBoundary{axis, side});
    connect(node, dom(parent), EdgeKind::BoundaryOf);
    return node;
  }
  RawId interface(std::uint64_t n, std::uint64_t a, std::uint64_t b, bool depend = true) {
    const RawId node = domain(n, schema::domain_kind::PhysicalInterface{{u(a), u(b)}});
    if (depend) {
      connect(node, dom(a), EdgeKind::DependsOn);
      connect(node, dom(b), EdgeKind::DependsOn);
    }
    return node;
  }
  RawId parameter(std::uint64_t n, core::ValueLiteral declared) {
    return define(graph::ParameterDefinition{graph::ParameterId{u(n)}, std::move(declared)});
  }
  RawId field(std::uint64_t n, core::ValueType type = real_type(), bool state = false,
              std::optional<schema::SpatialRegularity> regularity = std::nullopt) {
    return define(graph::FieldDefinition{graph::FieldId{u(n)}, std::move(type), state, regularity});
  }
  // A Relation of equations, or of the given condition kinds.
  RawId relation(std::uint64_t n, schema::ExprDag dag, bool initial = false,
                 std::vector<schema::ConditionKind> conditions = {}) {
    if (conditions.empty())
      conditions.assign(dag.roots().size() / 2, schema::ConditionKind::Equality);
    return define(
        graph::RelationDefinition{{schema::RelationId{u(n)}, std::move(dag),
                                   schema::relation_meaning::Conditions{std::move(conditions)}},
                                  initial});
  }
  RawId law(std::uint64_t n, schema::ExprDag dag, schema::ConservationLawRoots roots) {
    return define(graph::RelationDefinition{
        {schema::RelationId{u(n)}, std::move(dag), schema::relation_meaning::Conservation{roots}},
        false});
  }
  RawId activation(std::uint64_t n, schema::ActivationKind kind) {
    return define(schema::ActivationDefinition{schema::ActivationId{u(n)}, std::move(kind)});
  }
  // An Activation of `kind` that Activates `target`.
  RawId activate(std::uint64_t n, const RawId& target,
                 schema::ActivationKind kind = schema::activation::Continuous{}) {
    const RawId node = activation(n, std::move(kind));
    connect(node, target, EdgeKind::Activates);
    return node;
  }
  RawId periodic_clock(std::uint64_t n) {
    auto clock = schema::new_periodic_clock(
        schema::ClockDomainId{u(n)}, *schema::new_model_time(1, 10), *schema::new_model_time(0, 1));
    EXPECT_TRUE(clock.has_value());
    return define(std::move(*clock));
  }
  RawId port(std::uint64_t n, graph::PortPayload payload) {
    return define(graph::PortDefinition{graph::PortId{u(n)}, std::move(payload)});
  }
  RawId signal(std::uint64_t n, graph::SignalDirection direction,
               core::ValueType type = real_type()) {
    return port(n, graph::port_payload::Signal{direction, std::move(type)});
  }
  RawId record(std::uint64_t n, std::vector<core::ValueType> types) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < types.size(); ++i) names.push_back("m" + std::to_string(i));
    return define(
        graph::RecordDefinition{{schema::RecordId{u(n)}, std::move(names)}, std::move(types)});
  }
  RawId record_instance(std::uint64_t n, std::uint64_t record, schema::ExprDag members) {
    return define(schema::RecordInstanceDefinition{
        schema::RecordInstanceId{u(n)}, schema::RecordId{u(record)}, std::move(members)});
  }
  // DependsOn edges from `from` to each node.
  void depends(const RawId& from, std::initializer_list<RawId> targets) {
    for (const RawId& target : targets) connect(from, target, EdgeKind::DependsOn);
  }
  void mark_boundary(const RawId& node) { boundary_.push_back(node); }
  void connect(const RawId& from, const RawId& to, EdgeKind kind) {
    graph::push_transaction_op(transaction_, graph::op::Connect{from, to, kind});
  }
  void set_value(const RawId& target, core::ValueLiteral value) {
    graph::push_transaction_op(transaction_, graph::op::SetValue{std::move(value), target});
  }
  // A member without kernel definition.
  RawId bare(OntologyKind kind, std::uint64_t n) {
    graph::push_transaction_op(transaction_, graph::op::AddNode{id(kind, n), kind});
    members_.push_back(id(kind, n));
    return id(kind, n);
  }
  // Defines a node that stays outside the view.
  void outside(graph::GraphOp op) { graph::push_transaction_op(transaction_, std::move(op)); }

  // Commits everything with the view over the defined members.
  graph::GraphStore commit() {
    graph::ModelView view{u(kView), std::string(kModelViewName),
                          graph::RawIdSet(members_.begin(), members_.end()),
                          graph::RawIdSet(boundary_.begin(), boundary_.end())};
    graph::push_transaction_op(transaction_, graph::op::DefineModelView{std::move(view)});
    graph::GraphStore store;
    auto receipt = graph::commit_graph_transaction(store, std::move(transaction_));
    EXPECT_TRUE(receipt.has_value()) << (receipt ? "" : rendered(receipt.error()).front());
    return store;
  }
  core::ExpectedMany<SemanticProgram> admit() {
    const graph::GraphStore store = commit();
    return admit_semantic_program(store.snapshot(), u(kView));
  }
  // The diagnostics of a refused admission, rendered; empty when admitted.
  std::vector<std::string> refusals() {
    auto program = admit();
    return program ? std::vector<std::string>{} : rendered(program.error());
  }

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

inline void expect_refusals(const std::vector<RefusalCase>& cases) {
  for (const RefusalCase& c : cases) {
    ProgramBuilder builder;
    c.build(builder);
    EXPECT_EQ(builder.refusals(), c.refusals) << c.name;
  }
}

}  // namespace zentar::sem::testing
