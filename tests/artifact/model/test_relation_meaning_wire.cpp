#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "artifact/model/relation_meaning.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "expression_test_support.hpp"
#include "json/record_reader.hpp"

namespace zentar::artifact {
namespace {

namespace ex = schema::expr;
using schema::ConditionKind;

using wire_test::kField;
const schema::RelationId kRelation{*core::parse_canonical_ulid("01BX5ZZKBKACTAV9WEVGEMMVRZ")};

// Field x (0), div(x) (1) and the constant 1 (2), with the given roots.
schema::ExprDag law_graph(std::vector<schema::ExprId> roots) {
  schema::ExprDagBuilder b;
  schema::push_expr_node(b, {ex::Symbol{{schema::symbol::Field{kField}}}}).value();
  schema::push_expr_node(b, {ex::Divergence{0}}).value();
  schema::push_expr_node(b, wire_test::constant(1.0)).value();
  return schema::finish_expr_dag(std::move(b), roots).value();
}

std::string outcome(const WireRelationMeaning& meaning, bool initial,
                    std::vector<schema::ExprId> roots) {
  const auto result = relation_meaning_from_wire(kRelation, meaning, initial, law_graph(roots));
  if (result) {
    EXPECT_EQ(result->initial, initial);
    return "accepted";
  }
  EXPECT_EQ(result.error().code.text(), "ZT0901");
  EXPECT_EQ(result.error().details, nullptr);
  return result.error().message;
}

TEST(RelationMeaningWire, QuantityForms) {
  const WireQuantity metres{1.5, *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0})};
  std::string out;
  write_wire(out, metres);
  EXPECT_EQ(out, R"({"value":1.5,"dimension":[[0,1],[1,1],[0,1],[0,1],[0,1],[0,1],[0,1]]})");
  const auto read = read_json_document(out, read_wire_quantity);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, metres);
  EXPECT_EQ(quantity_from_wire(metres).value(), (core::DynQuantity{1.5, metres.dimension}));

  const auto null_value = read_json_document(
      R"({"value":null,"dimension":[[0,1],[0,1],[0,1],[0,1],[0,1],[0,1],[0,1]]})",
      read_wire_quantity);
  ASSERT_FALSE(null_value.has_value());
  EXPECT_NE(null_value.error().message.find("expected f64"), std::string::npos);

  const WireQuantity infinite{std::numeric_limits<double>::infinity(), {}};
  out.clear();
  write_wire(out, infinite);
  EXPECT_EQ(out.rfind(R"({"value":null,)", 0), 0u);
  EXPECT_EQ(quantity_from_wire(infinite).error().message, "wire quantity value must be finite");
}

TEST(RelationMeaningWire, MeaningForms) {
  const WireRelationMeaning law = wire_relation_meaning::Conservation{std::nullopt, 4, 5};
  std::string out;
  write_wire_relation_meaning(out, law);
  EXPECT_EQ(out, R"({"kind":"conservation","storage":null,"flux":4,"source":5})");
  const auto read = read_json_document(R"({"source":5,"flux":4,"kind":"conservation"})",
                                       read_wire_relation_meaning);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, law);

  out.clear();
  write_wire_relation_meaning(out, wire_relation_meaning::Conditions{
                                       {ConditionKind::Equality, ConditionKind::Complementarity}});
  EXPECT_EQ(out, R"({"kind":"conditions","conditions":["equality","complementarity"]})");
  out.clear();
  write_wire_relation_meaning(out, wire_relation_meaning::Conservation{WireStorage{1, 2}, 3, 4});
  EXPECT_EQ(
      out, R"({"kind":"conservation","storage":{"value":1,"accumulation":2},"flux":3,"source":4})");

  const auto stray = read_json_document(R"({"kind":"conditions","conditions":[],"flux":1})",
                                        read_wire_relation_meaning);
  ASSERT_FALSE(stray.has_value());
  EXPECT_NE(stray.error().message.find("unknown field `flux`, expected `conditions`"),
            std::string::npos)
      << stray.error().message;
}

TEST(RelationMeaningWire, KernelRelationFromWire) {
  using wire_relation_meaning::Conditions;
  using wire_relation_meaning::Conservation;
  const std::string index = "Law term index is outside its owning Relation DAG";
  const std::string initial_only = "initial Relation requires only paired equality conditions";
  const auto eq = ConditionKind::Equality;
  EXPECT_EQ(outcome(Conservation{std::nullopt, 0, 2}, false, {1, 2}), "accepted");
  EXPECT_EQ(outcome(Conservation{std::nullopt, 3, 2}, false, {1, 2}), index);
  EXPECT_EQ(outcome(Conservation{WireStorage{0, 3}, 0, 2}, false, {1, 2}), index);
  EXPECT_EQ(outcome(Conservation{std::nullopt, 99, 2}, true, {1, 2}),
            "conservation Law cannot be an initialization-only Relation");
  // In range but not the Law's root form: the kernel's refusal, re-coded.
  EXPECT_NE(outcome(Conservation{std::nullopt, 2, 0}, false, {1, 2}), "accepted");

  EXPECT_EQ(outcome(Conditions{{eq, eq}}, true, {0, 2, 1, 2}), "accepted");
  EXPECT_EQ(outcome(Conditions{{eq, ConditionKind::Inequality}}, true, {0, 2, 1, 2}), initial_only);
  EXPECT_EQ(outcome(Conditions{{eq}}, true, {0, 2, 1, 2}), initial_only);
  EXPECT_EQ(outcome(Conditions{{ConditionKind::Inequality}}, false, {0, 2}), "accepted");
  EXPECT_EQ(outcome(Conditions{{eq}}, false, {0, 2, 1}),
            "Relation conditions require one descriptor per consecutive left/right root pair");

  const auto built =
      relation_meaning_from_wire(kRelation, Conditions{{eq, eq}}, true, law_graph({0, 2, 1, 2}));
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(relation_meaning_to_wire(built->meaning), WireRelationMeaning(Conditions{{eq, eq}}));
}

}  // namespace
}  // namespace zentar::artifact
