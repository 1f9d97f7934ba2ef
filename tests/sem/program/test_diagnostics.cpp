#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {
namespace {

using core::OntologyKind;

const core::Ulid kNode{0x0123456789abcdefULL, 0xfedcba9876543210ULL};

TEST(SemanticDiagnostics, PathFormsNameTheNodeAndExpression) {
  const std::string text = core::ulid_text(kNode);
  EXPECT_EQ(semantic_node_graph_path(kNode, OntologyKind::Activation).segments,
            (std::vector<std::string>{"semantic", "Activation", "Activation:" + text}));
  EXPECT_EQ(
      core::display_graph_path(semantic_expression_graph_path(kNode, OntologyKind::Relation, 0)),
      "semantic.Relation.Relation:" + text + ".expression.0");
  EXPECT_EQ(
      semantic_expression_graph_path(kNode, OntologyKind::Relation, UINT32_MAX).segments.back(),
      "4294967295");
  EXPECT_EQ(core::display_graph_path(model_view_graph_path(kNode)),
            "ontology-view.zentar.model/v1." + text);
  const graph::ModelViewKey key = model_view_key(kNode);
  EXPECT_EQ(key.name.size(), 15u);
  EXPECT_EQ(key.name, "zentar.model/v1");
  EXPECT_EQ(key.ulid, kNode);
}

TEST(SemanticDiagnostics, BuildersPairTheirCodeWithTheNodePath) {
  const std::string at = " (at semantic.Observable.Observable:" + core::ulid_text(kNode) + ")";
  const struct {
    core::Diagnostic diagnostic;
    std::string rendered;
  } cases[] = {
      {semantic_node_error(kNode, OntologyKind::Observable,
                           "Observable is outside the selected Model"),
       "error[ZT0302]: Observable is outside the selected Model" + at},
      {node_type_error(kNode, OntologyKind::Observable, "types differ"),
       "error[ZT0304]: types differ" + at},
      {node_activation_error(kNode, OntologyKind::Observable, "clock"),
       "error[ZT0305]: clock" + at},
      {semantic_evaluation_error(kNode, OntologyKind::Observable, "no root"),
       "error[ZT0302]: no root" + at},
  };
  for (const auto& c : cases) EXPECT_EQ(core::display_diagnostic(c.diagnostic), c.rendered);
  // A composed message equals the same fixed one.
  const std::string composed =
      std::string("periodic Activation requires exactly one ClockDomain, found ") + "2";
  EXPECT_EQ(node_activation_error(kNode, OntologyKind::Activation, composed),
            node_activation_error(kNode, OntologyKind::Activation,
                                  "periodic Activation requires exactly one ClockDomain, found 2"));
}

TEST(SemanticDiagnostics, ExpressionPathReplacesTheNodePath) {
  const core::Diagnostic d = core::diagnostic_with_graph_path(
      semantic_node_error(kNode, OntologyKind::Relation, "bad"),
      semantic_expression_graph_path(kNode, OntologyKind::Relation, 7));
  ASSERT_NE(d.graph_path(), nullptr);
  EXPECT_EQ(*d.graph_path(), semantic_expression_graph_path(kNode, OntologyKind::Relation, 7));
}

TEST(SemanticDiagnostics, SetsPrintInDebugForm) {
  EXPECT_EQ(debug_raw_id_set({}), "{}");
  const graph::RawIdSet set{
      {OntologyKind::Parameter, core::Ulid{0, 12}},
      {OntologyKind::Domain, core::Ulid::from_u128(~static_cast<unsigned __int128>(0))}};
  EXPECT_EQ(debug_raw_id_set(set),
            "{RawId { kind: Domain, ulid: Ulid(340282366920938463463374607431768211455) }, "
            "RawId { kind: Parameter, ulid: Ulid(12) }}");
}

}  // namespace
}  // namespace zentar::sem
