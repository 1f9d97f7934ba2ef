#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lang/ast/type.hpp"

namespace zentar::lang {
namespace {

using core::ScalarDomain;

constexpr TextRange kRange{2, 9};

AstExpression number(std::string coefficient, std::int64_t exponent10 = 0) {
  return make_expression(expr::Number{DecimalLiteral{std::move(coefficient), exponent10, false}},
                         kRange);
}
AstExpression parsed(std::string_view text) {
  return make_expression(expr::Number{parse_exact_decimal(text).value()}, kRange);
}
AstExpression name(std::string text) {
  return make_expression(expr::Name{std::move(text)}, kRange);
}
AstExpression quotient(AstExpression left, AstExpression right) {
  return make_expression(expr::Binary{AstBinaryOperator::Div, std::move(left), std::move(right)},
                         kRange);
}
NamePath path(std::string text) {
  return name_path_from_segment(std::move(text), kRange);
}
AstType node(AstTypeKind kind) {
  return AstType{std::move(kind), kRange, std::nullopt};
}

// A real scalar whose dimension is a Number literal.
AstType real() {
  return node(type_kind::Scalar{ScalarDomain::Real, number("1")});
}
AstType scalar(ScalarDomain domain, AstExpression dimension) {
  return node(type_kind::Scalar{domain, std::move(dimension)});
}
AstType vector(std::uint32_t extent, AstType element) {
  return node(type_kind::Vector{extent, std::move(element)});
}
AstType tensor(std::vector<std::uint32_t> extents, AstType element) {
  return node(type_kind::Tensor{std::move(element), std::move(extents)});
}
AstType array(AstExpression extent, AstType element) {
  return node(type_kind::Array{std::move(element), std::move(extent)});
}
AstType coordinates(AstType element) {
  return node(type_kind::Coordinates{std::move(element), AstNominalReference{path("B"), false}});
}
AstType map(AstType element) {
  return node(type_kind::Map{std::move(element), AstNominalReference{path("S"), false},
                             AstNominalReference{path("T"), true}});
}
AstType counts() {
  return node(type_kind::Counts{path("C")});
}
AstType index() {
  return node(type_kind::Index{path("I")});
}

// An Array chain of `wrappers` nodes with name extents around a real scalar.
AstType nested_arrays(std::size_t wrappers) {
  AstType type = real();
  for (std::size_t i = 0; i < wrappers; ++i) type = array(name("n"), std::move(type));
  return type;
}

AstResult<AstType> build(AstType type) {
  return new_checked_ast_type(std::move(type.kind), kRange);
}

constexpr const char* kElements =
    "source resource limit exceeded: mathematical type has more than 65536 elements";
constexpr const char* kExtent = "type extent must be a positive u32 integer";
constexpr const char* kTensor =
    "tensor requires two to four extents; use vector for one spatial axis";
constexpr const char* kComponent = "vector and tensor components require a scalar type";
constexpr const char* kDiscrete =
    "nominal discrete types do not admit outer arrays or spatial axes";
constexpr const char* kCoordinates = "finite coordinates cannot acquire implicit axes";
constexpr const char* kMaps = "finite maps cannot acquire implicit axes";
constexpr const char* kDimensionless = "integer type is dimensionless";
constexpr const char* kNesting = "source resource limit exceeded: type nesting exceeds 256";

struct Case {
  const char* label;
  AstType type;
  const char* message;  // nullptr: accepted
};

TEST(NewCheckedAstType, WalkAcceptsAndRefusesWithExactMessages) {
  std::vector<Case> cases;
  cases.push_back({"vector of 65536", vector(65536, real()), nullptr});
  cases.push_back({"tensor 256 x 257", tensor({256, 257}, real()), kElements});
  cases.push_back(
      {"array 21846 of vector 3", array(number("21846"), vector(3, real())), kElements});
  cases.push_back({"array 21845 of vector 3", array(number("21845"), vector(3, real())), nullptr});
  cases.push_back({"array of name extent", array(name("n"), vector(65536, real())), nullptr});
  cases.push_back({"array extent 0", array(number("0"), real()), kExtent});
  cases.push_back({"array extent 2^32", array(number("4294967296"), real()), kExtent});
  cases.push_back({"array extent 2.5", array(parsed("2.5"), real()), kExtent});
  cases.push_back({"array extent 2^32 - 1", array(number("4294967295"), real()), kElements});
  cases.push_back({"array extent 1e1", array(number("1", 1), vector(6553, real())), nullptr});
  cases.push_back({"tensor of one extent", tensor({3}, real()), kTensor});
  cases.push_back({"tensor of five extents", tensor({2, 2, 2, 2, 2}, real()), kTensor});
  cases.push_back({"tensor of four extents", tensor({2, 2, 2, 2}, real()), nullptr});
  cases.push_back({"tensor 2 x 0", tensor({2, 0}, real()), kExtent});
  cases.push_back({"vector of 0", vector(0, real()), kExtent});
  cases.push_back({"array of coordinates", array(number("2"), coordinates(real())), kCoordinates});
  cases.push_back({"vector of map", vector(2, map(real())), kComponent});
  cases.push_back({"array of map", array(name("n"), map(real())), kMaps});
  cases.push_back({"map of real", map(real()), nullptr});
  cases.push_back({"coordinates of vector", coordinates(vector(3, real())), kComponent});
  cases.push_back({"coordinates of index", coordinates(index()), nullptr});
  cases.push_back({"vector 3 of index", vector(3, index()), kDiscrete});
  cases.push_back({"vector 1 of index", vector(1, index()), kDiscrete});
  cases.push_back({"array n of counts", array(name("n"), counts()), kDiscrete});
  cases.push_back({"vector of counts", vector(3, counts()), kComponent});
  cases.push_back({"bare counts", counts(), nullptr});
  cases.push_back({"integer 1", scalar(ScalarDomain::Integer, parsed("1")), nullptr});
  cases.push_back({"integer 1.0", scalar(ScalarDomain::Integer, parsed("1.0")), nullptr});
  cases.push_back({"integer 2", scalar(ScalarDomain::Integer, number("2")), kDimensionless});
  cases.push_back({"integer 1.5", scalar(ScalarDomain::Integer, parsed("1.5")), kDimensionless});
  cases.push_back({"integer of name", scalar(ScalarDomain::Integer, name("one")), kDimensionless});
  cases.push_back({"boolean 2", scalar(ScalarDomain::Boolean, number("2")), kDimensionless});
  cases.push_back({"complex Length", scalar(ScalarDomain::Complex, name("Length")), nullptr});
  cases.push_back({"255 arrays", nested_arrays(255), nullptr});
  cases.push_back({"256 arrays", nested_arrays(256), kNesting});
  // The outermost offence wins over anything below it.
  cases.push_back({"array 0 of coordinates", array(number("0"), coordinates(real())), kExtent});
  cases.push_back({"vector 0 of counts", vector(0, counts()), kComponent});
  cases.push_back({"tensor 1 of map", tensor({1}, map(real())), kComponent});

  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    const AstResult<AstType> built = build(std::move(c.type));
    if (c.message == nullptr) {
      EXPECT_TRUE(built.has_value()) << built.error().message;
    } else {
      ASSERT_FALSE(built.has_value());
      EXPECT_EQ(built.error().message, c.message);
    }
  }
}

TEST(NewCheckedAstType, ElementCountBoundaryIs65536) {
  EXPECT_TRUE(build(array(number("16384"), vector(4, real()))).has_value());
  EXPECT_TRUE(build(tensor({256, 256}, real())).has_value());
  const auto over = build(array(number("16385"), vector(4, real())));
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, kElements);
}

TEST(NewCheckedAstType, ForwardsRangeNameAndExpressionErrors) {
  const auto reversed = new_checked_ast_type(type_kind::Named{path("Length")}, TextRange{5, 3});
  ASSERT_FALSE(reversed.has_value());
  EXPECT_EQ(reversed.error(), check_text_range(5, 3).error());

  const NamePath bad_path = path("1x");
  const auto bad_name = build(node(type_kind::Named{bad_path}));
  ASSERT_FALSE(bad_name.has_value());
  EXPECT_EQ(bad_name.error(), validate_name_path(bad_path).error());

  // A bad basis path is reported before the coordinates-position check.
  AstType bad_basis = coordinates(real());
  std::get<type_kind::Coordinates>(bad_basis.kind).basis.path = bad_path;
  const auto nested = build(array(number("2"), std::move(bad_basis)));
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(nested.error(), validate_name_path(bad_path).error());

  const AstExpression bad_dimension = name("2x");
  ASSERT_FALSE(validate_ast_expression(bad_dimension).has_value());
  const auto bad_scalar = build(scalar(ScalarDomain::Complex, bad_dimension));
  ASSERT_FALSE(bad_scalar.has_value());
  EXPECT_EQ(bad_scalar.error(), validate_ast_expression(bad_dimension).error());

  const auto bad_extent = build(array(bad_dimension, real()));
  ASSERT_FALSE(bad_extent.has_value());
  EXPECT_EQ(bad_extent.error(), validate_ast_expression(bad_dimension).error());
}

TEST(NewCheckedAstType, NormalizesRealScalarsWrittenAsNames) {
  const auto named = new_checked_ast_type(scalar(ScalarDomain::Real, name("Length")).kind, {1, 7});
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(named->tag(), AstTypeTag::Named);
  EXPECT_EQ(std::get<type_kind::Named>(named->kind).path, path("Length"));
  EXPECT_EQ(named->range, (TextRange{1, 7}));
  EXPECT_FALSE(named->value_type.has_value());

  const AstExpression ratio = quotient(name("Length"), name("Time"));
  const auto kept = build(scalar(ScalarDomain::Real, ratio));
  ASSERT_TRUE(kept.has_value());
  ASSERT_EQ(kept->tag(), AstTypeTag::Scalar);
  EXPECT_EQ(std::get<type_kind::Scalar>(kept->kind).dimension, ratio);

  // Only the root is normalized; a Real element written as a name stays a scalar.
  const auto wrapped = build(vector(3, scalar(ScalarDomain::Real, name("Length"))));
  ASSERT_TRUE(wrapped.has_value());
  EXPECT_EQ(std::get<type_kind::Vector>(wrapped->kind).element->tag(), AstTypeTag::Scalar);

  // A bound value type never survives construction.
  AstType bound = vector(3, real());
  bound.value_type = core::Box<core::ValueType>(core::plain_integer_type());
  EXPECT_FALSE(build(std::move(bound))->value_type.has_value());
}

TEST(TypeReferenceFromExpression, NamesPathsAndDimensions) {
  const AstType from_name =
      type_reference_from_expression(make_expression(expr::Name{"Length"}, TextRange{4, 10}));
  EXPECT_EQ(from_name.kind,
            AstTypeKind(type_kind::Named{name_path_from_segment("Length", TextRange{4, 10})}));
  EXPECT_EQ(from_name.range, (TextRange{4, 10}));

  // A path keeps its own range, which may differ from the expression's.
  const NamePath dotted = name_path_from_segments("units", "Length", TextRange{1, 2});
  const AstType from_path =
      type_reference_from_expression(make_expression(expr::Path{dotted}, TextRange{0, 12}));
  EXPECT_EQ(from_path.kind, AstTypeKind(type_kind::Named{dotted}));
  EXPECT_EQ(from_path.range, (TextRange{0, 12}));

  // Nothing is validated: a malformed name is carried as it is.
  const AstExpression ratio = quotient(name("9bad"), number("2"));
  const AstType from_ratio = type_reference_from_expression(ratio);
  EXPECT_EQ(from_ratio.kind, AstTypeKind(type_kind::Scalar{ScalarDomain::Real, ratio}));
  EXPECT_EQ(from_ratio.range, kRange);
  EXPECT_FALSE(from_ratio.value_type.has_value());
}

TEST(NominalReference, ReadsAndWritesDualBases) {
  const auto positional = [](std::vector<AstExpression> values) {
    return make_expression(expr::Call{path("dual"), call_args::Positional{std::move(values)}},
                           kRange);
  };
  const auto read = nominal_reference_from_expression(positional({name("basis")}));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (AstNominalReference{path("basis"), true}));
  EXPECT_EQ(nominal_reference_from_expression(name("basis")),
            (AstNominalReference{path("basis"), false}));

  std::vector<AstNamedArgument> named;
  named.push_back(AstNamedArgument{AstComments{}, "of", name("basis"), kRange});
  const std::vector<AstExpression> refused = {
      positional({name("basis"), name("other")}),
      make_expression(expr::Call{path("dual"), call_args::Named{std::move(named)}}, kRange),
      positional({positional({name("basis")})}),
      make_expression(expr::Call{name_path_from_segments("m", "dual", kRange),
                                 call_args::Positional{{name("basis")}}},
                      kRange),
      make_expression(expr::Binary{AstBinaryOperator::Add, number("1"), name("basis")}, kRange),
  };
  for (const AstExpression& e : refused) {
    EXPECT_FALSE(nominal_reference_from_expression(e).has_value()) << core::debug_render(e);
  }

  const TextRange at{3, 8};
  const auto written = nominal_reference_to_expression({path("basis"), true}, at);
  ASSERT_TRUE(written.has_value()) << written.error().message;
  const AstExpression inner = make_expression(expr::Path{path("basis")}, at);
  EXPECT_EQ(*written, make_expression(expr::Call{name_path_from_segment("dual", at),
                                                 call_args::Positional{{inner}}},
                                      at));
  EXPECT_EQ(nominal_reference_to_expression({path("basis"), false}, at), inner);
  EXPECT_FALSE(nominal_reference_to_expression({path("basis"), false}, TextRange{8, 3}));
}

TEST(AstTypeDimensionExpression, SharesOneLiteralForDiscreteTypes) {
  const AstExpression& one = shared_unit_literal();
  EXPECT_EQ(one, make_expression(expr::Number{DecimalLiteral{"1", 0, false}}, TextRange{0, 0}));

  std::vector<const AstExpression*> seen(8, nullptr);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      threads.emplace_back([&seen, i] { seen[i] = &shared_unit_literal(); });
    }
  }
  for (const AstExpression* p : seen) EXPECT_EQ(p, &one);

  EXPECT_EQ(ast_type_dimension_expression(counts()), &one);
  EXPECT_EQ(ast_type_dimension_expression(coordinates(index())), &one);
  EXPECT_EQ(ast_type_dimension_expression(node(type_kind::Named{path("Length")})), nullptr);
  const AstType nested = array(name("n"), tensor({2, 2}, scalar(ScalarDomain::Complex, name("L"))));
  const AstExpression* dimension = ast_type_dimension_expression(nested);
  ASSERT_NE(dimension, nullptr);
  EXPECT_EQ(*dimension, name("L"));
}

TEST(CheckSourceTypeLimits, AxesAndComponents) {
  const auto with_extents = [](std::vector<std::uint32_t> extents, std::size_t array_rank) {
    core::ValueType type = core::plain_integer_type();
    type.shape.extents = std::move(extents);
    type.array_rank = array_rank;
    return type;
  };
  constexpr const char* kAxes = "mathematical type exceeds source nesting or spatial-rank limits";
  constexpr const char* kComponents = "source type exceeds the 65536-component limit";
  struct LimitCase {
    const char* label;
    core::ValueType type;
    const char* message;
  };
  const std::vector<LimitCase> cases = {
      {"no extents", with_extents({}, 0), nullptr},
      {"255 array axes", with_extents(std::vector<std::uint32_t>(255, 1), 255), nullptr},
      {"256 array axes", with_extents(std::vector<std::uint32_t>(256, 1), 256), kAxes},
      {"four spatial axes", with_extents({2, 2, 2, 2}, 0), nullptr},
      {"five spatial axes", with_extents({1, 1, 1, 1, 1}, 0), kAxes},
      {"fewer extents than array axes", with_extents({3}, 2), kAxes},
      {"65536 components", with_extents({256, 256}, 1), nullptr},
      {"65537 components", with_extents({65537}, 1), kComponents},
      {"64-bit overflow", with_extents({4294967295u, 4294967295u, 4294967295u}, 0), kComponents},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.label);
    const AstCheck check = check_source_type_limits(c.type);
    const std::optional<std::string> message = source_type_limit_message(c.type);
    if (c.message == nullptr) {
      EXPECT_TRUE(check.has_value());
      EXPECT_FALSE(message.has_value());
    } else {
      ASSERT_FALSE(check.has_value());
      EXPECT_EQ(check.error().message, c.message);
      EXPECT_EQ(message, c.message);
    }
  }
}

TEST(AstType, CopyIsDeepAndDebugNamesEveryLevel) {
  const AstType original = build(vector(3, scalar(ScalarDomain::Integer, number("1")))).value();
  AstType copy = original;
  EXPECT_EQ(copy, original);
  std::get<type_kind::Vector>(copy.kind).element->range = TextRange{0, 1};
  EXPECT_NE(copy, original);

  const std::string text = core::debug_render(original);
  EXPECT_TRUE(
      text.starts_with("AstType { kind: Vector { extent: 3, element: AstType { kind: "
                       "Scalar { domain: Integer, dimension: AstExpression {"))
      << text;
  EXPECT_TRUE(
      text.ends_with(", value_type: None } }, range: TextRange { start: 2, end: 9 }, "
                     "value_type: None }"))
      << text;
  const std::string reference = core::debug_render(AstNominalReference{path("B"), true});
  EXPECT_TRUE(reference.starts_with("AstNominalReference { path: NamePath {")) << reference;
  EXPECT_TRUE(reference.ends_with(", dual: true }")) << reference;
}

}  // namespace
}  // namespace zentar::lang
