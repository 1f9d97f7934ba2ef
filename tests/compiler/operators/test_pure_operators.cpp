#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/identity/source_unit.hpp"
#include "compiler/operators/pure_operators.hpp"
#include "compiler/static_eval/input_units.hpp"
#include "core/sha256.hpp"
#include "lang/ast/document.hpp"
#include "lang/parser/parse_source.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"

namespace zentar::compiler {
namespace {

namespace calculus = schema::calculus;

constexpr std::string_view kSource = "operators.znt";

lang::AstDocument parse(std::string_view source) {
  core::ExpectedMany<lang::AstDocument> parsed = lang::parse_module_source(kSource, source);
  if (!parsed) {
    ADD_FAILURE() << source.substr(0, 200) << "\n" << parsed.error().front().message;
    return {};
  }
  return std::move(*parsed);
}

core::Expected<PureOperatorTable> compile(std::string_view source) {
  return compile_pure_operators(kSource, parse(source));
}

// The message of a failed compilation, or a test failure.
std::string failure(std::string_view source) {
  const core::Expected<PureOperatorTable> table = compile(source);
  if (table) {
    ADD_FAILURE() << "compiles: " << source.substr(0, 200);
    return {};
  }
  EXPECT_EQ(table.error().code.text(), "ZT0603") << source;
  return table.error().message;
}

const schema::PureOperatorDefinition& definition(const PureOperatorTable& table,
                                                 std::string_view name) {
  const auto found = table.find(name);
  EXPECT_NE(found, table.end()) << name;
  return found->second;
}

std::string digest_text(const schema::PureOperatorDefinition& definition) {
  return schema::fmt_definition_digest(*schema::pure_operator_definition_digest(definition));
}

// The digest of the one operator `f` of `source`.
std::string digest_of_f(std::string_view source) {
  const core::Expected<PureOperatorTable> table = compile(source);
  if (!table) {
    ADD_FAILURE() << source.substr(0, 200) << "\n" << table.error().message;
    return {};
  }
  return digest_text(definition(*table, "f"));
}

// The start offset of the first occurrence of `text` in `source`.
std::uint32_t offset_of(std::string_view source, std::string_view text) {
  return static_cast<std::uint32_t>(source.find(text));
}

// ---- compilation order and composition ------------------------------------------

TEST(PureOperators, CalleesCompileBeforeCallersWhateverTheirNames) {
  // Ascending name order would reach `alpha` first; it needs `zeta`.
  const core::Expected<PureOperatorTable> table = compile(
      "operator alpha(input x: m): m^2 = zeta(y = x) + x * x;\n"
      "operator zeta(input y: m): m^2 = y * y;\n");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  ASSERT_EQ(table->size(), 2U);
  // The callee is inlined: no node of the caller names another definition,
  // and the caller squares its own formal twice.
  const auto& nodes = definition(*table, "alpha").nodes();
  EXPECT_EQ(std::count_if(nodes.begin(), nodes.end(),
                          [](const schema::CalculusNode& n) {
                            return std::holds_alternative<calculus::Mul>(n);
                          }),
            2);
  // Without operators nothing is resolved, not even broken dimension aliases.
  EXPECT_TRUE(compile_pure_operators(kSource, parse("dimension Loop = Loop * m;\n"))->empty());
}

TEST(PureOperators, RecursionIsRefusedAtTheReenteredDeclaration) {
  const std::string mutual =
      "operator a(input x: 1): 1 = b(x = x);\noperator b(input x: 1): 1 = a(x = x);\n";
  const core::Expected<PureOperatorTable> table = compile(mutual);
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().message, "recursive operator composition is not admitted");
  EXPECT_EQ(table.error().source_span()->file, kSource);
  EXPECT_EQ(table.error().source_span()->start, 0U);
  EXPECT_EQ(failure("operator self(input x: 1): 1 = self(x = x) + x;\n"),
            "recursive operator composition is not admitted");
}

std::string operator_chain(int length) {
  // f000 calls f001, ..., the last returns its formal.
  std::string source;
  // Room for any int, so the names are never cut short.
  char name[16];
  char next[16];
  for (int i = 0; i < length; ++i) {
    std::snprintf(name, sizeof name, "f%03d", i);
    std::snprintf(next, sizeof next, "f%03d", i + 1);
    source += std::string("operator ") + name + "(input x: 1): 1 = " +
              (i + 1 < length ? std::string(next) + "(x = x)" : std::string("x")) + ";\n";
  }
  return source;
}

TEST(PureOperators, CompositionDepthLimit) {
  const core::Expected<PureOperatorTable> deepest = compile(operator_chain(256));
  ASSERT_TRUE(deepest.has_value()) << deepest.error().message;
  EXPECT_EQ(deepest->size(), 256U);
  EXPECT_EQ(failure(operator_chain(257)), "operator composition exceeds the calculus depth limit");
}

TEST(PureOperators, CallsBindArgumentsByName) {
  const std::string callee = "operator g(input a: m, input b: s): m * s = a * b;\n";
  EXPECT_EQ(digest_of_f(callee + "operator f(input x: m, input y: s): m * s = g(b = y, a = x);\n"),
            digest_of_f(callee + "operator f(input x: m, input y: s): m * s = g(a = x, b = y);\n"));
  // The callee is inlined, so the call means what its body says.
  EXPECT_EQ(digest_of_f(callee + "operator f(input x: m, input y: s): m * s = g(a = x, b = y);\n"),
            digest_of_f("operator f(input x: m, input y: s): m * s = x * y;\n"));
  EXPECT_NE(digest_of_f(callee + "operator f(input x: m, input y: s): m * s = g(a = x, b = y);\n"),
            digest_of_f("operator f(input x: m, input y: s): m * s = y * x;\n"));
  struct Case {
    std::string_view call;
    std::string_view message;
  };
  const Case cases[] = {
      {"g(a = x, b = y, z = x)", "unknown operator argument `z`"},
      {"g(z = x, b = y)", "missing operator argument `a`"},
      {"g(x, y)", "operator calls require named arguments"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure(callee +
                      "operator f(input x: m, input y: s): m * s = " + std::string(c.call) + ";\n"),
              c.message)
        << c.call;
  }
}

// ---- body limits ---------------------------------------------------------------------

// The terms joined by a balanced tree of sums, so that long bodies stay
// within the nesting the parser admits.
std::string balanced_sum(std::vector<std::string> terms) {
  while (terms.size() > 1) {
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i + 1 < terms.size(); i += 2) {
      pairs.push_back("(" + terms[i] + " + " + terms[i + 1] + ")");
    }
    if (terms.size() % 2 == 1) pairs.push_back(terms.back());
    terms = std::move(pairs);
  }
  return "operator f(input x: 1): 1 = " + terms.front() + ";\n";
}

// 32 powers of x; the pre-walk weighs each power e + 1 and each sum 1.
std::string balanced_powers(int last_exponent) {
  std::vector<std::string> terms(32, "x ^ 126");
  terms.back() = "x ^ " + std::to_string(last_exponent);
  return balanced_sum(std::move(terms));
}

TEST(PureOperators, BodyWorkLimit) {
  // 31 * 127 + 128 + 31 = 4096 units.
  EXPECT_TRUE(compile(balanced_powers(127)).has_value());
  EXPECT_EQ(failure(balanced_powers(128)),
            "operator body exceeds the calculus work or depth limit");

  EXPECT_EQ(failure(balanced_sum(std::vector<std::string>(17, "x ^ 255"))),
            "polynomial powers exceed the calculus work limit");
  // A clamp weighs 6 and its operands 3. Weighed as one node each, 410
  // clamps and their sums would stay far below the limit.
  const std::vector<std::string> clamps(410, "math.clamp(x, x, x)");
  EXPECT_EQ(failure(balanced_sum(clamps)),
            "operator body exceeds the calculus work or depth limit");
}

TEST(PureOperators, PowersUnrollIntoProducts) {
  EXPECT_EQ(digest_of_f("operator f(input x: m): m = x ^ 1;\n"),
            digest_of_f("operator f(input x: m): m = x;\n"));
  const core::Expected<PureOperatorTable> cube = compile("operator f(input x: m): m^3 = x ^ 3;\n");
  ASSERT_TRUE(cube.has_value()) << cube.error().message;
  const schema::PureOperatorDefinition& f = definition(*cube, "f");
  const std::vector<schema::CalculusNode> expected = {calculus::FormalComponent{0, {}},
                                                      calculus::Mul{0, 0}, calculus::Mul{1, 0}};
  EXPECT_EQ(f.nodes(), expected);
  EXPECT_EQ(f.root(), 2U);
  EXPECT_EQ(failure("operator f(input x: 1): 1 = x ^ 0;\n"),
            "polynomial exponent exceeds the positive bounded calculus range");
  EXPECT_EQ(failure("operator f(input x: 1): 1 = x ^ 256;\n"),
            "polynomial exponent exceeds the positive bounded calculus range");
  EXPECT_EQ(failure("operator f(input x: 1): 1 = x ^ 1.5;\n"),
            "polynomial exponent exceeds the positive bounded calculus range");
  EXPECT_EQ(failure("operator f(input x: 1, input y: 1): 1 = x ^ y;\n"),
            "polynomial powers require a positive integer literal exponent");
}

// ---- literals --------------------------------------------------------------------------

lang::AstExpression body_of(std::string_view expression) {
  lang::AstDocument document =
      parse("operator f(input x: 1): 1 = " + std::string(expression) + ";\n");
  if (document.operators.empty()) return {};
  return document.operators.front().body;
}

TEST(PureOperators, ExactIntegerLiterals) {
  EXPECT_EQ(read_exact_integer_literal(kSource, body_of("-9223372036854775808")).value(),
            std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read_exact_integer_literal(kSource, body_of("-(-12)")).value(), 12);
  struct Case {
    std::string_view literal;
    std::string_view message;
  };
  const Case cases[] = {
      {"-(-9223372036854775808)", "integer literal overflow"},
      {"9223372036854775808", "expected exact i64 literal"},
      {"1.5", "expected exact i64 literal"},
      {"x", "expected exact integer literal"},
  };
  for (const Case& c : cases) {
    const core::Expected<std::int64_t> value =
        read_exact_integer_literal(kSource, body_of(c.literal));
    ASSERT_FALSE(value.has_value()) << c.literal;
    EXPECT_EQ(value.error().message, c.message) << c.literal;
  }
  EXPECT_EQ(axis_index_literal(kSource, body_of("65535")).value(), 65535);
  EXPECT_EQ(axis_index_literal(kSource, body_of("65536")).error().message,
            "result axis exceeds u16");
}

TEST(PureOperators, ExactDecimalLiterals) {
  struct Case {
    std::string_view text;
    bool negate;
    std::int64_t scale;
    schema::ExactRational value;
  };
  const Case cases[] = {
      {"0.5", false, 0, {1, 2}},
      {"0", true, 7, {0, 1}},
      {"2.5", true, 3, {-2500, 1}},
      {"1.25", false, -2, {1, 80}},
      {"9223372036854775807", false, 0, {9223372036854775807, 1}},
      {"0.000000000931322574615478515625", false, 0, {1, 1073741824}},  // 2^-30
  };
  for (const Case& c : cases) {
    const core::Expected<schema::ExactRational> value = exact_rational_of_decimal(
        kSource, {}, *lang::parse_exact_decimal(c.text), c.negate, c.scale);
    ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message;
    EXPECT_EQ(*value, c.value) << c.text;
  }
  for (const std::string_view text : {"1e19", "9223372036854775808", "1e-19", "3e-30"}) {
    const core::Expected<schema::ExactRational> value =
        exact_rational_of_decimal(kSource, {}, *lang::parse_exact_decimal(text), false, 0);
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_EQ(value.error().message, "exact decimal exceeds the rational i64 coefficient range");
  }
}

TEST(PureOperators, LiteralsLowerToExactRationals) {
  const core::Expected<PureOperatorTable> table = compile(
      "operator f(input x: m): m = 0.5 * x;\n"
      "operator g(input x: m): m = x + 2.5[km];\n"
      "operator h(input x: 1): 1 = rational(-6, 4) * x;\n");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  const core::DimExponents length = *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(definition(*table, "f").nodes().front(),
            schema::CalculusNode(calculus::Rational{{1, 2}, core::DimExponents{}}));
  EXPECT_EQ(definition(*table, "g").nodes()[1],
            schema::CalculusNode(calculus::Rational{{2500, 1}, length}));
  EXPECT_EQ(definition(*table, "h").nodes().front(),
            schema::CalculusNode(calculus::Rational{{-3, 2}, core::DimExponents{}}));
  EXPECT_EQ(failure("operator f(input x: 1): 1 = rational(1, 0) * x;\n"),
            "invalid pure operator: exact rational denominator is zero");
  EXPECT_EQ(failure("operator f(input x: 1): 1 = 1e19 * x;\n"),
            "exact decimal exceeds the rational i64 coefficient range");
  EXPECT_EQ(failure("operator f(input x: m): m = x + 2[furlong];\n"), "unknown input-unit symbol");
}

// ---- formals and value classes ---------------------------------------------------------

TEST(PureOperators, FormalCountsAndValueClasses) {
  lang::AstDocument none = parse("operator f(input x: 1): 1 = 1;\n");
  none.operators.front().formals.clear();
  const core::Expected<PureOperatorTable> empty = compile_pure_operators(kSource, none);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message,
            "invalid pure operator: pure operator formal count is outside limits");

  std::string formals = "input x0: 1";
  for (int i = 1; i < 65; ++i) formals += ", input x" + std::to_string(i) + ": 1";
  EXPECT_EQ(failure("operator f(" + formals + "): 1 = x0;\n"),
            "invalid pure operator: pure operator formal count is outside limits");

  const std::string portable =
      "invalid pure operator: pure operator value class is outside portable limits";
  EXPECT_EQ(failure("operator f(input x: spatial[0]): 1 = 1;\n"), portable);
  EXPECT_EQ(failure("operator f(input x: spatial[65]): 1 = 1;\n"), portable);
  const std::string wide = "operator f(input x: spatial[70000]): 1 = 1;\n";
  const core::Expected<PureOperatorTable> too_wide = compile(wide);
  ASSERT_FALSE(too_wide.has_value());
  EXPECT_EQ(too_wide.error().message, "spatial rank exceeds u16");
  EXPECT_EQ(too_wide.error().source_span()->start, offset_of(wide, "70000"));

  EXPECT_EQ(failure("operator f(input x: 1, input x: 1): 1 = x;\n"), "duplicate operator formal");
  EXPECT_EQ(failure("operator f(input x: vector<m, 3>): 1 = 1;\n"),
            "scalar physical quantities require scalar mathematical types");

  const core::Expected<PureOperatorTable> classes = compile(
      "operator f(input x: m/s): m/s = x;\n"
      "operator g(input y: scalar): scalar = y;\n"
      "operator h(input z: spatial[2]): spatial[2] = component(z, 1, 0);\n");
  ASSERT_TRUE(classes.has_value()) << classes.error().message;
  const schema::PureValueClass speed{std::nullopt, std::nullopt,
                                     core::dim_exponents_from_integers({0, 1, -1, 0, 0, 0, 0}),
                                     core::ScalarDomain::Real};
  EXPECT_EQ(definition(*classes, "f").formals().front(), speed);
  EXPECT_EQ(definition(*classes, "g").formals().front(), schema::PureValueClass{});
  const schema::PureValueClass matrix{2, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(definition(*classes, "h").formals().front(), matrix);
}

TEST(PureOperators, DuplicateDeclarationsAreRefusedAtTheLaterOne) {
  const std::string source =
      "operator f(input x: 1): 1 = x;\noperator g(input x: 1): 1 = x;\n"
      "operator f(input y: 1): 1 = y;\n";
  const core::Expected<PureOperatorTable> table = compile(source);
  ASSERT_FALSE(table.has_value());
  EXPECT_EQ(table.error().message, "duplicate operator declaration");
  EXPECT_EQ(table.error().source_span()->start, offset_of(source, "operator f(input y"));
}

// ---- the admitted calculus ----------------------------------------------------------------

TEST(PureOperators, AdmittedCalculusCompiles) {
  const char* bodies[] = {
      "if x < y and not (x == y) or x >= y then x - y else -x",
      "partial(x * x * y, wrt = x, holding = (y))",
      "vjp(x * y, x, 2)",
      "jvp(x * y, [x, y], [1, 2]) + x",
      "math.min(x, y) + math.max(x, y) + math.clamp(x, y, x)",
      "(math.sign(x) + math.step(y)) * x",
      "math.sin(x) + math.sqrt(y)",
  };
  for (const char* body : bodies) {
    const std::string source =
        std::string("operator f(input x: 1, input y: 1): 1 = ") + body + ";\n";
    const core::Expected<PureOperatorTable> table = compile(source);
    EXPECT_TRUE(table.has_value()) << body << ": " << table.error().message;
  }
  const core::Expected<PureOperatorTable> spatial = compile(
      "operator f(input a: spatial[1], input b: spatial[1]): spatial[2] = "
      "component(a, 0) * component(b, 1) * (delta(0, 1) + 1);\n");
  EXPECT_TRUE(spatial.has_value()) << spatial.error().message;
}

TEST(PureOperators, PiecewiseBuiltinsExpandIntoSelections) {
  const core::Expected<PureOperatorTable> table = compile(
      "operator f(input x: m, input y: m): m = math.min(x, y);\n"
      "operator g(input x: m): 1 = math.sign(x);\n"
      "operator h(input x: m, input l: m, input u: m): m = math.clamp(x, l, u);\n");
  ASSERT_TRUE(table.has_value()) << table.error().message;
  using schema::Comparison;
  const core::DimExponents none{};
  const core::DimExponents length = *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0});
  const std::vector<schema::CalculusNode> min = {
      calculus::FormalComponent{0, {}}, calculus::FormalComponent{1, {}},
      calculus::Compare{Comparison::LessEqual, 0, 1}, calculus::Select{2, 0, 1}};
  EXPECT_EQ(definition(*table, "f").nodes(), min);
  const std::vector<schema::CalculusNode> sign = {calculus::FormalComponent{0, {}},
                                                  calculus::Rational{{0, 1}, length},
                                                  calculus::Compare{Comparison::Less, 0, 1},
                                                  calculus::Compare{Comparison::Greater, 0, 1},
                                                  calculus::Rational{{-1, 1}, none},
                                                  calculus::Rational{{1, 1}, none},
                                                  calculus::Rational{{0, 1}, none},
                                                  calculus::Select{3, 5, 6},
                                                  calculus::Select{2, 4, 7}};
  EXPECT_EQ(definition(*table, "g").nodes(), sign);
  const std::vector<schema::CalculusNode> clamp = {calculus::FormalComponent{0, {}},
                                                   calculus::FormalComponent{1, {}},
                                                   calculus::FormalComponent{2, {}},
                                                   calculus::Compare{Comparison::LessEqual, 1, 2},
                                                   calculus::Compare{Comparison::Greater, 0, 2},
                                                   calculus::Select{4, 2, 0},
                                                   calculus::Compare{Comparison::Less, 0, 1},
                                                   calculus::Select{6, 1, 5},
                                                   calculus::Require{3, 7}};
  EXPECT_EQ(definition(*table, "h").nodes(), clamp);
}

TEST(PureOperators, BodiesOutsideTheCalculusAreRefused) {
  struct Case {
    std::string_view body;
    std::string_view message;
  };
  const Case cases[] = {
      {"x / y", "operator bodies require exact polynomial expressions over lexical formals"},
      {"[x, y]", "operator bodies require exact polynomial expressions over lexical formals"},
      {"z", "unknown operator formal `z`"},
      {"x(a = y)", "a lexical formal cannot be called as an operator"},
      {"g(a = x)", "operator bodies admit only local lexical polynomial operators"},
      {"pkg.g(a = x)", "operator bodies admit only local lexical polynomial operators"},
      {"partial(x, wrt = z)", "partial wrt must name an independent lexical formal"},
      {"partial(x, wrt = x, holding = (x))",
       "partial holding requires distinct other independent formals"},
      {"partial(x, wrt = x, holding = (y, y))",
       "partial holding requires distinct other independent formals"},
      {"partial(math.sin(x), wrt = x)",
       "unsupported partial of explicit real scalar polynomial: pure operator argument violates "
       "its exact type rule"},
      {"vjp(x, z, 1)", "vjp selector is not an independent lexical formal"},
      {"vjp(x, y)", "vjp requires value, selected input and output cotangent"},
      {"jvp(x, [a.b], [1])", "jvp selectors must name independent lexical formals"},
      {"jvp(x, [z], [1])", "jvp selector is not an independent lexical formal"},
      {"jvp(x, y, 1)", "jvp bindings and directions require explicit lists"},
      {"math.sin(a = x)", "mathematical builtins require positional arguments"},
      {"math.sin(x, y)", "unary mathematical function requires one operand"},
      {"math.min(x, 1[m])",
       "piecewise mathematical builtins require equal complete real scalar types"},
      {"math.min(x)", "invalid piecewise builtin arity"},
      {"delta(i = 0, j = 1)", "calculus constructors require positional arguments"},
      {"delta(0, 1, 2)", "unsupported exact polynomial constructor"},
      {"component(2, 0)", "component requires one lexical formal name"},
      {"component(z, 0)", "unknown operator formal `z`"},
      {"component(x, 70000)", "result axis exceeds u16"},
      {"x ^ 2 / 2", "operator bodies require exact polynomial expressions over lexical formals"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(failure("operator f(input x: 1, input y: 1): 1 = " + std::string(c.body) + ";\n"),
              c.message)
        << c.body;
  }
  EXPECT_EQ(failure("operator f(input x: 1): integer = x;\n"),
            "operator scalar contracts require ordinary real scalar types");
}

TEST(PureOperators, ReservedNames) {
  const auto reserved = [](std::vector<std::string> segments) {
    return is_reserved_operator_name(lang::name_path_from_segments(std::move(segments), {}));
  };
  EXPECT_TRUE(reserved({"grad"}));
  EXPECT_FALSE(reserved({"pkg", "grad"}));
  EXPECT_TRUE(reserved({"math", "sin"}));
  EXPECT_TRUE(reserved({"math", "clamp"}));
  EXPECT_TRUE(reserved({"transpose"}));
  EXPECT_TRUE(reserved({"componentwise_product"}));
  EXPECT_FALSE(reserved({"math", "pi"}));
  EXPECT_FALSE(reserved({"twice"}));
}

// ---- dimension aliases ---------------------------------------------------------------------

TEST(PureOperators, DimensionAliasesExpandInOperatorTypes) {
  EXPECT_EQ(digest_of_f("dimension Speed = m / s;\ndimension Accel = Speed / s;\n"
                        "operator f(input v: Speed, input t: s): Accel * s = v;\n"),
            digest_of_f("operator f(input v: m / s, input t: s): m / s = v;\n"));
  EXPECT_EQ(digest_of_f("dimension Accel = Speed / s;\ndimension Speed = m / s;\n"
                        "operator f(input a: Accel): Accel = a;\n"),
            digest_of_f("operator f(input a: m / s^2): m / s^2 = a;\n"));
  EXPECT_EQ(failure("dimension Loop = Loop * m;\noperator f(input x: 1): 1 = x;\n"),
            "dimension alias dependency cycle includes `Loop`");
  EXPECT_EQ(failure("dimension A = m;\noperator f(input x: 1): 1 = x;\n"),
            "dimension alias `A` cannot shadow a coherent-SI symbol");
  EXPECT_EQ(failure("dimension Speed = m / t;\noperator f(input x: 1): 1 = x;\n"),
            "unknown coherent-SI dimension symbol or alias `t` (unknown or private direct import)");
}

TEST(PureOperators, InputUnits) {
  struct Case {
    std::string_view unit;
    std::array<std::int32_t, 7> dimension;
    std::int32_t scale;
  };
  const Case cases[] = {
      {"kg", {1, 0, 0, 0, 0, 0, 0}, 0},    {"g", {1, 0, 0, 0, 0, 0, 0}, -3},
      {"mg", {1, 0, 0, 0, 0, 0, 0}, -6},   {"Mg", {1, 0, 0, 0, 0, 0, 0}, 3},
      {"m", {0, 1, 0, 0, 0, 0, 0}, 0},     {"mol", {0, 0, 0, 0, 0, 1, 0}, 0},
      {"ms", {0, 0, 1, 0, 0, 0, 0}, -3},   {"1/s", {0, 0, -1, 0, 0, 0, 0}, 0},
      {"cm^2", {0, 2, 0, 0, 0, 0, 0}, -4}, {"km/ms", {0, 1, -1, 0, 0, 0, 0}, 6},
  };
  for (const Case& c : cases) {
    const auto unit = parse_input_unit(
        *std::get<lang::expr::Quantity>(body_of("1[" + std::string(c.unit) + "]").kind).unit);
    ASSERT_TRUE(unit.has_value()) << c.unit << ": " << unit.error().message;
    EXPECT_EQ(*unit, (InputUnit{*core::dim_exponents_from_integers(c.dimension), c.scale}))
        << c.unit;
  }
  const auto root = parse_input_unit(body_of("mm ^ (1/3)"));
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->decimal_scale, -1);
  struct Refusal {
    std::string_view unit;
    std::string_view message;
  };
  const Refusal refusals[] = {
      {"kkg", "unknown input-unit symbol"},
      {"ohm", "unknown input-unit symbol"},
      {"k", "unknown input-unit symbol"},
      {"2 / s", "invalid input-unit expression"},
      {"m + s", "invalid input-unit expression"},
      {"m ^ (1/0)", "input-unit exponent must be an exact bounded rational"},
      {"km ^ (1/2)", "input-unit scale root is not an exact rational"},
  };
  for (const Refusal& r : refusals) {
    const auto unit = parse_input_unit(body_of(r.unit));
    ASSERT_FALSE(unit.has_value()) << r.unit;
    EXPECT_EQ(unit.error().message, r.message) << r.unit;
    EXPECT_EQ(unit.error().code, core::Code("ZT0603")) << r.unit;
  }
}

// ---- digests and the source identity ----------------------------------------------------------

TEST(PureOperators, DigestsIgnoreLayoutAndFollowMeaning) {
  const std::string plain = "operator f(input x: m, input y: m): m^2 = x * y + x ^ 2;\n";
  const std::string laid_out =
      "// squares\noperator   f(\n  input x : m,\n  input y : m\n) : m ^ 2 =\n"
      "  (x * y) + (x ^ 2);  // done\n";
  EXPECT_EQ(digest_of_f(plain), digest_of_f(laid_out));
  EXPECT_NE(digest_of_f(plain),
            digest_of_f("operator f(input x: m, input y: m): m^2 = y * x + x ^ 2;\n"));
  EXPECT_NE(digest_of_f(plain),
            digest_of_f("operator f(input x: m, input y: m): m^2 = x * y + x * x;\n"));
}

TEST(PureOperators, SourceUnitsWithOperatorsGetAnIdentity) {
  const std::string model = "model M() { observable o: 1 = 1; }\n";
  const auto identity = [&](std::string_view operators) {
    return source_unit_identity(parse(std::string(operators) + model));
  };
  const auto first = identity("operator twice(input x: m): m = 2 * x;\n");
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(*first, *identity("operator   twice( input x : m ) : m = (2 * x);  // doubled\n"));
  EXPECT_NE(*first, *identity("operator twice(input x: m): m = 3 * x;\n"));
  EXPECT_NE(*first, *source_unit_identity(parse(model)));
  EXPECT_TRUE(module_input_byte_count(parse("operator twice(input x: m): m = 2 * x;\n" + model))
                  .has_value());

  const auto refused = identity("operator twice(input x: m): m = x / 2;\n");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0603");
  EXPECT_EQ(refused.error().source_span()->file, kSourceIdentityLabel);
}

}  // namespace
}  // namespace zentar::compiler
