#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::lang {
namespace {

using namespace test;

constexpr const char* kBadExpression = "expression name `1bad` is not an Zentar identifier";
constexpr const char* kRole = "nominal type binding has a different declaration role";
constexpr const char* kValueRole = "nominal constructor has a different value role";
constexpr const char* kArity = "nominal constructor has a different basis arity";
constexpr const char* kExactName =
    "nominal constructor binding requires its exact declaration name and duality";
constexpr const char* kDefinitionArity = "nominal definition has a different constructor or arity";

AstExpression call(std::string callee, std::vector<AstExpression> arguments) {
  return make_expression(
      expr::Call{path({std::move(callee)}), call_args::Positional{std::move(arguments)}}, kRange);
}
AstExpression qualified(std::initializer_list<std::string> segments) {
  return make_expression(expr::Path{path(segments)}, kRange);
}
AstExpression dual(AstExpression basis) {
  std::vector<AstExpression> arguments;
  arguments.push_back(std::move(basis));
  return call("dual", std::move(arguments));
}
std::vector<AstExpression> args(std::vector<AstExpression> values) {
  return values;
}

std::vector<NamePath> tags(std::size_t count) {
  std::vector<NamePath> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(path({"t" + std::to_string(i)}));
  return out;
}

AstLet let_of(AstExpression value, bool is_public = false) {
  return AstLet{{},     "s",          std::nullopt, std::nullopt, std::nullopt, std::move(value),
                kRange, std::nullopt, is_public};
}

// ---- kernel values the bindings are checked against ------------------------

const core::FiniteSpaceId kSpace{core::Ulid{1, 1}};
const core::FiniteSpaceId kOther{core::Ulid{1, 2}};
core::FiniteBasis basis(bool is_dual = false, core::FiniteSpaceId space = kSpace) {
  return core::FiniteBasis{space, 3, is_dual, std::nullopt};
}
core::ValueType coordinates(bool is_dual = false) {
  return *core::coordinates_value_type(basis(is_dual), core::ScalarDomain::Real,
                                       core::DimExponents::dimensionless());
}
core::ValueType linear_map(core::FiniteBasis source, core::FiniteBasis target,
                           core::ScalarDomain domain = core::ScalarDomain::Real,
                           core::DimExponents dimension = core::DimExponents::dimensionless()) {
  return *core::linear_map_value_type(source, target, domain, dimension);
}
core::ValueType counts() {
  return *core::counts_value_type(kSpace, 3);
}
core::ValueType index_type() {
  return *schema::index_set_value_type(*schema::new_index_set(core::IndexSetId{{2, 1}}, 4));
}
schema::EnumDefinition color(std::uint64_t id = 1) {
  return *schema::build_enumeration(core::EnumId{{3, id}},
                                    std::vector<std::string>{"red", "green", "blue"});
}
core::ValueType enum_type() {
  return *schema::enum_value_type(color());
}

AstType named_type() {
  return AstType{type_kind::Named{path({"Color"})}, kRange, std::nullopt};
}
AstType coordinates_type(bool is_dual = false) {
  return AstType{type_kind::Coordinates{real_type(), {path({"S"}), is_dual}}, kRange, std::nullopt};
}
AstType map_type(bool source_dual, bool target_dual) {
  return AstType{
      type_kind::Map{real_type(), {path({"S"}), source_dual}, {path({"S"}), target_dual}}, kRange,
      std::nullopt};
}
AstType counts_type() {
  return AstType{type_kind::Counts{path({"S"})}, kRange, std::nullopt};
}
AstType index_ast_type() {
  return AstType{type_kind::Index{path({"I"})}, kRange, std::nullopt};
}

// ---- enumerations ----------------------------------------------------------

TEST(NewEnum, TagCountLimits) {
  EXPECT_TRUE(new_enum("E", tags(65536), kRange, false));
  // The count is refused before any tag is looked at.
  std::vector<NamePath> over = tags(65537);
  over[0] = path({"1bad"});
  EXPECT_EQ(message_of(new_enum("E", std::move(over), kRange, false)),
            "enum requires between 1 and 65536 tags");
  EXPECT_EQ(message_of(new_enum("E", {}, kRange, false)), "enum requires between 1 and 65536 tags");
}

TEST(NewEnum, ChecksInOrder) {
  constexpr const char* kOneIdentifier = "enum tag requires one non-wildcard identifier";
  run_cases({
      {"invalid tag path",
       [] {
         return message_of(new_enum("E", {path({"a"}), path({"1b"})}, kRange, false));
       },
       id_message("NamePath segment", "1b")},
      // b repeats an earlier tag, but the two segments are found first.
      {"qualified tag",
       [] {
         return message_of(new_enum("E", {path({"b"}), path({"a", "b"})}, kRange, false));
       },
       kOneIdentifier},
      {"wildcard tag", [] { return message_of(new_enum("E", {path({"_"})}, kRange, false)); },
       kOneIdentifier},
      {"duplicate",
       [] {
         return message_of(new_enum("E", {path({"a"}), path({"b"}), path({"a"})}, kRange, false));
       },
       "duplicate enum tag"},
      {"name before range",
       [] { return message_of(new_enum("bad name", {path({"a"})}, kReversed, false)); },
       id_message("enum name", "bad name")},
      {"range", [] { return message_of(new_enum("E", {path({"a"})}, kReversed, false)); },
       kReversedMessage},
      {"borrowed name",
       [] { return message_of(new_enum_from_str("1E", {path({"a"})}, kRange, false)); },
       id_message("enum name", "1E")},
  });
}

TEST(NewEnum, BuildsWithEmptyMetadata) {
  auto built = new_enum_from_str("Color", {path({"red"}), path({"green"})}, {2, 9}, true);
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(*built,
            (AstEnum{AstComments{}, "Color", {path({"red"}), path({"green"})}, {2, 9}, true}));
}

// ---- records ---------------------------------------------------------------

TEST(NewRecord, MemberChecks) {
  run_cases({
      {"member name", [] { return message_of(new_record_member("1x", real_type(), kReversed)); },
       id_message("record member", "1x")},
      {"wildcard member", [] { return message_of(new_record_member("_", real_type(), kReversed)); },
       "record member cannot be a wildcard"},
      {"member range", [] { return message_of(new_record_member("x", real_type(), kReversed)); },
       kReversedMessage},
  });
}

TEST(NewRecord, ChecksInOrder) {
  auto member = [](std::string name, TextRange range = kRange) {
    return AstRecordMember{AstComments{}, std::move(name), real_type(), range};
  };
  run_cases({
      // A hand-made member is refused before the count and the name.
      {"member first",
       [&] {
         return message_of(new_record("1R", {member("a"), member("_")}, kRange, false));
       },
       "record member cannot be a wildcard"},
      {"member range",
       [&] { return message_of(new_record("R", {member("a", kReversed)}, kRange, false)); },
       kReversedMessage},
      {"no member", [&] { return message_of(new_record("R", {}, kRange, false)); },
       "record requires between 1 and 65536 members"},
      {"duplicate",
       [&] {
         return message_of(
             new_record("1R", {member("a"), member("b"), member("a")}, kRange, false));
       },
       "duplicate record member"},
      {"name", [&] { return message_of(new_record("1R", {member("a")}, kReversed, false)); },
       id_message("record name", "1R")},
      {"range", [&] { return message_of(new_record("R", {member("a")}, kReversed, false)); },
       kReversedMessage},
  });
}

TEST(NewRecord, MemberCountLimits) {
  std::vector<AstRecordMember> members;
  for (int i = 0; i < 65537; ++i) {
    members.push_back(*new_record_member("m" + std::to_string(i), real_type(), kRange));
  }
  EXPECT_EQ(message_of(new_record("R", members, kRange, false)),
            "record requires between 1 and 65536 members");
  members.pop_back();
  auto built = new_record("R", std::move(members), kRange, true);
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->members.size(), 65536u);
  EXPECT_TRUE(built->is_public);
}

// ---- finite spaces, products and index sets --------------------------------

TEST(NewFiniteSpace, ChecksInOrder) {
  run_cases({
      {"no label", [] { return message_of(new_finite_space("1S", {}, kReversed, false)); },
       "a finite space requires at least one basis label"},
      // The label 1y is refused before x repeats.
      {"labels in order",
       [] {
         return message_of(new_finite_space("S", {"x", "1y", "x"}, kRange, false));
       },
       id_message("finite space basis label", "1y")},
      {"distinct",
       [] {
         return message_of(new_finite_space("S", {"x", "y", "x"}, kRange, false));
       },
       "finite space basis labels must be distinct"},
      {"name", [] { return message_of(new_finite_space_from_str("1S", {"x"}, kReversed, false)); },
       id_message("finite space", "1S")},
      {"range", [] { return message_of(new_finite_space("S", {"x"}, kReversed, false)); },
       kReversedMessage},
  });
}

TEST(NewFiniteSpace, ValueCallsOrthonormalAtTheDeclarationRange) {
  const TextRange at{4, 20};
  auto built = new_finite_space("S", {"x", "y"}, at, true);
  ASSERT_TRUE(built) << built.error().message;
  AstLet expected{
      AstComments{},
      "S",
      std::nullopt,
      std::nullopt,
      std::nullopt,
      make_expression(expr::Call{path({"orthonormal"}, at),
                                 call_args::Positional{args({name("x", at), name("y", at)})}},
                      at),
      at,
      std::nullopt,
      true};
  EXPECT_EQ(*built, expected);
  EXPECT_TRUE(check_nominal_definition(*built, "orthonormal"));
}

TEST(NewFiniteProduct, ChecksAndValue) {
  EXPECT_EQ(message_of(new_finite_product("1P", path({"A"}), path({"2B"}), kRange, false)),
            id_message("NamePath segment", "2B"));
  EXPECT_EQ(message_of(new_finite_product("1P", path({"A"}), path({"B"}), kReversed, false)),
            id_message("finite product", "1P"));
  EXPECT_EQ(message_of(new_finite_product("P", path({"A"}), path({"B"}), kReversed, false)),
            kReversedMessage);

  const TextRange at{3, 8};
  auto built = new_finite_product("P", path({"lib", "A"}), path({"B"}), at, false);
  ASSERT_TRUE(built) << built.error().message;
  const auto& value = std::get<expr::Call>(built->value.kind);
  EXPECT_EQ(value.callee, path({"product"}, at));
  EXPECT_EQ(value.arguments, AstCallArguments(call_args::Positional{
                                 args({make_expression(expr::Path{path({"lib", "A"})}, at),
                                       make_expression(expr::Path{path({"B"})}, at)})}));
  EXPECT_EQ(built->value.range, at);
  EXPECT_TRUE(check_nominal_definition(*built, "product"));
}

TEST(NewIndexSet, ChecksAndValue) {
  EXPECT_EQ(message_of(new_index_set("1I", name("1bad"), kReversed)), kBadExpression);
  EXPECT_EQ(message_of(new_index_set("1I", number("4"), kReversed)), id_message("index set", "1I"));
  EXPECT_EQ(message_of(new_index_set("I", number("4"), kReversed)), kReversedMessage);

  auto built = new_index_set("I", number("4"), kRange);
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_FALSE(built->is_public);
  EXPECT_EQ(built->value, call("range", args({number("4")})));
  EXPECT_TRUE(check_nominal_definition(*built, "range"));
}

// ---- the nominal definition rule -------------------------------------------

TEST(CheckNominalDefinition, Refusals) {
  run_cases({
      {"type assertion",
       [] {
         AstLet let = let_of(name("1bad"));
         let.kind = real_type();
         return message_of(check_nominal_definition(let, "orthonormal"));
       },
       "nominal definitions cannot carry let type, support or activation assertions"},
      {"clock assertion",
       [] {
         AstLet let = let_of(call("range", args({number("1")})));
         let.clock = "c";
         return message_of(check_nominal_definition(let, "range"));
       },
       "nominal definitions cannot carry let type, support or activation assertions"},
      {"invalid value",
       [] { return message_of(check_nominal_definition(let_of(name("1bad")), "orthonormal")); },
       kBadExpression},
      {"not a call",
       [] { return message_of(check_nominal_definition(let_of(name("x")), "orthonormal")); },
       "nominal definition requires its closed constructor"},
      {"named arguments",
       [] {
         std::vector<AstNamedArgument> named;
         named.push_back(AstNamedArgument{{}, "n", core::Box<AstExpression>(number("1")), kRange});
         AstExpression value = make_expression(
             expr::Call{path({"range"}), call_args::Named{std::move(named)}}, kRange);
         return message_of(check_nominal_definition(let_of(std::move(value)), "range"));
       },
       "nominal constructor requires positional arguments"},
      {"other constructor",
       [] {
         return message_of(
             check_nominal_definition(let_of(call("range", args({name("x")}))), "orthonormal"));
       },
       kDefinitionArity},
      {"product of three",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("product", args({name("A"), name("B"), name("C")}))), "product"));
       },
       kDefinitionArity},
      {"range of two",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("range", args({number("1"), number("2")})), true), "range"));
       },
       kDefinitionArity},
      // A call without arguments is no valid expression ("orthonormal()"
      // does not parse), so the expression check refuses it first.
      {"orthonormal of none",
       [] {
         return message_of(
             check_nominal_definition(let_of(call("orthonormal", {})), "orthonormal"));
       },
       "operator call requires at least one argument"},
      {"label not a name",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("orthonormal", args({name("x"), qualified({"a", "y"})}))), "orthonormal"));
       },
       "finite space basis requires distinct labels"},
      {"repeated label",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("orthonormal", args({name("x"), name("x")}))), "orthonormal"));
       },
       "finite space basis requires distinct labels"},
      {"invalid factor",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("product", args({name("1bad"), dual(name("B"))}))), "product"));
       },
       kBadExpression},
      {"dual factor",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("product", args({name("A"), dual(name("B"))}))), "product"));
       },
       "product factors require primal space names"},
      {"factor not a reference",
       [] {
         return message_of(check_nominal_definition(
             let_of(call("product", args({number("1"), name("B")}))), "product"));
       },
       "product factors require primal space names"},
      {"public index set",
       [] {
         return message_of(
             check_nominal_definition(let_of(call("range", args({number("3")})), true), "range"));
       },
       "index sets are private body definitions"},
  });
}

TEST(AddSpace, PicksTheConstructorFromTheCallee) {
  AstDocument document;
  auto product = new_finite_product("P", path({"A"}), path({"B"}), kRange, false);
  auto space = new_finite_space("A", {"x"}, kRange, false);
  auto with_space = add_space(std::move(document), *space);
  ASSERT_TRUE(with_space) << with_space.error().message;
  auto both = add_space(std::move(*with_space), *product);
  ASSERT_TRUE(both) << both.error().message;
  EXPECT_EQ(both->spaces, (std::vector<AstLet>{*space, *product}));

  // A dual product factor is held to the product rule; any other callee to
  // the orthonormal rule.
  EXPECT_EQ(message_of(add_space(AstDocument{},
                                 let_of(call("product", args({name("A"), dual(name("B"))}))))),
            "product factors require primal space names");
  EXPECT_EQ(message_of(add_space(AstDocument{}, let_of(call("range", args({number("3")}))))),
            kDefinitionArity);
}

// ---- nominal type bindings -------------------------------------------------

TEST(BindNominalType, RolesMustAgree) {
  struct Row {
    const char* label;
    AstType type;
    core::ValueType value;
    bool ok;
  };
  const std::vector<Row> rows = {
      {"enum", named_type(), enum_type(), true},
      {"coordinates", coordinates_type(), coordinates(), true},
      {"dual coordinates", coordinates_type(true), coordinates(true), true},
      {"coordinates duality", coordinates_type(), coordinates(true), false},
      {"map", map_type(false, true), linear_map(basis(), basis(true)), true},
      {"map target duality", map_type(false, false), linear_map(basis(), basis(true)), false},
      {"counts", counts_type(), counts(), true},
      {"index", index_ast_type(), index_type(), true},
      {"index for counts", index_ast_type(), counts(), false},
      {"named for coordinates", named_type(), coordinates(), false},
      {"scalar", real_type(), core::plain_real_type(core::DimExponents::dimensionless()), false},
  };
  for (const Row& row : rows) {
    AstType type = row.type;
    EXPECT_EQ(message_of(bind_nominal_type(type, row.value)), row.ok ? "" : kRole) << row.label;
    if (row.ok) {
      ASSERT_TRUE(type.value_type) << row.label;
      EXPECT_EQ(**type.value_type, row.value) << row.label;
    } else {
      EXPECT_EQ(type, row.type) << row.label;
    }
  }
}

TEST(BindNominalType, WriteOnce) {
  AstType type = coordinates_type();
  ASSERT_TRUE(bind_nominal_type(type, coordinates()));
  const AstType bound = type;
  EXPECT_TRUE(bind_nominal_type(type, coordinates()));
  EXPECT_EQ(type, bound);

  core::ValueType foreign = *core::coordinates_value_type(
      basis(false, kOther), core::ScalarDomain::Real, core::DimExponents::dimensionless());
  EXPECT_EQ(message_of(bind_nominal_type(type, foreign)),
            "nominal type cannot be rebound to a foreign declaration");
  EXPECT_EQ(type, bound);
}

TEST(BindNominalType, SourceLimitsComeFirst) {
  core::ValueType huge = *core::new_value_type(core::ScalarDomain::Real,
                                               core::DimExponents::dimensionless(), {65537}, false);
  const std::optional<std::string> limit = source_type_limit_message(huge);
  ASSERT_TRUE(limit);
  AstType type = named_type();
  EXPECT_EQ(message_of(bind_nominal_type(type, huge)), *limit);
}

// ---- nominal constructor bindings ------------------------------------------

TEST(BindNominalExpression, ConstructorsAndArity) {
  const std::vector<NamePath> one = {path({"S"})};
  const std::vector<NamePath> two = {path({"S"}), path({"lib", "T"})};
  struct Row {
    const char* label;
    AstExpression expression;
    std::vector<NamePath> bases;
    core::ValueType value;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"coordinates", call("coordinates", args({name("S"), number("1")})), one, coordinates(), ""},
      {"dual coordinates", call("coordinates", args({dual(name("S")), number("1")})), one,
       coordinates(true), ""},
      {"counts",
       call("counts", args({qualified({"lib", "S"}), number("1")})),
       {path({"lib", "S"})},
       counts(),
       ""},
      {"index", call("index", args({name("S"), number("0")})), one, index_type(), ""},
      {"linear_map", call("linear_map", args({name("S"), qualified({"lib", "T"}), number("0")})),
       two, linear_map(basis(), basis(false, kOther)), ""},
      {"identity", call("identity", args({name("S")})), one, linear_map(basis(), basis()), ""},
      {"not a call", name("S"), one, coordinates(), "nominal binding requires a constructor call"},
      {"invalid", call("coordinates", args({name("1bad")})), one, coordinates(), kBadExpression},
      {"callee for another role", call("counts", args({name("S"), number("1")})), one,
       coordinates(), kValueRole},
      {"unknown callee", call("vector", args({name("S"), number("1")})), one, coordinates(),
       kValueRole},
      {"identity of distinct bases", call("identity", args({name("S")})), one,
       linear_map(basis(), basis(false, kOther)), kValueRole},
      {"identity with a dimension", call("identity", args({name("S")})), one,
       linear_map(basis(), basis(), core::ScalarDomain::Real,
                  *core::dim_exponents_from_integers({0, 1, 0, 0, 0, 0, 0})),
       kValueRole},
      {"identity with a value", call("identity", args({name("S"), number("1")})), one,
       linear_map(basis(), basis()), kArity},
      {"linear_map with one basis", call("linear_map", args({name("S"), number("0")})), one,
       linear_map(basis(), basis()), kArity},
      {"one basis expected, two given", call("coordinates", args({name("S"), number("1")})), two,
       coordinates(), kArity},
      {"value missing", call("coordinates", args({name("S")})), one, coordinates(), kArity},
      {"basis not a reference", call("coordinates", args({number("2"), number("1")})), one,
       coordinates(), "nominal constructor requires exact declaration arguments"},
      {"other declaration", call("coordinates", args({name("T"), number("1")})), one, coordinates(),
       kExactName},
      {"dual counts", call("counts", args({dual(name("S")), number("1")})), one, counts(),
       kExactName},
      {"duality differs", call("coordinates", args({name("S"), number("1")})), one,
       coordinates(true), kExactName},
  };
  for (const Row& row : rows) {
    AstExpression expression = row.expression;
    EXPECT_EQ(message_of(bind_nominal_expression(expression, row.bases, row.value)), row.expected)
        << row.label;
    if (row.expected.empty()) {
      ASSERT_TRUE(expression.value_type) << row.label;
      EXPECT_EQ(**expression.value_type, row.value) << row.label;
    } else {
      EXPECT_EQ(expression, row.expression) << row.label;
    }
  }
}

TEST(BindNominalExpression, NamedArgumentsAndRebinding) {
  std::vector<AstNamedArgument> named;
  named.push_back(AstNamedArgument{{}, "v", core::Box<AstExpression>(number("1")), kRange});
  AstExpression mixed = make_expression(
      expr::Call{path({"coordinates"}), call_args::Mixed{args({name("S")}), std::move(named)}},
      kRange);
  const std::vector<NamePath> one = {path({"S"})};
  EXPECT_EQ(message_of(bind_nominal_expression(mixed, one, coordinates())),
            "nominal constructor requires positional arguments");

  AstExpression e = call("coordinates", args({name("S"), number("1")}));
  ASSERT_TRUE(bind_nominal_expression(e, one, coordinates()));
  const AstExpression bound = e;
  EXPECT_TRUE(bind_nominal_expression(e, one, coordinates()));
  EXPECT_EQ(e, bound);
  core::ValueType complex = *core::coordinates_value_type(basis(), core::ScalarDomain::Complex,
                                                          core::DimExponents::dimensionless());
  EXPECT_EQ(message_of(bind_nominal_expression(e, one, complex)),
            "nominal expression cannot be rebound to a foreign declaration");
  EXPECT_EQ(e, bound);
}

// ---- enum members and case patterns ----------------------------------------

TEST(EnumMemberLiteral, PathRules) {
  const schema::EnumDefinition d = color();
  const NamePath declaration = path({"lib", "Color"});
  run_cases({
      {"invalid member path",
       [&] {
         return message_of(enum_member_literal(path({"lib", "1x"}), declaration, d));
       },
       id_message("NamePath segment", "1x")},
      {"invalid declaration path",
       [&] {
         return message_of(enum_member_literal(path({"lib", "red"}), path({"2C"}), d));
       },
       id_message("NamePath segment", "2C")},
      {"other prefix",
       [&] {
         return message_of(enum_member_literal(path({"lib", "Colour", "red"}), declaration, d));
       },
       "enum member path has a different declaration prefix"},
      {"shorter than the declaration",
       [&] { return message_of(enum_member_literal(path({"lib"}), declaration, d)); },
       "enum member path has a different declaration prefix"},
      {"no tag", [&] { return message_of(enum_member_literal(declaration, declaration, d)); },
       "enum member path is missing its tag"},
      {"extra segments",
       [&] {
         return message_of(enum_member_literal(path({"lib", "Color", "red", "x"}), declaration, d));
       },
       "enum member path has extra segments"},
      {"unknown tag",
       [&] {
         return message_of(enum_member_literal(path({"lib", "Color", "pink"}), declaration, d));
       },
       "unknown enum tag"},
  });
  auto literal = enum_member_literal(path({"lib", "Color", "blue"}), declaration, d);
  ASSERT_TRUE(literal) << literal.error().message;
  EXPECT_EQ(*literal, *schema::enum_value_literal(d, 2));
}

TEST(BindEnumMember, BindsOnceAndClearsTheType) {
  const schema::EnumDefinition d = color();
  const NamePath declaration = path({"Color"});
  AstExpression not_path = name("red");
  EXPECT_EQ(message_of(bind_enum_member(not_path, declaration, d)),
            "enum member requires its qualified declaration path");
  AstExpression unknown = qualified({"Color", "pink"});
  EXPECT_EQ(message_of(bind_enum_member(unknown, declaration, d)), "unknown enum tag");
  EXPECT_FALSE(unknown.nominal_value);

  // A bound type equal to the member's is replaced by the literal.
  AstExpression e = qualified({"Color", "green"});
  e.value_type = core::Box<core::ValueType>(enum_type());
  ASSERT_TRUE(bind_enum_member(e, declaration, d));
  EXPECT_FALSE(e.value_type);
  ASSERT_TRUE(e.nominal_value);
  EXPECT_EQ(**e.nominal_value, *schema::enum_value_literal(d, 1));
  const AstExpression bound = e;
  EXPECT_TRUE(bind_enum_member(e, declaration, d));
  EXPECT_EQ(e, bound);

  // Same value type, another tag.
  e.nominal_value = core::Box<core::ValueLiteral>(*schema::enum_value_literal(d, 0));
  const AstExpression other_tag = e;
  EXPECT_EQ(message_of(bind_enum_member(e, declaration, d)),
            "enum member cannot be rebound to another declaration or tag");
  EXPECT_EQ(e, other_tag);

  // A bound type of another enumeration.
  AstExpression typed = qualified({"Color", "red"});
  typed.value_type = core::Box<core::ValueType>(*schema::enum_value_type(color(9)));
  const AstExpression typed_before = typed;
  EXPECT_EQ(message_of(bind_enum_member(typed, declaration, d)),
            "enum member cannot be rebound to another declaration or tag");
  EXPECT_EQ(typed, typed_before);
}

TEST(CasePattern, Checks) {
  constexpr const char* kPattern = "case pattern requires a qualified enum tag without wildcards";
  EXPECT_TRUE(check_case_pattern(path({"Color", "red"})));
  EXPECT_EQ(message_of(check_case_pattern(path({"red"}))), kPattern);
  EXPECT_EQ(message_of(check_case_pattern(path({"Color", "_"}))), kPattern);
  EXPECT_EQ(message_of(check_case_pattern(path({"_", "red"}))), kPattern);
  EXPECT_EQ(message_of(check_case_pattern(path({"Color", "1"}))),
            id_message("NamePath segment", "1"));

  EXPECT_EQ(message_of(new_case_arm(path({"red"}), name("1bad"), kReversed)), kPattern);
  EXPECT_EQ(message_of(new_case_arm(path({"C", "red"}), name("1bad"), kReversed)), kBadExpression);
  EXPECT_EQ(message_of(new_case_arm(path({"C", "red"}), number("1"), kReversed)), kReversedMessage);
}

TEST(CasePattern, ArmValueAndBinding) {
  const schema::EnumDefinition d = color();
  auto arm = new_case_arm(path({"Color", "red"}), number("1"), {3, 7});
  ASSERT_TRUE(arm) << arm.error().message;
  EXPECT_FALSE(arm->literal);

  ASSERT_TRUE(bind_case_pattern(*arm, path({"Color"}), d));
  ASSERT_TRUE(arm->literal);
  EXPECT_EQ(**arm->literal, *schema::enum_value_literal(d, 0));
  EXPECT_TRUE(bind_case_pattern(*arm, path({"Color"}), d));

  EXPECT_EQ(message_of(with_case_arm_value(*arm, name("1bad"))), kBadExpression);
  auto replaced = with_case_arm_value(*arm, number("2"));
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->pattern, arm->pattern);
  EXPECT_EQ(replaced->literal, arm->literal);
  EXPECT_EQ(replaced->range, arm->range);
  EXPECT_EQ(*replaced->value, number("2"));
  AstCaseArm reversed = *arm;
  reversed.range = kReversed;
  EXPECT_EQ(message_of(with_case_arm_value(reversed, number("2"))), kReversedMessage);

  // Bound to red; a declaration whose red sits at another position differs.
  schema::EnumDefinition reordered =
      *schema::build_enumeration(d.id, std::vector<std::string>{"green", "red", "blue"});
  const AstCaseArm before = *arm;
  EXPECT_EQ(message_of(bind_case_pattern(*arm, path({"Color"}), reordered)),
            "case pattern cannot be rebound to another declaration or tag");
  EXPECT_EQ(*arm, before);
}

}  // namespace
}  // namespace zentar::lang
