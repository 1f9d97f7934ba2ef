#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "schema/kernel/expression/kernel_definition.hpp"
#include "schema/kernel/record.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;

const RecordId kRecord{core::Ulid{0, 7}};

core::DimExponents dim(std::array<std::int32_t, 7> exponents) {
  return *core::dim_exponents_from_integers(exponents);
}

core::ValueType real_type(core::DimExponents d, std::vector<std::uint32_t> extents = {}) {
  return *core::new_value_type(ScalarDomain::Real, d, std::move(extents), false);
}

ExprDag symbols_with_roots(std::size_t roots) {
  ExprDagBuilder builder;
  (void)push_expr_node(builder, ExprNode{expr::Symbol{ExprSymbol{symbol::Time{}}}});
  return *finish_expr_dag(std::move(builder), std::vector<ExprId>(roots, 0));
}

TEST(KernelRecords, Definitions) {
  auto accepted = new_record_definition(kRecord, {"a", "_b", "c9"});
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->members, (std::vector<std::string>{"a", "_b", "c9"}));
  EXPECT_EQ(accepted->id, kRecord);

  const std::vector<std::vector<std::string>> refused = {
      {"_"}, {"9a"}, {"a-b"}, {"é"}, {""}, {"a", "b", "a"}, {"ok", "_"},
  };
  for (const auto& members : refused) {
    auto result = new_record_definition(kRecord, members);
    ASSERT_FALSE(result.has_value()) << members.back();
    EXPECT_EQ(result.error().code.text(), "ZT0302");
    EXPECT_EQ(result.error().message, "record requires unique non-wildcard identifier members");
    EXPECT_EQ(result.error().details, nullptr);
  }

  std::vector<std::string> many;
  for (std::size_t i = 0; i < kMaxRecordMembers; ++i) many.push_back("m" + std::to_string(i));
  EXPECT_TRUE(new_record_definition(kRecord, many).has_value());
  many.push_back("extra");
  for (auto members : {many, std::vector<std::string>{}}) {
    auto result = new_record_definition(kRecord, std::move(members));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0302");
    EXPECT_EQ(result.error().message, "record requires between 1 and 65536 members");
  }
  // The count is checked before the names.
  EXPECT_EQ(new_record_definition(kRecord, std::vector<std::string>(kMaxRecordMembers + 1, "_"))
                .error()
                .message,
            "record requires between 1 and 65536 members");
}

TEST(KernelRecords, Instances) {
  const RecordInstanceId instance{core::Ulid{0, 9}};
  auto accepted = new_record_instance(instance, kRecord, symbols_with_roots(2));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->members.roots().size(), 2u);
  EXPECT_TRUE(new_record_instance(instance, kRecord, symbols_with_roots(kMaxRecordMembers)));
  auto refused = new_record_instance(instance, kRecord, symbols_with_roots(kMaxRecordMembers + 1));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0302");
  EXPECT_EQ(refused.error().message, "record instance requires between 1 and 65536 member roots");
  EXPECT_EQ(refused.error().details, nullptr);
}

TEST(KernelRecords, ConnectorTypes) {
  const auto pascal = dim({1, -1, -2, 0, 0, 0, 0});
  const auto flow = dim({0, 3, -1, 0, 0, 0, 0});
  auto accepted = new_connector_types(real_type(pascal), real_type(flow));
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->trace_type, real_type(pascal));
  EXPECT_EQ(accepted->flux_type, real_type(flow));

  const core::ValueType complex = *core::new_value_type(ScalarDomain::Complex, pascal, {}, false);
  const core::ValueType spatial = *core::new_value_type(ScalarDomain::Real, flow, {3}, true);
  struct Case {
    core::ValueType trace, flux;
    ConnectorTypesError error;
  };
  const Case cases[] = {
      {real_type(pascal), real_type(flow, {3}), ConnectorTypesError::Mismatch},
      {real_type(pascal, {3}), spatial, ConnectorTypesError::Mismatch},  // frame differs
      {complex, real_type(flow), ConnectorTypesError::NotReal},
      {real_type(pascal), core::plain_integer_type(), ConnectorTypesError::NotReal},
  };
  for (const Case& c : cases) {
    auto result = new_connector_types(c.trace, c.flux);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(KernelRecords, CartesianBoundaries) {
  const auto length = dim({0, 1, 0, 0, 0, 0, 0});
  const std::vector<CoordinateInterval> box = {{0.0, 2.0, length}, {-1.0, 1.5, length}};
  auto upper = new_cartesian_boundary(box, 1, BoundarySide::Upper);
  ASSERT_TRUE(upper.has_value());
  EXPECT_EQ(upper->coordinate, 1.5);
  EXPECT_EQ(upper->axis_count, 2u);
  EXPECT_EQ(upper->axis, 1u);
  EXPECT_EQ(upper->side, BoundarySide::Upper);
  EXPECT_EQ(upper->intervals, (std::vector<CartesianBoundary::Bounds>{{0.0, 2.0}, {-1.0, 1.5}}));
  EXPECT_EQ(new_cartesian_boundary(box, 0, BoundarySide::Lower)->coordinate, 0.0);

  EXPECT_FALSE(new_cartesian_boundary(box, 2, BoundarySide::Lower).has_value());
  EXPECT_FALSE(new_cartesian_boundary({}, 0, BoundarySide::Lower).has_value());
  const std::vector<CoordinateInterval> timed = {{0.0, 1.0, length},
                                                 {0.0, 1.0, dim({0, 0, 1, 0, 0, 0, 0})}};
  EXPECT_FALSE(new_cartesian_boundary(timed, 0, BoundarySide::Lower).has_value());
  const std::vector<CoordinateInterval> area = {{0.0, 1.0, dim({0, 2, 0, 0, 0, 0, 0})}};
  EXPECT_FALSE(new_cartesian_boundary(area, 0, BoundarySide::Lower).has_value());
}

TEST(KernelRecords, CheckedValueTypes) {
  const core::EnumId colour{core::Ulid{0, 3}};
  const core::ValueType tag{ScalarDomain::Enum,          {}, {},
                            core::ValueFrame::Invariant, 0,  core::meaning::Enum{colour, 3}};
  EXPECT_TRUE(is_checked_value_type(tag));
  core::ValueType tags = tag;
  tags.shape.extents = {4};
  tags.array_rank = 1;
  EXPECT_FALSE(is_checked_value_type(tags));
  core::ValueType empty = tag;
  empty.meaning = core::meaning::Enum{colour, 0};
  EXPECT_FALSE(is_checked_value_type(empty));
  core::ValueType ordinary = tag;
  ordinary.meaning = core::meaning::Ordinary{};
  EXPECT_FALSE(is_checked_value_type(ordinary));
  EXPECT_TRUE(is_checked_value_type(*core::array_value_type(real_type({}), 4)));
}

}  // namespace
}  // namespace zentar::schema
