// The recheck of a recorded Relation typing against a fresh one.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/interpreter/relation_typing.hpp"

namespace zentar::sem {
namespace {

using namespace testing;
using schema::ConditionKind;

RelationSupport volume(std::uint64_t domain) {
  return RelationSupport{schema::support::Volume<RawId>{dom(domain), 1}};
}
RelationExpressionType scalar(std::optional<RelationSupport> support = std::nullopt,
                              const core::DimExponents& dim = {}) {
  return RelationExpressionType{real_type(dim), std::move(support)};
}
RelationExpressionType complex_scalar() {
  return RelationExpressionType{*core::new_value_type(core::ScalarDomain::Complex, {}, {}, false),
                                std::nullopt};
}

std::string outcome(const std::expected<void, RelationTypingError>& result) {
  return result ? std::string("ok") : schema::fmt_kernel_typing_error(result.error());
}

// Roots (Field 1, Field 2) per condition, over nodes 0 and 1; `extra` adds
// a third root.
schema::ExprDag pairs(std::size_t conditions, bool extra = false) {
  Expr e;
  const schema::ExprId a = e.field(1);
  const schema::ExprId b = e.field(2);
  std::vector<schema::ExprId> roots;
  for (std::size_t i = 0; i < conditions; ++i) roots.insert(roots.end(), {a, b});
  if (extra) roots.push_back(a);
  return e.finish(roots);
}

TEST(RelationTypingRecheck, ConditionsAndTheirResiduals) {
  const std::string mismatch = "operation requires compatible admitted scalar domains";
  const std::string real_root = "this expression root must be a real invariant scalar";
  const auto support_mismatch = [](const std::optional<RelationSupport>& residual,
                                   const std::optional<RelationSupport>& relation) {
    return schema::fmt_kernel_typing_error(
        RelationTypingError::residual_support_mismatch(residual, relation));
  };
  struct Case {
    const char* name;
    std::optional<std::vector<ConditionKind>> kinds;
    std::vector<RelationExpressionType> types;  // per node: Field 1, Field 2
    std::optional<RelationSupport> context;
    bool skip = false;
    std::string expected;  // the message, or its start
  };
  const std::vector<Case> cases = {
      {"plain equation", std::nullopt, {scalar(), scalar()}, std::nullopt, false, "ok"},
      {"equality of different dimensions",
       std::vector{ConditionKind::Equality},
       {scalar(), scalar(std::nullopt, length())},
       std::nullopt,
       false,
       "addition/subtraction combines incompatible types "},
      {"inequality of real scalars",
       std::vector{ConditionKind::Inequality},
       {scalar(), scalar()},
       std::nullopt,
       false,
       "ok"},
      {"inequality with a complex side",
       std::vector{ConditionKind::Inequality},
       {scalar(), complex_scalar()},
       std::nullopt,
       false,
       real_root},
      {"equality with a complex side",
       std::vector{ConditionKind::Equality},
       {complex_scalar(), complex_scalar()},
       std::nullopt,
       false,
       "ok"},
      {"complementarity on different supports",
       std::vector{ConditionKind::Complementarity},
       {scalar(volume(1)), scalar()},
       std::nullopt,
       false,
       support_mismatch(volume(1), std::nullopt)},
      {"complementarity on the scope",
       std::vector{ConditionKind::Complementarity},
       {scalar(volume(1)), scalar(volume(1))},
       volume(1),
       false,
       "ok"},
      {"residual off the scope",
       std::vector{ConditionKind::Equality},
       {scalar(volume(1)), scalar(volume(1))},
       std::nullopt,
       false,
       support_mismatch(volume(1), std::nullopt)},
      {"residual check skipped",
       std::vector{ConditionKind::Equality},
       {scalar(volume(1)), scalar(volume(1))},
       std::nullopt,
       true,
       "ok"},
      {"fewer types than nodes",
       std::vector{ConditionKind::Equality},
       {scalar()},
       std::nullopt,
       false,
       mismatch},
  };
  const schema::ExprDag graph = pairs(1);
  for (const Case& c : cases) {
    const RecordedRelationTyping recorded{&graph, c.kinds, c.skip};
    const FreshRelationTyping fresh{&graph, c.types};
    const std::string got = outcome(relation_side_pair_typing(recorded, fresh, c.context));
    EXPECT_TRUE(got.starts_with(c.expected)) << c.name << ": " << got;
  }
}

TEST(RelationTypingRecheck, TheFreshGraphMustBeTheRecordedOne) {
  const std::vector<RelationExpressionType> types = {scalar(), complex_scalar()};
  const schema::ExprDag recorded_graph = pairs(1);
  const schema::ExprDag longer = pairs(1, true);
  const RecordedRelationTyping recorded{&recorded_graph, std::vector{ConditionKind::Inequality}};
  // One root more fails before any condition is typed (the inequality
  // would otherwise refuse the complex side).
  EXPECT_EQ(outcome(relation_side_pair_typing(recorded, {&longer, types}, std::nullopt)),
            "operation requires compatible admitted scalar domains");
  EXPECT_EQ(outcome(relation_side_pair_typing(recorded, {&recorded_graph, types}, std::nullopt)),
            "this expression root must be a real invariant scalar");
}

TEST(RelationTypingRecheck, OnlyConditionsWithARootPairAreTyped) {
  // Three roots and two kinds: only the first pair is a condition, so the
  // second kind (whose right root would be out of range) is not examined.
  const schema::ExprDag graph = pairs(1, true);
  const std::vector<RelationExpressionType> types = {scalar(), scalar()};
  const RecordedRelationTyping recorded{
      &graph, std::vector{ConditionKind::Equality, ConditionKind::Complementarity}};
  EXPECT_EQ(outcome(relation_side_pair_typing(recorded, {&graph, types}, std::nullopt)), "ok");
}

}  // namespace
}  // namespace zentar::sem
