#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "schema/kernel/pure_operator/tensor.hpp"

namespace zentar::schema {
namespace {

using Kind = PureCalculusErrorKind;
using namespace calculus;
using Nodes = std::vector<CalculusNode>;

// The notation of the node lists: A[F1] is a(F(1)), B[R0, R1] is b(R(0), R(1)),
// d(R0, F2) is delta(R(0), F(2)).
CalculusAxis F(std::uint32_t i) {
  return FixedAxis{i};
}
CalculusAxis R(std::uint16_t k) {
  return ResultAxis{k};
}
template <class... Axes>
CalculusNode a(Axes... axes) {
  return FormalComponent{0, {axes...}};
}
template <class... Axes>
CalculusNode b(Axes... axes) {
  return FormalComponent{1, {axes...}};
}
CalculusNode delta(CalculusAxis x, CalculusAxis y) {
  return KroneckerDelta{x, y};
}

PureValueClass tensor(std::uint16_t rank, std::optional<std::uint32_t> extent) {
  return PureValueClass{rank, extent, std::nullopt, std::nullopt};
}
const PureValueClass kScalar{};

struct Expected {
  std::vector<PureValueClass> formals;
  PureValueClass result;
  Nodes nodes;
};

void expect_definition(const PureResult<PureOperatorDefinition>& definition,
                       const Expected& expected, const std::string& name) {
  ASSERT_TRUE(definition.has_value())
      << name << ": " << fmt_pure_calculus_error(definition.error());
  EXPECT_EQ(definition->formals(), expected.formals) << name;
  EXPECT_EQ(definition->result(), expected.result) << name;
  EXPECT_EQ(definition->nodes(), expected.nodes) << name;
  EXPECT_EQ(definition->root(), expected.nodes.size() - 1) << name;
}

// The node lists are the identity of the built-in operators: every push, its
// order and its operand order are compared.
TEST(PureTensor, FixedNodeLists) {
  const PureValueClass vec3 = tensor(1, 3);
  const PureValueClass vec2 = tensor(1, 2);
  const Nodes rotation{a(F(1)),           a(F(0)),   Neg{1},    delta(R(0), F(0)),
                       delta(R(0), F(1)), Mul{3, 0}, Mul{4, 2}, Add{5, 6}};
  const std::vector<uint32_t> component_indices{2, 0};
  const std::vector<std::uint16_t> transpose{1, 0};
  const std::vector<std::uint16_t> cycle{2, 0, 1};
  const std::vector<ContractedAxes> dot{{0, 0}};
  const std::vector<ContractedAxes> matrix_vector{{1, 0}};

  const std::vector<std::pair<std::string, std::pair<PureResult<PureOperatorDefinition>, Expected>>>
      cases = {
          {"cross product",
           {cross_product_operator(),
            {{vec3, vec3},
             vec3,
             {a(F(1)),     b(F(2)),     a(F(2)),     b(F(1)),           Mul{0, 1},
              Mul{2, 3},   Neg{5},      Add{4, 6},   delta(R(0), F(0)), Mul{8, 7},
              a(F(2)),     b(F(0)),     a(F(0)),     b(F(2)),           Mul{10, 11},
              Mul{12, 13}, Neg{15},     Add{14, 16}, delta(R(0), F(1)), Mul{18, 17},
              Add{9, 19},  a(F(0)),     b(F(1)),     a(F(1)),           b(F(0)),
              Mul{21, 22}, Mul{23, 24}, Neg{26},     Add{25, 27},       delta(R(0), F(2)),
              Mul{29, 28}, Add{20, 30}}}}},
          {"rotated gradient", {gradient_curl_operator(2, 0), {{vec2}, vec2, rotation}}},
          {"2-d Levi-Civita", {levi_civita_operator(2), {{vec2}, vec2, rotation}}},
          {"scalar curl",
           {gradient_curl_operator(2, 1),
            {{tensor(2, 2)}, kScalar, {a(F(1), F(0)), a(F(0), F(1)), Neg{1}, Add{0, 2}}}}},
          {"vector curl",
           {gradient_curl_operator(3, 1),
            {{tensor(2, 3)}, vec3, {a(F(2), F(1)), a(F(1), F(2)),     Neg{1},
                                    Add{0, 2},     delta(R(0), F(0)), Mul{4, 3},
                                    a(F(0), F(2)), a(F(2), F(0)),     Neg{7},
                                    Add{6, 8},     delta(R(0), F(1)), Mul{10, 9},
                                    Add{5, 11},    a(F(1), F(0)),     a(F(0), F(1)),
                                    Neg{14},       Add{13, 15},       delta(R(0), F(2)),
                                    Mul{17, 16},   Add{12, 18}}}}},
          {"3-d Levi-Civita",
           {levi_civita_operator(3),
            {{vec3},
             tensor(2, 3),
             {a(F(2)),           delta(R(0), F(0)), delta(R(1), F(1)), delta(R(0), F(1)),
              delta(R(1), F(0)), Mul{1, 2},         Mul{3, 4},         Neg{6},
              Add{5, 7},         Mul{8, 0},         a(F(0)),           delta(R(0), F(1)),
              delta(R(1), F(2)), delta(R(0), F(2)), delta(R(1), F(1)), Mul{11, 12},
              Mul{13, 14},       Neg{16},           Add{15, 17},       Mul{18, 10},
              Add{9, 19},        a(F(1)),           delta(R(0), F(2)), delta(R(1), F(0)),
              delta(R(0), F(0)), delta(R(1), F(2)), Mul{22, 23},       Mul{24, 25},
              Neg{27},           Add{26, 28},       Mul{29, 21},       Add{20, 30}}}}},
          {"trace of 1 x 1",
           {matrix_trace_operator(1), {{tensor(2, 1)}, kScalar, {a(F(0), F(0))}}}},
          {"trace of 3 x 3",
           {matrix_trace_operator(3),
            {{tensor(2, 3)},
             kScalar,
             {a(F(0), F(0)), a(F(1), F(1)), Add{0, 1}, a(F(2), F(2)), Add{2, 3}}}}},
          {"componentwise product of matrices",
           {componentwise_product_operator(3, 2),
            {{tensor(2, 3), tensor(2, 3)},
             tensor(2, 3),
             {a(R(0), R(1)), b(R(0), R(1)), Mul{0, 1}}}}},
          {"componentwise product of scalars",
           {componentwise_product_operator(7, 0),
            {{kScalar, kScalar}, kScalar, {a(), b(), Mul{0, 1}}}}},
          {"component",
           {component_operator(3, component_indices), {{tensor(2, 3)}, kScalar, {a(F(2), F(0))}}}},
          {"transpose",
           {permutation_operator(4, transpose), {{tensor(2, 4)}, tensor(2, 4), {a(R(1), R(0))}}}},
          {"axis cycle",
           {permutation_operator(2, cycle), {{tensor(3, 2)}, tensor(3, 2), {a(R(1), R(2), R(0))}}}},
          {"empty permutation", {permutation_operator(5, {}), {{kScalar}, kScalar, {a()}}}},
          {"dot product",
           {contraction_operator(3, 1, 1, dot),
            {{vec3, vec3},
             kScalar,
             {a(F(0)), b(F(0)), Mul{0, 1}, a(F(1)), b(F(1)), Mul{3, 4}, Add{2, 5}, a(F(2)), b(F(2)),
              Mul{7, 8}, Add{6, 9}}}}},
          {"outer product",
           {contraction_operator(3, 1, 1, {}),
            {{vec3, vec3}, tensor(2, 3), {a(R(0)), b(R(1)), Mul{0, 1}}}}},
          {"matrix times vector",
           {contraction_operator(2, 2, 1, matrix_vector),
            {{tensor(2, 2), vec2},
             vec2,
             {a(R(0), F(0)), b(F(0)), Mul{0, 1}, a(R(0), F(1)), b(F(1)), Mul{3, 4}, Add{2, 5}}}}},
          {"scalar times vector",
           {contraction_operator(2, 0, 1, {}), {{kScalar, vec2}, vec2, {a(), b(R(0)), Mul{0, 1}}}}},
          {"symmetric part",
           {symmetric_part_operator(),
            {{tensor(2, std::nullopt)},
             tensor(2, std::nullopt),
             {a(R(0), R(1)), a(R(1), R(0)), Add{0, 1}, Rational{{1, 2}, {}}, Mul{3, 2}}}}},
      };
  for (const auto& [name, c] : cases) expect_definition(c.first, c.second, name);
}

TEST(PureTensor, ContractionTermsCountDigitsFromTheFirstPair) {
  // Two pairs over extent 2: term t takes pair 0 from the high digit of t.
  const std::vector<ContractedAxes> pairs{{0, 1}, {1, 0}};
  const auto full = contraction_operator(2, 2, 2, pairs);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->result(), kScalar);
  const Nodes expected{a(F(0), F(0)), b(F(0), F(0)), Mul{0, 1},     a(F(0), F(1)), b(F(1), F(0)),
                       Mul{3, 4},     Add{2, 5},     a(F(1), F(0)), b(F(0), F(1)), Mul{7, 8},
                       Add{6, 9},     a(F(1), F(1)), b(F(1), F(1)), Mul{11, 12},   Add{10, 13}};
  EXPECT_EQ(full->nodes(), expected);
}

// The product of two generic formals has the product of their dimensions.
TEST(PureTensor, ResultDimensionIsDerived) {
  for (const auto& definition : {cross_product_operator(), componentwise_product_operator(2, 1),
                                 contraction_operator(3, 1, 1, {})}) {
    ASSERT_TRUE(definition.has_value());
    EXPECT_EQ(definition->dimension().exponents, (std::vector<ExactRational>{{1, 1}, {1, 1}}));
  }
  const auto symmetric = symmetric_part_operator();
  ASSERT_TRUE(symmetric.has_value());
  EXPECT_EQ(symmetric->dimension().exponents, (std::vector<ExactRational>{{1, 1}}));
}

TEST(PureTensor, ParameterRefusals) {
  const std::vector<std::uint32_t> five_indices{0, 1, 2, 0, 1};
  const std::vector<std::uint32_t> index_at_extent{1, 3};
  const std::vector<std::uint32_t> too_many_indices(65536, 0);
  const std::vector<std::uint16_t> repeated{0, 0};
  const std::vector<std::uint16_t> beyond{0, 2};
  const std::vector<std::uint16_t> five_axes{0, 1, 2, 3, 4};
  const std::vector<ContractedAxes> dot{{0, 0}};
  const std::vector<ContractedAxes> twice{{0, 0}, {0, 1}};
  const std::vector<ContractedAxes> left_beyond{{1, 0}};
  const std::vector<ContractedAxes> right_beyond{{0, 1}};
  const std::vector<ContractedAxes> two_pairs{{0, 0}, {1, 1}};
  const std::vector<std::pair<const char*, std::pair<PureResult<PureOperatorDefinition>, Kind>>>
      cases = {
          {"curl (3, 0)", {gradient_curl_operator(3, 0), Kind::FormalTypeMismatch}},
          {"curl (2, 2)", {gradient_curl_operator(2, 2), Kind::FormalTypeMismatch}},
          {"Levi-Civita 4", {levi_civita_operator(4), Kind::FormalTypeMismatch}},
          {"trace 0", {matrix_trace_operator(0), Kind::InvalidResultRule}},
          {"trace 2049", {matrix_trace_operator(2049), Kind::NodeLimit}},
          {"componentwise rank 5", {componentwise_product_operator(3, 5), Kind::InvalidResultRule}},
          {"componentwise extent 0",
           {componentwise_product_operator(0, 1), Kind::InvalidResultRule}},
          {"component without index", {component_operator(3, {}), Kind::FormalComponentRank}},
          {"component index at the extent",
           {component_operator(3, index_at_extent), Kind::FormalComponentRank}},
          {"component with five indices",
           {component_operator(3, five_indices), Kind::InvalidResultRule}},
          // The list length is refused before the indices are looked at.
          {"component with 65536 indices",
           {component_operator(0, too_many_indices), Kind::InvalidResultRule}},
          // An index at extent 0 is out of range before the extent is refused.
          {"component of extent 0",
           {component_operator(0, index_at_extent), Kind::FormalComponentRank}},
          {"permutation repeated", {permutation_operator(3, repeated), Kind::ResultAxisOutOfRange}},
          {"permutation beyond its length",
           {permutation_operator(3, beyond), Kind::ResultAxisOutOfRange}},
          {"permutation of five axes",
           {permutation_operator(3, five_axes), Kind::InvalidResultRule}},
          {"permutation of extent 0", {permutation_operator(0, repeated), Kind::InvalidResultRule}},
          {"contraction left rank 5", {contraction_operator(3, 5, 1, {}), Kind::InvalidResultRule}},
          {"contraction right rank 5",
           {contraction_operator(3, 1, 5, {}), Kind::InvalidResultRule}},
          {"contraction extent 0", {contraction_operator(0, 1, 1, dot), Kind::InvalidResultRule}},
          {"contraction axis twice",
           {contraction_operator(3, 2, 2, twice), Kind::ResultAxisOutOfRange}},
          {"contraction left axis",
           {contraction_operator(3, 1, 2, left_beyond), Kind::ResultAxisOutOfRange}},
          {"contraction right axis",
           {contraction_operator(3, 2, 1, right_beyond), Kind::ResultAxisOutOfRange}},
          {"contraction result rank 6",
           {contraction_operator(3, 3, 3, {}), Kind::InvalidResultRule}},
          {"contraction of 1089 terms",
           {contraction_operator(33, 2, 2, two_pairs), Kind::NodeLimit}},
          {"contraction beyond 32 bits",
           {contraction_operator(UINT32_MAX, 2, 2, two_pairs), Kind::NodeLimit}},
      };
  for (const auto& [name, c] : cases) {
    EXPECT_EQ(c.first, std::unexpected(PureCalculusError(c.second))) << name;
  }
}

// The node lists sum in a chain, one level deeper per term, so the builder's
// depth limit of 256 bounds the trace and the contraction before the node
// limit does.
TEST(PureTensor, ChainedSumsMeetTheDepthLimit) {
  const auto trace = matrix_trace_operator(256);
  ASSERT_TRUE(trace.has_value());
  EXPECT_EQ(trace->nodes().size(), 511u);
  EXPECT_EQ(matrix_trace_operator(257), std::unexpected(PureCalculusError(Kind::DepthLimit)));
  EXPECT_EQ(matrix_trace_operator(2048), std::unexpected(PureCalculusError(Kind::DepthLimit)));

  // 1024 terms pass the term limit; their sum is too deep.
  const std::vector<ContractedAxes> two_pairs{{0, 0}, {1, 1}};
  EXPECT_EQ(contraction_operator(32, 2, 2, two_pairs),
            std::unexpected(PureCalculusError(Kind::DepthLimit)));
  const std::vector<ContractedAxes> one_pair{{0, 0}};
  const auto deepest = contraction_operator(255, 1, 1, one_pair);
  ASSERT_TRUE(deepest.has_value());
  EXPECT_EQ(deepest->nodes().size(), 4u * 255 - 1);
}

}  // namespace
}  // namespace zentar::schema
