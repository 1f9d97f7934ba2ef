#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/formulation.hpp"

namespace zentar::lang {
namespace {

using namespace test;

AstOperatorType spatial(std::string text, std::uint64_t rank, TextRange range = kRange) {
  return operator_type::Spatial{std::move(text), rank, range};
}

std::string fits_message(std::string_view text) {
  return "exact integer `" + std::string(text) +
         "` must be an unsigned decimal integer fitting in u64";
}

TEST(OperatorType, SpatialRankSpelling) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    std::string text;
    std::uint64_t rank;
    std::string expected;  // empty: success
  };
  const Row rows[] = {
      {"3", 3, ""},
      {"+3", 3, ""},
      {"03", 3, ""},
      {"007", 7, ""},
      {"18446744073709551615", kMax, ""},
      {"3a", 3, fits_message("3a")},
      {"+", 0, fits_message("+")},
      {"", 0, fits_message("")},
      {"-3", 3, fits_message("-3")},
      {"++3", 3, fits_message("++3")},
      {" 3", 3, fits_message(" 3")},
      {"18446744073709551616", 0, fits_message("18446744073709551616")},
      {"99999999999999999999", 0, fits_message("99999999999999999999")},
      {"4", 3, "exact integer spelling `4` does not encode stored value 3"},
      {"0", kMax, "exact integer spelling `0` does not encode stored value 18446744073709551615"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(message_of(check_operator_type(spatial(row.text, row.rank))), row.expected)
        << "rank text '" << row.text << "'";
  }
  // The range is checked before the spelling.
  EXPECT_EQ(message_of(check_operator_type(spatial("3a", 3, kReversed))), kReversedMessage);
}

TEST(OperatorType, TypeAndScalar) {
  EXPECT_TRUE(check_operator_type(operator_type::Scalar{}));
  EXPECT_TRUE(check_operator_type(operator_type::Type{real_type()}));
  EXPECT_EQ(message_of(check_operator_type(operator_type::Type{real_type(kReversed)})),
            kReversedMessage);
}

AstTestFunction test_function(std::string test_name, std::vector<std::string> zero_on = {},
                              std::optional<std::string> regularity = std::nullopt) {
  return AstTestFunction{std::move(test_name), "u", std::move(zero_on), name("Temperature"),
                         std::move(regularity)};
}

TEST(Formulation, RecordsCopyAndCompare) {
  AstFormulation weak{
      AstComments{},
      "galerkin",
      formulation_binder::Weak{{test_function("v"), test_function("w", {"left", "right"}, "h1")}},
      {"heat"},
      {AstExpressionPair{name("a"), name("b")}},
      AstGauge{"p", {name("p"), name("zero")}, {name("q"), name("one")}},
      TextRange{2, 40}};
  AstFormulation copy = weak;
  EXPECT_EQ(copy, weak);

  auto& tests = std::get<formulation_binder::Weak>(copy.binder).tests;
  std::swap(tests[0], tests[1]);
  EXPECT_NE(copy, weak);  // test order is data
  copy = weak;
  std::swap(copy.gauge->reference, copy.gauge->compatibility);
  EXPECT_NE(copy, weak);  // the two gauge conditions are not interchangeable

  EXPECT_EQ(core::debug_render(AstFormulationBinder{formulation_binder::Finite{"S", {"u"}}}),
            "Finite { space: \"S\", fields: [\"u\"] }");
  EXPECT_EQ(
      core::debug_render(AstFormulationBinder{formulation_binder::Interval{"I", "a", "b", "x"}}),
      "Interval { name: \"I\", lower: \"a\", upper: \"b\", parent: \"x\" }");
  EXPECT_EQ(core::debug_render(weak.equations),
            core::debug_render(std::vector<AstExpressionPair>{{name("a"), name("b")}}));
  EXPECT_EQ(core::debug_render(test_function("v"))
                .rfind("AstTestFunction { name: \"v\", trial: \"u\", zero_on: [], dimension: ", 0),
            0u);
}

TEST(Formulation, HarmonicAmplitudes) {
  auto amplitude = new_authored_field_declaration("U", "body", FieldRole::Variable,
                                                  SpatialRegularity::Unspecified, std::nullopt,
                                                  real_type(), 0, 0);
  ASSERT_TRUE(amplitude) << amplitude.error().message;
  formulation_binder::Harmonic harmonic{
      name("omega"), {AstExcitation{"f", name("F")}}, {AstAmplitudeMapping{*amplitude, "u"}}};
  AstFormulation request{AstComments{}, "response", harmonic, {"motion"}, {}, std::nullopt, kRange};
  AstFormulation copy = request;
  EXPECT_EQ(copy, request);
  std::get<formulation_binder::Harmonic>(copy.binder).amplitudes[0].amplitude.spatial_regularity =
      SpatialRegularity::L2;
  EXPECT_NE(copy, request);
}

TEST(PureOperator, RecordsCopyAndCompare) {
  AstPureOperator op{AstComments{},
                     "g",
                     {AstOperatorFormal{AstComments{}, "v", spatial("3", 3), TextRange{20, 38}}},
                     operator_type::Scalar{},
                     name("v"),
                     TextRange{0, 50},
                     true};
  AstPureOperator copy = op;
  EXPECT_EQ(copy, op);
  copy.formals[0].metadata.documentation = AstDocumentation{"the vector", kRange};
  EXPECT_NE(copy, op);  // formal metadata is data

  EXPECT_EQ(core::debug_render(op.formals[0].kind),
            "Spatial { rank_text: \"3\", rank: 3, rank_range: TextRange { start: 0, end: 1 } }");
  EXPECT_EQ(core::debug_render(op.result), "Scalar");
  EXPECT_EQ(core::debug_render(AstOperatorType{operator_type::Type{real_type()}})
                .rfind("Type(AstType {", 0),
            0u);
}

}  // namespace
}  // namespace zentar::lang
