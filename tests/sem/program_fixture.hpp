#pragma once
// A small builder of Model views for the admission tests: kernel nodes,
// edges and values are committed into a store through one transaction, then
// the view is admitted. ULIDs are small numbers so paths read easily.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

inline core::DimExponents length() {
  return *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
}
inline core::DimExponents time_dim() {
  return *core::dim_exponents_from_integers({0, 0, 1, 0, 0, 0, 0});
}
inline core::DynQuantity metres(double x) {
  return core::DynQuantity{x, length()};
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

inline std::vector<std::string> rendered(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const core::Diagnostic& d : diagnostics) out.push_back(core::display_diagnostic(d));
  return out;
}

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
  RawId box(std::uint64_t n,
            std::vector<std::pair<schema::CartesianCoordinateSource,
                                  schema::CartesianCoordinateSource>> axes,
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
  void connect(const RawId& from, const RawId& to, EdgeKind kind) {
    graph::push_transaction_op(transaction_, graph::op::Connect{from, to, kind});
  }
  void set_value(const RawId& target, core::ValueLiteral value) {
    graph::push_transaction_op(transaction_, graph::op::SetValue{std::move(value), target});
  }
  // Defines a node that stays outside the view.
  void outside(graph::GraphOp op) { graph::push_transaction_op(transaction_, std::move(op)); }

  // Commits everything with the view over the defined members.
  graph::GraphStore commit() {
    graph::ModelView view{u(kView), std::string(kModelViewName),
                          graph::RawIdSet(members_.begin(), members_.end()), {}};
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
};

}  // namespace zentar::sem::testing
