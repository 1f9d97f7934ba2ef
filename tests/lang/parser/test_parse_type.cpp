// Number literals, dimension expressions, types, value classes and the
// physical quantity rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parse_support.hpp"

namespace zentar::lang::test {
namespace {

// ---- dimensions ----------------------------------------------------------------

struct DimensionCase {
  std::string source;
  std::string shape;  // "" for a failure
  Diags diagnostics;
};

Diags at(std::string message, std::uint32_t start, std::uint32_t end) {
  return Diags{syntax(std::move(message), start, end)};
}

const char* const kFormMessage =
    "dimension must use `1`, dimension names, products, quotients, and exact rational powers";
const char* const kExponentMessage =
    "dimension exponent requires integer tokens bounded by 2147483647 and a positive denominator";

TEST(ParseDimension, Corpus) {
  const std::string long_exponent = std::string(256, '0') + "1";
  const std::vector<DimensionCase> cases = {
      {"m/s*kg", "(* (/ m s) kg)", {}},
      {"m*s/kg", "(/ (* m s) kg)", {}},
      {"1", "1", {}},
      {"(m)", "m", {}},
      {"Pkg.Length", "Pkg.Length", {}},
      {"Pkg . Length / T", "(/ Pkg.Length T)", {}},
      {"L^-2", "(^ L (neg 2))", {}},
      {"L^+2", "(^ L 2)", {}},
      {"L^(1/2)", "(^ L (/ 1 2))", {}},
      {"L^(-1/2)", "(^ L (/ (neg 1) 2))", {}},
      {"L^(0/1)", "(^ L (/ 0 1))", {}},
      {"L^0", "(^ L 0)", {}},
      {"L^2147483647", "(^ L 2147483647)", {}},
      {"(M*L)^(1/2)", "(^ (* M L) (/ 1 2))", {}},
      {"L^(1/-2)", "", at("expected integer dimension exponent with positive denominator", 5, 6)},
      {"L^(1/+2)", "", at("expected integer dimension exponent with positive denominator", 5, 6)},
      {"L^(1/0)", "", at(kExponentMessage, 5, 6)},
      {"L^2.5", "", at(kExponentMessage, 2, 5)},
      {"L^2147483648", "", at(kExponentMessage, 2, 12)},
      {"L^99999999999999999999999", "", at(kExponentMessage, 2, 25)},
      {"L^" + long_exponent, "",
       at("source resource limit exceeded: dimension exponent token exceeds 256 bytes", 2, 259)},
      {"L^", "", at("expected integer dimension exponent with positive denominator", 2, 2)},
      {"L^(1 2)", "", at("expected `/` in rational dimension exponent", 5, 6)},
      {"L^(1/2", "", at("expected `)` after rational dimension exponent", 6, 6)},
      {"(L", "", at("expected `)` after dimension", 2, 2)},
      {"2*L", "", at(kFormMessage, 0, 1)},
      {"1.0", "", at(kFormMessage, 0, 3)},
      {"L*2", "", at(kFormMessage, 2, 3)},
      {"*", "", at(kFormMessage, 0, 1)},
      {"", "", at(kFormMessage, 0, 0)},
      {"Pkg.", "", at("expected dimension name", 4, 4)},
      {"Pkg.1", "", at("expected dimension name", 4, 5)},
  };
  for (const DimensionCase& c : cases) {
    ParseRun<AstExpression> run = run_dimension(c.source);
    EXPECT_TRUE(run.lexical.empty()) << c.source;
    if (c.shape.empty()) {
      EXPECT_FALSE(run.value) << c.source << " gave " << shape(run.value);
      EXPECT_EQ(run.diagnostics, c.diagnostics) << c.source;
    } else {
      EXPECT_EQ(shape(run.value), c.shape) << c.source;
      EXPECT_EQ(run.diagnostics, Diags{}) << c.source;
      EXPECT_TRUE(run.at_end) << c.source;
    }
  }
}

TEST(ParseDimension, LiteralsAndRanges) {
  // "1" holds the value of "1.0"; leading zeros of an exponent vanish.
  ParseRun<AstExpression> one = run_dimension("1");
  ASSERT_TRUE(one.value);
  EXPECT_EQ(one.value->kind, AstExpressionKind(expr::Number{*parse_exact_decimal("1.0")}));
  ParseRun<AstExpression> padded = run_dimension("L^007");
  ParseRun<AstExpression> plain = run_dimension("L^7");
  ASSERT_TRUE(padded.value && plain.value);
  EXPECT_EQ(std::get<expr::Binary>(padded.value->kind).right->kind,
            std::get<expr::Binary>(plain.value->kind).right->kind);

  struct RangeCase {
    const char* source;
    TextRange whole;
    TextRange exponent;  // of the power's right side, when there is one
  };
  const RangeCase ranges[] = {
      {"L^(1/2)", {0, 7}, {2, 7}},
      {"L^-2", {0, 4}, {2, 4}},
      {"L^+2", {0, 4}, {2, 4}},
      {"( L ) ^ 2", {0, 9}, {8, 9}},
  };
  for (const RangeCase& c : ranges) {
    ParseRun<AstExpression> run = run_dimension(c.source);
    ASSERT_TRUE(run.value) << c.source;
    EXPECT_EQ(run.value->range, c.whole) << c.source;
    EXPECT_EQ(std::get<expr::Binary>(run.value->kind).right->range, c.exponent) << c.source;
  }
  ParseRun<AstExpression> paren = run_dimension("(m)");
  EXPECT_EQ(paren.value->range, (TextRange{0, 3}));
}

TEST(ParseDimension, OnePowerPerFactor) {
  ParseRun<AstExpression> run = run_dimension("L^2^3");
  EXPECT_EQ(shape(run.value), "(^ L 2)");
  EXPECT_EQ(run.stop, 3u);  // the second `^` is the caller's
}

TEST(ParseDimension, NestingLimit) {
  auto nested = [](std::size_t count) {
    return std::string(count, '(') + "m" + std::string(count, ')');
  };
  ParseRun<AstExpression> run = run_dimension(nested(256));
  EXPECT_EQ(shape(run.value), "m");
  run = run_dimension(nested(257));
  EXPECT_FALSE(run.value);
  EXPECT_EQ(run.diagnostics,
            at("source resource limit exceeded: dimension nesting exceeds 256", 256, 257));
}

// `count` factors joined by `*`: a left-leaning tree `count` levels high.
std::string product_of(std::size_t count, const std::string& first = "m") {
  std::string text = first;
  for (std::size_t i = 1; i < count; ++i) text += "*m";
  return text;
}

// m*(m*(...m...)): `count` parentheses, a tree `count` + 1 levels high.
std::string right_nested(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "m*(";
  text += "m";
  return text + std::string(count, ')');
}

TEST(ParseDimension, TreeHeightLimit) {
  constexpr const char* kHeight =
      "source resource limit exceeded: dimension tree exceeds 256 levels";
  constexpr const char* kExpressionHeight = "expression tree exceeds the 256-level limit";
  struct HeightCase {
    std::string source;
    bool is_expression;   // a number literal in the expression grammar
    const char* refusal;  // nullptr when accepted
  };
  // A power over m^(-1/2) stands 4 levels high; each `*` after it adds one.
  // A quantity stands one level above its unit and a sum one above that.
  const std::vector<HeightCase> cases = {
      {product_of(256), false, nullptr},
      {product_of(257) + " ;", false, kHeight},
      {"(" + product_of(256) + ")", false, nullptr},
      {right_nested(255), false, nullptr},
      {right_nested(256) + " ;", false, kHeight},
      {product_of(253, "m^(-1/2)"), false, nullptr},
      {product_of(254, "m^(-1/2)") + " ;", false, kHeight},
      {"(" + product_of(255) + ")^2", false, nullptr},
      {"(" + product_of(256) + ")^2 ;", false, kHeight},
      {"1 [" + product_of(255) + "]", true, nullptr},
      {"1 [" + product_of(256) + "]", true, kExpressionHeight},
      {"1 [" + product_of(254) + "] + a", true, nullptr},
      {"1 [" + product_of(255) + "] + a ;", true, kExpressionHeight},
  };
  for (const HeightCase& c : cases) {
    const std::string label = c.source.substr(c.source.size() - 12);
    ParseRun<AstExpression> run =
        c.is_expression ? run_expression(c.source) : run_dimension(c.source);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(run.value) << label;
      EXPECT_TRUE(run.diagnostics.empty()) << label;
      // Whatever the parser accepts, the tree validator accepts too.
      EXPECT_TRUE(validate_ast_expression(*run.value)) << label;
      continue;
    }
    EXPECT_FALSE(run.value) << label;
    ASSERT_EQ(run.diagnostics.size(), 1u) << label;
    EXPECT_EQ(run.diagnostics[0].message, c.refusal) << label;
  }
  // The refusal stands at the token after the factor that made the tree too
  // high.
  const std::string source = product_of(257) + " ;";
  const auto semicolon = static_cast<std::uint32_t>(source.size() - 1);
  EXPECT_EQ(run_dimension(source).diagnostics, at(kHeight, semicolon, semicolon + 1));
}

TEST(ParseDimension, QuantityLiterals) {
  ParseRun<AstExpression> run = run_expression("2 [m/s]");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(shape(run.value), "(qty 2 (/ m s))");
  EXPECT_EQ(run.value->range, (TextRange{0, 7}));
  EXPECT_EQ(run_expression("2 [m/s").diagnostics, at("expected `]` after input unit", 6, 6));
  EXPECT_EQ(run_expression("2 [2*m]").diagnostics, at(kFormMessage, 3, 4));
}

// ---- types ---------------------------------------------------------------------

std::string type_shape(const AstType& type);

std::string basis_shape(const AstNominalReference& basis) {
  return basis.dual ? "dual " + basis.path.text : basis.path.text;
}

std::string type_shape(const AstType& type) {
  return std::visit(
      [](const auto& k) -> std::string {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, type_kind::Named>) {
          return "named " + k.path.text;
        } else if constexpr (std::is_same_v<K, type_kind::Scalar>) {
          return std::string(core::ScalarDomain::Real == k.domain      ? "real "
                             : core::ScalarDomain::Complex == k.domain ? "complex "
                             : core::ScalarDomain::Integer == k.domain ? "integer "
                                                                       : "bool ") +
                 shape(k.dimension);
        } else if constexpr (std::is_same_v<K, type_kind::Vector>) {
          return "vector<" + type_shape(*k.element) + ", " + std::to_string(k.extent) + ">";
        } else if constexpr (std::is_same_v<K, type_kind::Tensor>) {
          std::string out = "tensor<" + type_shape(*k.element);
          for (std::uint32_t e : k.extents) out += ", " + std::to_string(e);
          return out + ">";
        } else if constexpr (std::is_same_v<K, type_kind::Array>) {
          return "array<" + type_shape(*k.element) + ", " + shape(k.extent) + ">";
        } else if constexpr (std::is_same_v<K, type_kind::Coordinates>) {
          return "coordinates<" + type_shape(*k.element) + ", " + basis_shape(k.basis) + ">";
        } else if constexpr (std::is_same_v<K, type_kind::Map>) {
          return "map<" + type_shape(*k.element) + ", " + basis_shape(k.source) + ", " +
                 basis_shape(k.target) + ">";
        } else if constexpr (std::is_same_v<K, type_kind::Counts>) {
          return "counts<" + k.path.text + ">";
        } else {
          return "index<" + k.path.text + ">";
        }
      },
      type.kind);
}

std::string type_shape(const std::optional<AstType>& type) {
  return type ? type_shape(*type) : std::string("<none>");
}

struct TypeCase {
  std::string source;
  std::string shape;  // "" for a failure
  Diags diagnostics;
};

TEST(ParseType, Corpus) {
  const std::vector<TypeCase> cases = {
      {"integer", "integer 1", {}},
      {"bool", "bool 1", {}},
      {"complex<V>", "complex V", {}},
      {"complex<L/T>", "complex (/ L T)", {}},
      {"m", "named m", {}},
      {"Pkg.Mode", "named Pkg.Mode", {}},
      {"m/s", "real (/ m s)", {}},
      {"1", "real 1", {}},
      {"(M*L)^(1/2)", "real (^ (* M L) (/ 1 2))", {}},
      {"vector<m, 3>", "vector<named m, 3>", {}},
      {"tensor<1, 2, 2, 2, 2>", "tensor<real 1, 2, 2, 2, 2>", {}},
      {"array<1, n + 1>", "array<real 1, (+ n 1)>", {}},
      {"array<vector<1, 3>, 4>", "array<vector<real 1, 3>, 4>", {}},
      {"map<1, S, dual<T>>", "map<real 1, S, dual T>", {}},
      {"coordinates<complex<1>, dual<P.S>>", "coordinates<complex 1, dual P.S>", {}},
      {"counts<S>", "counts<S>", {}},
      {"index<P.I>", "index<P.I>", {}},
      {"vector<1, 3, 3>", "", at("vector and array require exactly one extent", 11, 12)},
      {"tensor<1, 2, 2, 2, 2, 2>", "",
       at("source resource limit exceeded: spatial tensor rank exceeds 4", 20, 21)},
      {"vector<1, 0>", "", at("type extent must be a positive u32 integer", 10, 11)},
      {"vector<1, 4294967296>", "", at("type extent must be a positive u32 integer", 10, 20)},
      {"vector<1, 1.5>", "",
       at("positive integer type extent must be an unsigned integer", 10, 13)},
      {"vector<1, n>", "", at("expected positive integer type extent", 10, 11)},
      {"vector<1 3>", "", at("expected `,` before type extent", 9, 10)},
      {"vector<1, 3", "", at("expected `>` after type extents", 11, 11)},
      {"vector 1", "", at("expected `<` after type constructor", 7, 8)},
      {"array<1, n, m>", "", at("expected `>` after array extent", 10, 11)},
      {"array<1, if c then 1 else 2>", "", at("conditional operand requires parentheses", 9, 11)},
      {"array<1, not c>", "",
       at("Boolean negation in an arithmetic or comparison operand requires parentheses", 9, 12)},
      {"complex V", "", at("expected `<` after complex", 8, 9)},
      {"complex<V", "", at("expected `>` after complex dimension", 9, 9)},
      {"coordinates<vector<1, 3>, S>", "",
       at("finite component types require a scalar component type", 12, 18)},
      {"map<index<I>, S, T>", "",
       at("finite component types require a scalar component type", 4, 9)},
      {"coordinates<1 S>", "", at("expected `,` before finite basis", 14, 15)},
      {"map<1, S>", "", at("expected `,` before output basis", 8, 9)},
      {"map<1, S, dual T>", "", at("expected `<` after dual", 15, 16)},
      {"map<1, S, dual<T,>", "", at("expected `>` after dual basis", 16, 17)},
      {"map<1, S, 2>", "", at("expected finite space declaration", 10, 11)},
      {"counts<1>", "", at("expected nominal type declaration", 7, 8)},
      {"counts S", "", at("expected `<` before nominal type declaration", 7, 8)},
      {"index<S", "", at("expected `>` after nominal type", 7, 7)},
      {"2*m", "", at(kFormMessage, 0, 1)},
  };
  for (const TypeCase& c : cases) {
    ParseRun<AstType> run = run_type(c.source);
    EXPECT_TRUE(run.lexical.empty()) << c.source;
    if (c.shape.empty()) {
      EXPECT_FALSE(run.value) << c.source << " gave " << type_shape(run.value);
      EXPECT_EQ(run.diagnostics, c.diagnostics) << c.source;
    } else {
      EXPECT_EQ(type_shape(run.value), c.shape) << c.source;
      EXPECT_EQ(run.diagnostics, Diags{}) << c.source;
      EXPECT_TRUE(run.at_end) << c.source;
    }
  }
}

TEST(ParseType, RangesAndUnitDimension) {
  ParseRun<AstType> run = run_type("integer");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->range, (TextRange{0, 7}));
  const auto& scalar = std::get<type_kind::Scalar>(run.value->kind);
  EXPECT_EQ(scalar.dimension.range, (TextRange{0, 7}));
  EXPECT_EQ(scalar.dimension.kind, AstExpressionKind(expr::Number{*parse_exact_decimal("1")}));

  struct RangeCase {
    const char* source;
    TextRange range;
  };
  const RangeCase ranges[] = {
      {"complex< V >", {0, 12}},
      {"vector<1, 3>", {0, 12}},
      {"m / s", {0, 5}},
      {"P . T", {0, 5}},
      {"counts<S>", {0, 9}},
      {"array<1, n>", {0, 11}},
      {"map<1, S, dual<T>>", {0, 18}},
  };
  for (const RangeCase& c : ranges) {
    ParseRun<AstType> r = run_type(c.source);
    ASSERT_TRUE(r.value) << c.source;
    EXPECT_EQ(r.value->range, c.range) << c.source;
  }
}

TEST(ParseType, ArrayExtentEndsAtComparison) {
  ParseRun<AstType> run = run_type("array<1, n > 2>");
  EXPECT_EQ(type_shape(run.value), "array<real 1, n>");
  EXPECT_EQ(run.stop, 13u);  // the "2" is left for the caller
}

// The validated constructor has the last word; its refusal is reported at the
// closing `>`.
TEST(ParseType, CheckedConstructorRefusals) {
  struct Case {
    const char* source;
    AstTypeKind kind;
  };
  auto real = [](TextRange range) {
    return AstType{
        type_kind::Scalar{core::ScalarDomain::Real,
                          make_expression(expr::Number{*parse_exact_decimal("1.0")}, range)},
        range, std::nullopt};
  };
  const Case cases[] = {
      {"tensor<1, 3>", type_kind::Tensor{real({7, 8}), {3}}},
      {"vector<1, 4294967295>", type_kind::Vector{4294967295u, real({7, 8})}},
  };
  for (const Case& c : cases) {
    const std::uint32_t end = static_cast<std::uint32_t>(std::string_view(c.source).size());
    AstResult<AstType> direct = new_checked_ast_type(c.kind, TextRange{0, end});
    ASSERT_FALSE(direct) << c.source;
    ParseRun<AstType> run = run_type(c.source);
    EXPECT_FALSE(run.value) << c.source;
    EXPECT_EQ(run.diagnostics, at(direct.error().message, end - 1, end)) << c.source;
  }
}

TEST(ParseType, NestingLimit) {
  // The 257th level is refused before anything inside it is read.
  std::string source;
  for (int i = 0; i < 256; ++i) source += "array<";
  const std::uint32_t innermost = static_cast<std::uint32_t>(source.size());
  source += "1";
  for (int i = 0; i < 256; ++i) source += ", n>";
  ParseRun<AstType> run = run_type(source);
  EXPECT_FALSE(run.value);
  EXPECT_EQ(run.diagnostics, at("source resource limit exceeded: type nesting exceeds 256",
                                innermost, innermost + 1));

  // 256 levels (depth 0 to 255) pass the grammar's own bound.
  source.clear();
  for (int i = 0; i < 255; ++i) source += "array<";
  source += "1";
  for (int i = 0; i < 255; ++i) source += ", n>";
  run = run_type(source);
  for (const Diag& d : run.diagnostics) {
    EXPECT_NE(d.message, "source resource limit exceeded: type nesting exceeds 256");
  }
}

// ---- value classes and physical quantities --------------------------------------

TEST(ParseType, ValueClasses) {
  auto run_class = [](const char* source) {
    return run_rule(source, [](Parser& p) { return parse_value_class(p); });
  };
  EXPECT_EQ(run_class("scalar").value, AstOperatorType(operator_type::Scalar{}));
  EXPECT_EQ(run_class("spatial[3]").value,
            AstOperatorType(operator_type::Spatial{"3", 3, TextRange{8, 9}}));
  EXPECT_EQ(run_class("spatial [ 18446744073709551615 ]").value,
            AstOperatorType(operator_type::Spatial{"18446744073709551615", 18446744073709551615u,
                                                   TextRange{10, 30}}));
  ParseRun<AstOperatorType> typed = run_class("m/s");
  ASSERT_TRUE(typed.value);
  EXPECT_EQ(type_shape(std::get<operator_type::Type>(*typed.value).type), "real (/ m s)");

  struct Case {
    const char* source;
    Diags diagnostics;
  };
  const Case failures[] = {
      {"spatial[3.0]", at("spatial rank must be an exact unsigned integer", 8, 11)},
      {"spatial[18446744073709551616]",
       at("spatial rank must be an exact unsigned integer", 8, 28)},
      {"spatial 3", at("expected `[` after `spatial`", 8, 9)},
      {"spatial[]", at("expected spatial rank", 8, 9)},
      {"spatial[3", at("expected `]` after spatial rank", 9, 9)},
      {"vector<1, 0>", at("type extent must be a positive u32 integer", 10, 11)},
  };
  for (const Case& c : failures) {
    ParseRun<AstOperatorType> run = run_class(c.source);
    EXPECT_FALSE(run.value) << c.source;
    EXPECT_EQ(run.diagnostics, c.diagnostics) << c.source;
  }
}

TEST(ParseType, ScalarPhysical) {
  auto run_physical = [](const char* source) {
    return run_rule(source, [](Parser& p) { return parse_scalar_physical(p); });
  };
  ParseRun<connector_quantities::ScalarPhysical> run =
      run_physical("scalar_physical(across v: V, through i: A/s)");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->across, "v");
  EXPECT_EQ(run.value->through, "i");
  EXPECT_EQ(type_shape(run.value->across_type), "named V");
  EXPECT_EQ(type_shape(run.value->through_type), "real (/ A s)");

  struct Case {
    const char* source;
    Diags diagnostics;
  };
  const Case failures[] = {
      {"scalar_physical(across v: 1, through v: 1)",
       at("physical quantity names must be distinct", 41, 42)},
      {"physical(across v: 1)", at("expected `scalar_physical`", 0, 8)},
      {"scalar_physical across", at("expected `(` after `scalar_physical`", 16, 22)},
      {"scalar_physical(through i: 1)", at("expected `across`", 16, 23)},
      {"scalar_physical(across 1)", at("expected across quantity name", 23, 24)},
      {"scalar_physical(across v 1)", at("expected `:` before across type", 25, 26)},
      {"scalar_physical(across v: 1 through)", at("expected `,` between physical types", 28, 35)},
      {"scalar_physical(across v: 1, i: 1)", at("expected `through`", 29, 30)},
      {"scalar_physical(across v: 1, through : 1)", at("expected through quantity name", 37, 38)},
      {"scalar_physical(across v: 1, through i 1)", at("expected `:` before through type", 39, 40)},
      {"scalar_physical(across v: 1, through i: 1;",
       at("expected `)` after physical types", 41, 42)},
  };
  for (const Case& c : failures) {
    ParseRun<connector_quantities::ScalarPhysical> r = run_physical(c.source);
    EXPECT_FALSE(r.value) << c.source;
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.source;
  }
}

TEST(ParseType, QuantityFieldsAndConnectorChecks) {
  auto run_field = [](const char* source) {
    return run_rule(source, [](Parser& p) { return parse_quantity_field(p, "flux"); });
  };
  ParseRun<AstQuantityField> run = run_field("q: W/m^2");
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->name, "q");
  EXPECT_EQ(shape(*run.value->dimension), "(/ W (^ m 2))");
  EXPECT_EQ(run_field("1: W").diagnostics, at("expected flux quantity name", 0, 1));
  EXPECT_EQ(run_field("q W").diagnostics, at("expected `:` before quantity dimension", 2, 3));
  EXPECT_EQ(run_field("q: 2").diagnostics, at(kFormMessage, 3, 4));

  ParseFixture f("pairing }");
  next_token(f.parser());
  EXPECT_TRUE(require_pairing_field(f.parser(), true));
  EXPECT_EQ(require_frame_field(f.parser(), ConnectorFrame::Spatial), ConnectorFrame::Spatial);
  EXPECT_TRUE(require_connector_field(
      f.parser(), AstQuantityField{"t", make_expression(expr::Name{"m"}, TextRange{0, 1})},
      "trace"));
  EXPECT_TRUE(f.diagnostics().empty());
  EXPECT_FALSE(require_pairing_field(f.parser(), false));
  EXPECT_FALSE(require_frame_field(f.parser(), std::nullopt));
  EXPECT_FALSE(require_connector_field(f.parser(), std::nullopt, "trace"));
  EXPECT_FALSE(require_connector_field(f.parser(), std::nullopt, "flux"));
  EXPECT_EQ(f.diagnostics(),
            (Diags{syntax("field-physical Connector requires exactly one `pairing` field", 0, 7),
                   syntax("field-physical Connector requires exactly one `frame` field", 0, 7),
                   syntax("field-physical Connector requires exactly one `trace` field", 0, 7),
                   syntax("field-physical Connector requires exactly one `flux` field", 0, 7)}));
}

}  // namespace
}  // namespace zentar::lang::test
