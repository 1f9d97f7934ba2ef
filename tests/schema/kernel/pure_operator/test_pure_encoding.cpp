#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sha256.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::schema {
namespace {

using core::DimExponents;
using core::ScalarDomain;

DimExponents length() {
  DimExponents d;
  d.values[1] = {1, 1};
  return d;
}

PureOperatorDefinition finish(std::vector<PureValueClass> formals, PureValueClass result,
                              std::vector<CalculusNode> nodes, CalculusNodeId root) {
  auto builder = new_pure_operator_builder(formals, result);
  EXPECT_TRUE(builder.has_value());
  for (auto& node : nodes) EXPECT_TRUE(push_calculus_node(*builder, std::move(node)).has_value());
  auto definition = finish_pure_operator_definition(std::move(*builder), root);
  EXPECT_TRUE(definition.has_value()) << fmt_pure_calculus_error(definition.error());
  return std::move(*definition);
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  return core::hex_lower(bytes);
}

std::string digest_hex(const PureOperatorDefinition& definition) {
  auto digest = pure_operator_definition_digest(definition);
  EXPECT_TRUE(digest.has_value());
  return fmt_definition_digest(*digest);
}

constexpr std::string_view kTagHex =
    "7a656e7461722e707572652d6f70657261746f722d646566696e6974696f6e2f763600";

PureValueClass real_dimensionless() {
  return PureValueClass{std::nullopt, std::nullopt, DimExponents{}, ScalarDomain::Real};
}

TEST(PureEncoding, SmallestDefinition) {
  const auto definition =
      finish({PureValueClass{}}, PureValueClass{}, {calculus::FormalComponent{0, {}}}, 0);
  const auto bytes = encode_pure_operator_definition(definition);
  ASSERT_EQ(bytes.size(), 60u);
  EXPECT_EQ(hex(bytes), std::string(kTagHex) +
                            "00000001"        // one formal
                            "000000"          // formal: no rank, open domain, no dimension
                            "000000"          // result alike
                            "00000001"        // one node
                            "01000000000000"  // FormalComponent, formal 0, zero axes
                            "00000000");      // root
  EXPECT_EQ(digest_hex(definition),
            "bcf22517766013243311b45a49063d3919d5af197c0fb7f2f1b9b3df6b4a0596");
  // The stored digest is the hash of the encoding.
  EXPECT_EQ(digest_hex(definition), *core::sha256_hex(bytes));
}

TEST(PureEncoding, RationalWithDimension) {
  const auto definition =
      finish({PureValueClass{}}, PureValueClass{}, {calculus::Rational{{1, 2}, length()}}, 0);
  const auto bytes = encode_pure_operator_definition(definition);
  ASSERT_EQ(bytes.size(), 126u);
  const std::string node = hex(bytes).substr(2 * 49, 2 * 73);
  EXPECT_EQ(node,
            "00"                // tag
            "0000000000000001"  // numerator
            "0000000000000002"  // denominator
            "0000000000000001"  // M 0/1
            "0000000100000001"  // L 1/1
            "0000000000000001000000000000000100000000000000010000000000000001"
            "0000000000000001");
  EXPECT_EQ(digest_hex(definition),
            "fd432aed70a0f28e931cc57ad53fd9c3e132de48e289db75a0af06517426a41c");
  EXPECT_EQ(definition.dimension().fixed_dimension, length());
}

TEST(PureEncoding, UnaryMathCodesSwapSinAndSqrt) {
  struct Case {
    UnaryMathFunction function;
    std::uint8_t code;
    std::string_view digest;
  };
  const Case cases[] = {
      {UnaryMathFunction::Sin, 1,
       "a74fdcef101b09ca4faacc1200a65dfe8e1d3c17133cf380efe0d9f39b25ff88"},
      {UnaryMathFunction::Sqrt, 0,
       "34b10d8eb26644a0a0d23e07ee03d451b7b9416e5a5a6199c52a15320fcc4746"},
  };
  for (const Case& c : cases) {
    const auto definition =
        finish({real_dimensionless()}, real_dimensionless(),
               {calculus::FormalComponent{0, {}}, calculus::UnaryMath{c.function, 0}}, 1);
    const auto bytes = encode_pure_operator_definition(definition);
    ASSERT_EQ(bytes.size(), 178u);
    // Tag, formal count, two classes of 59 bytes, node count, the first node.
    const std::size_t at = 35 + 4 + 59 + 59 + 4 + 7;
    EXPECT_EQ(bytes[at], 12);
    EXPECT_EQ(bytes[at + 1], c.code);
    EXPECT_EQ(digest_hex(definition), c.digest);
  }
}

TEST(PureEncoding, TensorClassAndAxes) {
  const PureValueClass formal{2, 3, length(), ScalarDomain::Complex};
  const PureValueClass result{1, std::nullopt, std::nullopt, std::nullopt};
  const auto definition =
      finish({formal}, result, {calculus::FormalComponent{0, {ResultAxis{0}, FixedAxis{2}}}}, 0);
  const auto bytes = encode_pure_operator_definition(definition);
  ASSERT_EQ(bytes.size(), 134u);
  EXPECT_EQ(hex(bytes).substr(2 * 35),
            "00000001"
            "01000201"
            "00000003"
            "02"
            "01"  // rank 2, extent 3, Complex, dimension L
            "0000000000000001000000010000000100000000000000010000000000000001"
            "000000000000000100000000000000010000000000000001"
            "010001000000"  // result: rank 1, open extent, open domain, no dimension
            "00000001"
            "01000000000002"
            "000000"
            "0100000002"  // Result(0), Fixed(2)
            "00000000");
  EXPECT_EQ(digest_hex(definition),
            "b2f3cf525c5311ad704113c284e6e2bd728432ec1ebd1b355796124dca93b25f");
}

TEST(PureEncoding, NodeOrderChangesTheDigest) {
  const PureValueClass open{};
  const auto a = finish(
      {open, open}, open,
      {calculus::FormalComponent{0, {}}, calculus::FormalComponent{1, {}}, calculus::Mul{0, 1}}, 2);
  const auto b = finish(
      {open, open}, open,
      {calculus::FormalComponent{1, {}}, calculus::FormalComponent{0, {}}, calculus::Mul{1, 0}}, 2);
  EXPECT_NE(digest_hex(a), digest_hex(b));
  // Equal parts give equal digests, whatever builder produced them.
  const auto c = finish(
      {open, open}, open,
      {calculus::FormalComponent{0, {}}, calculus::FormalComponent{1, {}}, calculus::Mul{0, 1}}, 2);
  EXPECT_EQ(a, c);
  EXPECT_EQ(digest_hex(a), digest_hex(c));
  EXPECT_EQ(fmt_definition_digest(*pure_operator_definition_digest(a)).size(), 64u);
}

}  // namespace
}  // namespace zentar::schema
