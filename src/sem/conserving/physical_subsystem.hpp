#pragma once
// A lumped physical network gathered from one of its conserving Connections:
// the closed set of Connections, Ports and Relations it spans, its unknowns
// (the across and through quantity of every Port), the Parameters its
// equations read, one residual graph per Relation and the Kirchhoff laws of
// every Connection. The record is the same whichever Connection of the network
// is selected, and every list in it is in ascending node order.

#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

namespace physical_unknown {
struct Across {
  core::Ulid port;
  friend bool operator==(const Across&, const Across&) = default;
};
struct Through {
  core::Ulid port;
  friend bool operator==(const Through&, const Through&) = default;
};
}  // namespace physical_unknown

// The key under which a value of the network is bound.
using PhysicalUnknown = std::variant<physical_unknown::Across, physical_unknown::Through>;

struct PhysicalRelationResiduals {
  schema::ExprDag residuals;  // one root per equation
  core::Ulid relation;
  friend bool operator==(const PhysicalRelationResiduals&,
                         const PhysicalRelationResiduals&) = default;
};

// Roots: the potential equalities of every member against the smallest one,
// then the flow balance.
struct PhysicalJunction {
  schema::ExprDag residuals;
  core::Ulid connection;
  friend bool operator==(const PhysicalJunction&, const PhysicalJunction&) = default;
};

struct PhysicalSubsystem {
  core::Ulid identity;  // the smallest Connection of the network
  std::vector<PhysicalUnknown> unknowns;
  std::vector<core::ValueType> unknown_types;  // parallel to `unknowns`
  std::vector<core::Ulid> parameters;
  std::vector<core::ValueType> parameter_types;  // parallel to `parameters`
  std::vector<PhysicalRelationResiduals> relations;
  std::vector<PhysicalJunction> junctions;
  bool time_dependent = false;
  friend bool operator==(const PhysicalSubsystem&, const PhysicalSubsystem&) = default;
};

// A conserving Connection whose members are all scalar physical Ports; one
// without members counts too.
bool is_scalar_physical_junction(const SemanticProgram& program, const core::RawId& node);

core::Expected<PhysicalJunction> physical_junction_residuals(const SemanticProgram& program,
                                                             const core::RawId& node);

// Stops at the first failure and returns that one diagnostic.
core::Expected<PhysicalSubsystem> extract_physical_subsystem(const SemanticProgram& program,
                                                             const core::Ulid& connection);

}  // namespace zentar::sem
