#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/expressions.hpp"
#include "test_source_identity_fixtures.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::concat;

// The value of `observable o: 1 = TEXT;` in a model, parsed.
lang::AstExpression expression_of(std::string_view text) {
  const lang::AstModelDefinition model =
      testing::model_of("observable o: 1 = " + std::string(text) + ";");
  if (model.body.empty()) return {};
  return std::get<lang::model_item::Observable>(model.body.front()).value.value;
}

core::Expected<Bytes> encode(const lang::AstExpression& expression, SourceIdentityEncoder& encoder,
                             std::uint64_t depth = 0) {
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  ZT_TRY_VOID(expression_source_identity(buffer, expression, encoder, depth));
  EXPECT_TRUE(encoder.binder_stack.empty());
  return buffer.bytes;
}

Bytes bytes_of_expression(std::string_view text) {
  SourceIdentityEncoder encoder;
  return testing::value_of(encode(expression_of(text), encoder));
}

std::string failure_of_expression(const lang::AstExpression& expression, std::uint64_t depth = 0,
                                  SourceIdentityEncoder encoder = SourceIdentityEncoder{}) {
  return testing::failure_of(encode(expression, encoder, depth));
}

TEST(SourceIdentityExpressions, WorkedSum) {
  EXPECT_EQ(bytes_of_expression("x + 1"),
            (Bytes{0x00, 0x05, 0x01, 0, 0,    0,    1, 0x01, 0x02, 0, 0,    0,    0x0C,
                   0x00, 0x02, 0x01, 0, 0,    0,    5, 0,    0,    0, 1,    0x78, 0x03,
                   0,    0,    0,    9, 0x00, 0x01, 0, 0,    0,    3, 0x31, 0x65, 0x30}));
}

TEST(SourceIdentityExpressions, DecimalText) {
  auto text_of = [](lang::DecimalLiteral literal, bool negate) {
    return testing::written(
        [&](auto& buffer, auto&) { return write_decimal_literal(buffer, literal, negate); });
  };
  EXPECT_EQ(text_of({"15", -1, false}, false), testing::canonical_string("15e-1"));
  EXPECT_EQ(text_of({"15", 3, false}, true), testing::canonical_string("-15e3"));
  EXPECT_EQ(text_of({"15", 3, true}, true), testing::canonical_string("15e3"));
  EXPECT_EQ(text_of({"0", 0, true}, false), testing::canonical_string("0e0"));
  EXPECT_EQ(text_of({"0", 2, false}, true), testing::canonical_string("0e2"));
}

// Each entry must encode differently from every other one: a name, a
// number, an operator or an argument changed.
TEST(SourceIdentityExpressions, SemanticChangesChangeTheBytes) {
  const std::vector<std::string> distinct = {
      "x + 1",
      "x - 1",
      "1 + x",
      "y + 1",
      "x + 2",
      "x + 0.1",
      "x + 10",
      "x * 1",
      "x ^ 2",
      "x == 1",
      "x != 1",
      "x < 1",
      "x <= 1",
      "x > 1",
      "x >= 1",
      "a and b",
      "a or b",
      "not a",
      "-x",
      "-1",
      "1",
      "1 [m]",
      "1 [s]",
      "true",
      "false",
      "a.b",
      "a.c",
      "a[1]",
      "a[1:2]",
      "[1, 2]",
      "[2, 1]",
      "(1, 2)",
      "f(x)",
      "g(x)",
      "f(x, y)",
      "f(y, x)",
      "m.f(x)",
      "f(a = x)",
      "f(b = x)",
      "f(x, a = y)",
      "if c then 1 else 2",
      "if c then 2 else 1",
      "sum(x[i], over = (i in I))",
      "product(x[i], over = (i in I))",
      "sum(x[i], over = (i in J))",
      "sum(x, over = (i in I))",
      "partial(v, wrt = s)",
      "partial(v, wrt = t)",
      "partial(v, wrt = s, holding = (a))",
      "case m { Mode.on => 1, Mode.off => 2 }",
      "case m { Mode.on => 2, Mode.off => 1 }",
      "evaluate(v, at = (x = 0))",
      "evaluate(v, at = (x = 0), side = lower)",
      "evaluate(v, at = (x = 0), side = upper)",
      "pullback(v, from = (x), at = (y = 0))",
      "jacobian_determinant(from = (x), at = (y = 0))",
      "volume_jacobian(from = (x), at = (y = 0))",
      "p[e = a]",
      "p[e = b]",
  };
  std::set<Bytes> seen;
  for (const std::string& text : distinct) {
    EXPECT_TRUE(seen.insert(bytes_of_expression(text)).second) << text;
  }
}

TEST(SourceIdentityExpressions, EquivalentFormsEncodeAlike) {
  const std::vector<std::pair<std::string, std::string>> same = {
      {"x + 1", "x   +\n 1"},
      {"x + 1", "(x + 1)"},
      {"sum(x[i], over = (i in I))", "sum(x[k], over = (k in I))"},
      {"partial(v, wrt = s, holding = (b, a))", "partial(v, wrt = s, holding = (a, b))"},
      {"f(a = 1, b = 2)", "f(b = 2, a = 1)"},
      {"f(0, a = 1, b = 2)", "f(0, b = 2, a = 1)"},
      {"boundaries(a, b)", "boundaries(b, a)"},
      {"-0", "0"},
  };
  for (const auto& [left, right] : same) {
    EXPECT_EQ(bytes_of_expression(left), bytes_of_expression(right)) << left << " / " << right;
  }
  // The parser keeps tensor_value named; the positional form is built here.
  const lang::AstExpression named = expression_of("tensor_value(frame = s, components = [1, 2])");
  lang::AstExpression positional = named;
  auto& call = std::get<lang::expr::Call>(positional.kind);
  lang::call_args::Positional values;
  for (const auto& argument : std::get<lang::call_args::Named>(call.arguments).arguments) {
    values.values.push_back(*argument.value);
  }
  call.arguments = std::move(values);
  SourceIdentityEncoder tensors;
  EXPECT_EQ(testing::value_of(encode(named, tensors)),
            testing::value_of(encode(positional, tensors)));

  // A negated literal is the literal with its sign flag set.
  lang::AstExpression negative = expression_of("2.5");
  std::get<lang::expr::Number>(negative.kind).value.negative = true;
  SourceIdentityEncoder encoder;
  EXPECT_EQ(testing::value_of(encode(negative, encoder)), bytes_of_expression("-2.5"));
  lang::AstExpression negative_quantity = expression_of("3 [m]");
  std::get<lang::expr::Quantity>(negative_quantity.kind).number.negative = true;
  EXPECT_EQ(testing::value_of(encode(negative_quantity, encoder)), bytes_of_expression("-3 [m]"));
}

TEST(SourceIdentityExpressions, KindCodes) {
  const std::vector<std::pair<std::string, Bytes>> prefixes = {
      {"f(x)", {0x00, 0x06}},
      {"m.f(x)", {0x00, 0x08}},
      {"f(x, y)", {0x00, 0x08}},
      {"f(a = x)", {0x00, 0x10}},
      {"f(x, a = y)", {0x00, 0x15}},
      {"tensor_value(frame = s, components = c)", {0x00, 0x08}},
      {"case m { Mode.on => 1 }", {0x12, 0x00, 0x02}},  // one byte, then the scrutinee
      {"(1, 2)", {0x00, 0x16}},
      {"[1]", {0x00, 0x0A}},
      {"a.b", {0x00, 0x03}},
      {"a[1]", {0x00, 0x0B}},
      {"true", {0x00, 0x0D, 0x01}},
      {"if c then 1 else 2", {0x00, 0x11}},
      {"sum(x, over = (i in I))", {0x00, 0x0F, 0x01}},
      {"max(x, over = (i in I))", {0x00, 0x0F, 0x04}},
      {"p[e = a]", {0x00, 0x07}},
      {"evaluate(v, at = (x = 0))", {0x00, 0x15}},
      {"pullback(v, from = (x), at = (y = 0))", {0x00, 0x16}},
      {"jacobian_determinant(from = (x), at = (y = 0))", {0x00, 0x17, 0x00, 0x00}},
      {"partial(v, wrt = s)", {0x00, 0x14}},
  };
  for (const auto& [text, prefix] : prefixes) {
    const Bytes bytes = bytes_of_expression(text);
    ASSERT_GE(bytes.size(), prefix.size()) << text;
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(prefix.size())),
              prefix)
        << text;
  }
}

TEST(SourceIdentityExpressions, BindersAreWrittenByPosition) {
  const Bytes bound_i = {0x00, 0x0E, 0, 0, 0, 0};
  const Bytes bound_outer = {0x00, 0x0E, 0, 0, 0, 1};
  auto contains = [](const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
  };
  EXPECT_TRUE(contains(bytes_of_expression("sum(i, over = (i in I))"), bound_i));
  // Inside two reductions the inner member is 0 and the outer one 1.
  const Bytes nested = bytes_of_expression("sum(sum(i, over = (j in J)), over = (i in I))");
  EXPECT_TRUE(contains(nested, bound_outer));
  EXPECT_NE(nested, bytes_of_expression("sum(sum(j, over = (j in J)), over = (i in I))"));
  // A name no reduction binds stays free.
  EXPECT_FALSE(contains(bytes_of_expression("sum(z, over = (i in I))"), bound_i));
}

TEST(SourceIdentityExpressions, DepthAndNodeBudgets) {
  // A leaf at the depth limit passes; a child of a node there does not.
  EXPECT_EQ(failure_of_expression(expression_of("x"), 256), "<no failure>");
  EXPECT_EQ(failure_of_expression(expression_of("x + 1"), 256),
            "expression exceeds the 256 level depth limit");
  // A negated quantity is two nodes, and its unit sits two levels below.
  SourceIdentityEncoder encoder;
  ASSERT_TRUE(encode(expression_of("-2 [m]"), encoder));
  EXPECT_EQ(encoder.expression_node_count, 3u);
  EXPECT_EQ(failure_of_expression(expression_of("-2 [m]"), 255),
            "expression exceeds the 256 level depth limit");
  EXPECT_EQ(failure_of_expression(expression_of("-2 [m]"), 254), "<no failure>");

  CanonicalEncodingLimits limits;
  limits.total_expression_nodes = 2;
  EXPECT_EQ(failure_of_expression(expression_of("x + 1"), 0, SourceIdentityEncoder(limits)),
            "source unit exceeds the 2 expression node limit");
  // A failure inside a reduction's body still unwinds the binder stack.
  EXPECT_EQ(failure_of_expression(expression_of("sum(a + b, over = (i in I))"), 0,
                                  SourceIdentityEncoder(limits)),
            "source unit exceeds the 2 expression node limit");
}

TEST(SourceIdentityExpressions, OperatorCallsBindByFormal) {
  SourceIdentityEncoder encoder({}, {}, {{"op", {"a", "b"}}});
  const Bytes ordered = testing::value_of(encode(expression_of("op(a = x, b = y)"), encoder));
  EXPECT_EQ(ordered, testing::value_of(encode(expression_of("op(b = y, a = x)"), encoder)));
  // Entries stay in formal order and carry the slot, not the name.
  const Bytes x_entry = concat({{1, 0, 0, 0, 4, 0, 0, 0, 0},
                                {2, 0, 0, 0, 12},
                                {0x00, 0x02, 0x01, 0, 0, 0, 5},
                                testing::canonical_string("x")});
  ASSERT_GT(ordered.size(), 40u);
  EXPECT_TRUE(std::search(ordered.begin(), ordered.end(), x_entry.begin(), x_entry.end()) !=
              ordered.end());
  // Without the operator table the same call is a plain named call.
  EXPECT_NE(ordered, bytes_of_expression("op(a = x, b = y)"));
  EXPECT_NE(ordered, testing::value_of(encode(expression_of("op(x, y)"), encoder)));

  auto bind_failure = [&](std::string_view text) {
    const auto result = encode(expression_of(text), encoder);
    if (result) return std::string("<no failure>");
    EXPECT_EQ(result.error().code.text(), "ZT0603");
    EXPECT_NE(result.error().source_span(), nullptr);
    if (result.error().source_span() != nullptr) {
      EXPECT_EQ(result.error().source_span()->file, "<source-identity>");
    }
    return result.error().message;
  };
  EXPECT_EQ(bind_failure("op(a = x)"), "missing operator argument `b`");
  EXPECT_EQ(bind_failure("op(a = x, b = y, c = z)"), "unknown operator argument `c`");
}

TEST(SourceIdentityExpressions, TensorValueNeedsFrameAndComponents) {
  lang::AstExpression value = expression_of("tensor_value(frame = s, components = c)");
  auto& arguments =
      std::get<lang::call_args::Named>(std::get<lang::expr::Call>(value.kind).arguments).arguments;
  arguments[1].name = "entries";
  EXPECT_EQ(failure_of_expression(value), "tensor_value requires named frame and components");
}

}  // namespace
}  // namespace zentar::compiler
