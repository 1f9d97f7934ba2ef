#pragma once
// Observables over one interval Domain, shared by the admission and the
// evaluation tests of Observables.

#include <optional>
#include <utility>

#include "program_fixture.hpp"
#include "schema/kernel/expression/observable.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem::testing {

using schema::ObservableReductionKind;

inline RawId obs(std::uint64_t n) {
  return id(OntologyKind::Observable, n);
}

inline RawId observable(ProgramBuilder& b, std::uint64_t n, schema::ExprDag dag,
                        core::ValueType type = real_type(),
                        std::optional<schema::ObservableReduction> reduction = std::nullopt) {
  return b.define(schema::ObservableDefinition{std::move(dag), std::move(type),
                                               std::move(reduction), schema::ObservableId{u(n)}});
}

inline schema::ObservableReduction integral(
    std::uint64_t input, std::uint64_t domain,
    ObservableReductionKind kind = ObservableReductionKind::VolumeIntegral) {
  return schema::ObservableReduction{kind, schema::DomainId{u(input)}, schema::DomainId{u(domain)},
                                     std::nullopt};
}

// Field 2 (dimensionless, continuum) on interval Domain 5, [lower, 2 m].
inline void spatial_field(ProgramBuilder& b, double lower = 0.0) {
  b.interval(5, lower, 2.0);
  const RawId continuum = b.define(graph::RepresentationDefinition{graph::RepresentationId{u(7)}});
  const RawId field = b.field(2);
  b.connect(field, dom(5), EdgeKind::DefinedOn);
  b.connect(field, continuum, EdgeKind::DefinedOn);
}

// The integral of Field 2 over Domain `domain` (which must hold 5), typed on 5.
inline RawId field_integral(ProgramBuilder& b, std::uint64_t n, std::uint64_t domain,
                            ObservableReductionKind kind = ObservableReductionKind::VolumeIntegral,
                            std::optional<std::uint64_t> applies_on = std::nullopt) {
  // A spherical shell of radius r has measure 4 pi r^2 dr.
  const int power = kind == ObservableReductionKind::SphericalVolumeIntegral ? 3 : 1;
  Expr e;
  const RawId node =
      observable(b, n, e.finish({e.field(2)}),
                 real_type(*core::dim_exponents_from_integers({0, power, 0, 0, 0, 0, 0})),
                 integral(5, domain, kind));
  b.depends(node, {fld(2)});
  b.connect(node, dom(applies_on.value_or(domain)), EdgeKind::AppliesOn);
  return node;
}

// Observable 30 integrates Field 2 over Domain 5 (its input); 31 reads
// Field 2 pointwise on Domain 5; 32 reads Parameter 3 on no Domain; 33
// integrates Field 9 of the product 8 = 5 x 6 over its factor 5, leaving a
// value on interval 6.
inline SemanticProgram selectable() {
  ProgramBuilder b;
  spatial_field(b);
  field_integral(b, 30, 5);
  b.interval(6);
  b.product(8, {5, 6});
  const RawId on_product = b.field(9);
  b.connect(on_product, dom(8), EdgeKind::DefinedOn);
  b.connect(on_product, id(OntologyKind::Representation, 7), EdgeKind::DefinedOn);
  Expr g;
  const RawId partial =
      observable(b, 33, g.finish({g.field(9)}), real_type(length()), integral(8, 5));
  b.depends(partial, {fld(9)});
  b.connect(partial, dom(5), EdgeKind::AppliesOn);
  b.connect(partial, dom(6), EdgeKind::DefinedOn);
  Expr e;
  const RawId pointwise = observable(b, 31, e.finish({e.field(2)}));
  b.depends(pointwise, {fld(2)});
  b.connect(pointwise, dom(5), EdgeKind::DefinedOn);
  b.parameter(3, real(2.0));
  Expr f;
  b.depends(observable(b, 32, f.finish({f.parameter(3)})), {par(3)});
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

}  // namespace zentar::sem::testing
