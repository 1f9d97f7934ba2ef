#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/store.hpp"
#include "program_fixture.hpp"
#include "sem/program/admission.hpp"

namespace zentar::sem::testing {
namespace {

TEST(SemanticAdmission, MissingViewIsTheOnlyDiagnostic) {
  ProgramBuilder builder;
  builder.abstract(1);
  const graph::GraphStore store = builder.commit();
  const Ulid absent = u(77);
  auto program = admit_semantic_program(store.snapshot(), absent);
  ASSERT_FALSE(program.has_value());
  const std::string text = core::ulid_text(absent);
  EXPECT_EQ(rendered(program.error()),
            std::vector<std::string>{"error[ZT0203]: ModelView zentar.model/v1:" + text +
                                     " does not exist at the selected revision (at "
                                     "ontology-view.zentar.model/v1." +
                                     text + ")"});
}

TEST(SemanticAdmission, EmptyViewGivesAnEmptyProgramAtTheRevision) {
  ProgramBuilder builder;
  auto program = builder.admit();
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(program->model_view, u(ProgramBuilder::kView));
  EXPECT_EQ(program->revision, 1u);
  EXPECT_TRUE(program->definitions.empty());
  EXPECT_TRUE(program->parameter_values.empty());
  EXPECT_TRUE(program->edges.empty());
  EXPECT_TRUE(program->domain_supports.empty());
  EXPECT_TRUE(program->cartesian_bounds.empty());
}

TEST(SemanticAdmission, CopiesMembersValuesAndInternalEdges) {
  ProgramBuilder builder;
  const RawId p = builder.parameter(5, real(1.0, length()));
  builder.set_value(p, real(2.5, length()));
  const RawId b = builder.box(2, {{fixed(0.0), from(5)}});
  const RawId i = builder.interval(3);
  // A Parameter outside the view, reached by an edge kind that may leave it.
  builder.outside(graph::op::DefineKernelNode(
      graph::ParameterDefinition{graph::ParameterId{u(90)}, real(0.0)}));
  auto program = builder.admit();
  ASSERT_TRUE(program.has_value()) << rendered(program.error()).front();
  EXPECT_EQ(program->definitions.size(), 3u);
  ASSERT_TRUE(program->parameter_values.contains(p));
  EXPECT_EQ(program->parameter_values.at(p), real(2.5, length()));
  ASSERT_EQ(program->edges.size(), 1u);
  EXPECT_EQ(program->edges[0], (graph::GraphEdge{b, p, EdgeKind::DependsOn}));
  EXPECT_TRUE(program->domain_supports.contains(b));
  EXPECT_TRUE(program->domain_supports.contains(i));
}

TEST(SemanticAdmission, MembersWithoutDefinitionsAndEdgesLeavingTheView) {
  ProgramBuilder builder;
  const RawId d = builder.abstract(1);
  builder.outside(graph::op::DefineKernelNode(
      graph::ParameterDefinition{graph::ParameterId{u(90)}, real(0.0)}));
  builder.connect(d, par(90), EdgeKind::DependsOn);
  // Edges of Realizes and later kinds may leave the view.
  const RawId discretization = builder.bare(OntologyKind::Discretization, 92);
  builder.connect(discretization, par(90), EdgeKind::Realizes);
  EXPECT_EQ(builder.refusals(),
            (std::vector<std::string>{
                on(discretization, "ModelView member has no complete Semantic Kernel definition"),
                on(d, "DependsOn edge from " + shown(d) + " leaves the selected ModelView at " +
                          shown(par(90))),
            }));
}

// States the store itself never commits: a member that is gone, and a value
// on a node that is not a Parameter. Admission still refuses them.
TEST(SemanticAdmission, AbsentMembersAndValuesOutsideParameters) {
  graph::GraphTables tables;
  const RawId field = id(OntologyKind::Field, 3);
  const RawId gone = id(OntologyKind::Field, 4);
  const RawId parameter = par(5);
  tables.insert_node(
      graph::NodeRecord{field,
                        std::make_shared<const graph::KernelDefinition>(graph::FieldDefinition{
                            {u(3)}, core::plain_real_type({}), false, std::nullopt}),
                        real(1.0), std::nullopt});
  tables.insert_node(
      graph::NodeRecord{parameter,
                        std::make_shared<const graph::KernelDefinition>(
                            graph::ParameterDefinition{graph::ParameterId{u(5)}, real(1.0)}),
                        real(1.0), std::nullopt});
  tables.insert_view(graph::ModelView{u(ProgramBuilder::kView),
                                      std::string(kModelViewName),
                                      graph::RawIdSet{field, gone, parameter},
                                      {}});
  const graph::GraphFederation store({}, 4, std::move(tables));
  auto program = admit_semantic_program(store, u(ProgramBuilder::kView));
  ASSERT_FALSE(program.has_value());
  EXPECT_EQ(
      rendered(program.error()),
      (std::vector<std::string>{
          on(field,
             "only Parameter nodes own revision-local values; use initial Relations "
             "for Fields"),
          on(gone, "ModelView member " + shown(gone) + " is absent from the snapshot", "ZT0101"),
      }));
}

}  // namespace
}  // namespace zentar::sem::testing
