#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/component_items.hpp"

namespace zentar::lang {
namespace {

using namespace test;

constexpr const char* kBadExpression = "expression name `1bad` is not an Zentar identifier";
constexpr const char* kSupportChoice =
    "support needs exactly one volume dimension or boundary parent";

TEST(OrdinalRange, SaturatesAtTheTop) {
  EXPECT_EQ(ordinal_range(7), (TextRange{7, 8}));
  constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(ordinal_range(kTop - 1), (TextRange{kTop - 1, kTop}));
  EXPECT_EQ(ordinal_range(kTop), (TextRange{kTop, kTop}));
}

TEST(ParseNamePath, SplitsAtFullStops) {
  auto target = parse_name_path("Lib.Gain");
  ASSERT_TRUE(target) << target.error().message;
  EXPECT_EQ(target->text, "Lib.Gain");
  ASSERT_EQ(target->segment_count(), 2u);
  EXPECT_EQ(target->segment(0), "Lib");
  EXPECT_EQ(target->segment(1), "Gain");
  EXPECT_EQ(target->range, (TextRange{0, 1}));

  EXPECT_EQ(message_of(parse_name_path("Lib..Gain")), id_message("NamePath segment", ""));
  EXPECT_EQ(message_of(parse_name_path("")), id_message("NamePath segment", ""));
  EXPECT_EQ(message_of(parse_name_path("Lib.")), id_message("NamePath segment", ""));
  EXPECT_EQ(message_of(parse_name_path("Lib.2x")), id_message("NamePath segment", "2x"));
}

TEST(SupportSlot, ContractThenNameThenRange) {
  run_cases({
      {"both given", [] { return message_of(new_authored_support("2x", 3, "body", 0)); },
       kSupportChoice},
      {"neither given",
       [] { return message_of(new_authored_support("2x", std::nullopt, std::nullopt, 0)); },
       kSupportChoice},
      {"boundary parent",
       [] { return message_of(new_authored_support("s", std::nullopt, "my body", 0)); },
       id_message("boundary parent support slot", "my body")},
      {"contract before name",
       [] { return message_of(new_authored_complete_exterior("bad name", "2x", 0)); },
       id_message("boundary parent support slot", "2x")},
      {"name", [] { return message_of(new_authored_complete_exterior("bad name", "body", 0)); },
       id_message("support slot", "bad name")},
      {"interval contract",
       [] {
         return message_of(new_support_slot("s", support_contract::Interval{name("1bad")}, 0));
       },
       kBadExpression},
  });

  auto volume = new_authored_support("body", 3, std::nullopt, 41);
  ASSERT_TRUE(volume) << volume.error().message;
  EXPECT_EQ(*volume, (AstSupportSlot{AstComments{}, "body", support_contract::Volume{3},
                                     TextRange{41, 42}, true}));

  auto boundary = new_authored_support("wall", std::nullopt, "body", 2);
  ASSERT_TRUE(boundary) << boundary.error().message;
  EXPECT_EQ(boundary->contract, AstSupportContract{support_contract::Boundary{"body"}});

  auto exterior = new_authored_complete_exterior("outside", "body", 2);
  ASSERT_TRUE(exterior) << exterior.error().message;
  EXPECT_EQ(exterior->contract, AstSupportContract{support_contract::CompleteExterior{"body"}});
  EXPECT_TRUE(exterior->is_public);
}

AstResult<AstFieldDeclaration> field_declaration(std::string field_name,
                                                 std::optional<std::string> support,
                                                 std::optional<std::string> clock,
                                                 AstType kind = real_type(),
                                                 TextRange range = kRange) {
  return new_authored_field_declaration(std::move(field_name), std::move(support), FieldRole::State,
                                        SpatialRegularity::H1, std::move(clock), std::move(kind),
                                        range.start, range.end);
}

TEST(FieldDeclaration, ChecksInOrder) {
  run_cases({
      {"support first",
       [] {
         return message_of(
             field_declaration("2x", "my-support", "2t", real_type(kReversed), kReversed));
       },
       id_message("unknown support", "my-support")},
      {"clock",
       [] {
         return message_of(field_declaration("2x", "body", "2t", real_type(kReversed), kReversed));
       },
       id_message("unknown clock", "2t")},
      {"type at its own range",
       [] {
         return message_of(field_declaration("2x", "body", "tick", real_type(kReversed), kRange));
       },
       kReversedMessage},
      {"name",
       [] {
         return message_of(
             field_declaration("2x", std::nullopt, std::nullopt, real_type(), kReversed));
       },
       id_message("unknown", "2x")},
      {"range",
       [] {
         return message_of(
             field_declaration("T", std::nullopt, std::nullopt, real_type(), TextRange{9, 3}));
       },
       "source range 9..3 is reversed"},
  });

  auto field = field_declaration("T", "body", "tick", real_type(), TextRange{3, 4});
  ASSERT_TRUE(field) << field.error().message;
  EXPECT_EQ(*field, (AstFieldDeclaration{AstComments{}, "T", "body", FieldRole::State,
                                         SpatialRegularity::H1, AstClockReference{"tick"},
                                         real_type(), std::nullopt, TextRange{3, 4}}));
}

AstResult<AuthoredField> authored_field(std::string field_name, std::string_view role,
                                        std::string_view position) {
  return new_authored_field(std::move(field_name), real_type(), role, std::nullopt,
                            SpatialRegularity::Unspecified, std::nullopt, position, 12);
}

TEST(FieldDeclaration, AuthoredRoleAndPosition) {
  run_cases({
      {"role is case sensitive", [] { return message_of(authored_field("2x", "State", "inputs")); },
       "invalid field role"},
      {"position", [] { return message_of(authored_field("T", "state", "inputs")); },
       "invalid field declaration position"},
      {"position is tested last",
       [] { return message_of(authored_field("2x", "state", "inputs")); },
       id_message("unknown", "2x")},
  });

  const std::pair<std::string_view, FieldPosition> positions[] = {
      {"", FieldPosition::Body},
      {"field", FieldPosition::Field},
      {"input", FieldPosition::Input},
      {"output", FieldPosition::Output},
  };
  for (const auto& [text, position] : positions) {
    auto field = authored_field("T", "variable", text);
    ASSERT_TRUE(field) << field.error().message;
    EXPECT_EQ(field->position, position) << text;
    EXPECT_EQ(field->declaration.role, FieldRole::Variable);
  }

  // A state input is built; the signature check refuses it later.
  auto state_input = authored_field("T", "state", "input");
  ASSERT_TRUE(state_input) << state_input.error().message;
  EXPECT_EQ(state_input->position, FieldPosition::Input);
  EXPECT_EQ(state_input->declaration.role, FieldRole::State);
  EXPECT_EQ(state_input->declaration.range, (TextRange{12, 13}));
  EXPECT_FALSE(state_input->declaration.clock);
  EXPECT_FALSE(state_input->declaration.clock_range);
}

TEST(ComponentParameter, ChecksInOrder) {
  run_cases({
      {"type first",
       [] {
         return message_of(new_authored_parameter("2x", real_type(kReversed), name("1bad"), 0));
       },
       kReversedMessage},
      {"value",
       [] { return message_of(new_authored_parameter("2x", real_type(), name("1bad"), 0)); },
       kBadExpression},
      {"name", [] { return message_of(new_authored_parameter("2x", real_type(), name("k"), 0)); },
       id_message("component Parameter", "2x")},
  });

  auto requirement = new_authored_parameter("gain", real_type(), std::nullopt, 5);
  ASSERT_TRUE(requirement) << requirement.error().message;
  EXPECT_EQ(*requirement, (AstParameterDeclaration{AstComments{}, "gain", real_type(), std::nullopt,
                                                   TextRange{5, 6}, true}));

  auto with_default = new_authored_parameter("gain", real_type(), number("2"), 5);
  ASSERT_TRUE(with_default) << with_default.error().message;
  EXPECT_EQ(with_default->value, number("2"));
}

std::vector<std::pair<std::string, AstExpression>> bindings(std::size_t count,
                                                            std::string binding_name = "k") {
  std::vector<std::pair<std::string, AstExpression>> list;
  for (std::size_t i = 0; i < count; ++i) list.emplace_back(binding_name, number("2"));
  return list;
}

TEST(Instance, ChecksInOrder) {
  run_cases({
      {"count before any binding",
       [] { return message_of(new_authored_instance("2x", "Lib..Gain", bindings(257, "2x"), 0)); },
       "binding count exceeds declaration limit"},
      {"256 bindings pass the count",
       [] { return message_of(new_authored_instance("g", "Gain", bindings(256), 0)); }, ""},
      {"binding value",
       [] {
         std::vector<std::pair<std::string, AstExpression>> list;
         list.emplace_back("2x", name("1bad"));
         return message_of(new_authored_instance("2x", "Lib..Gain", std::move(list), 0));
       },
       kBadExpression},
      {"binding name before target",
       [] { return message_of(new_authored_instance("2x", "Lib..Gain", bindings(1, "2x"), 0)); },
       id_message("binding name", "2x")},
      {"target",
       [] { return message_of(new_authored_instance("2x", "Lib..Gain", bindings(1), 0)); },
       id_message("NamePath segment", "")},
      {"name", [] { return message_of(new_authored_instance("2x", "Lib.Gain", bindings(1), 0)); },
       id_message("instance", "2x")},
  });

  auto instance = new_authored_instance("g", "Lib.Gain", bindings(2), 9);
  ASSERT_TRUE(instance) << instance.error().message;
  EXPECT_EQ(instance->metadata, AstComments{});
  EXPECT_EQ(instance->name, "g");
  EXPECT_EQ(instance->target, *parse_name_path("Lib.Gain"));
  EXPECT_FALSE(instance->binder);
  EXPECT_EQ(instance->range, (TextRange{9, 10}));
  ASSERT_EQ(instance->bindings.size(), 2u);
  for (const AstNamedArgument& binding : instance->bindings) {
    EXPECT_EQ(binding, (AstNamedArgument{AstComments{}, "k", number("2"), TextRange{9, 10}}));
    EXPECT_TRUE(check_parameter_binding(binding));
  }
  EXPECT_TRUE(validate_name_path(instance->target));

  auto empty = new_authored_instance("g", "Gain", {}, 0);
  ASSERT_TRUE(empty) << empty.error().message;
  EXPECT_TRUE(empty->bindings.empty());
}

TEST(DomainItems, RenderingAndEquality) {
  AstDomainGeometry boundary = domain_geometry::CartesianBoundary{"d", 0, BoundarySide::Upper};
  EXPECT_EQ(core::debug_render(boundary),
            "CartesianBoundary { parent: \"d\", axis: 0, side: Upper }");

  AstDomainGeometry box =
      domain_geometry::CartesianBox{{{cartesian_bound::Literal{-2.5, TextRange{3, 7}},
                                      cartesian_bound::Parameter{"p", TextRange{9, 10}}}}};
  EXPECT_EQ(
      core::debug_render(box),
      "CartesianBox { bounds: [(Literal { value: -2.5, range: TextRange { start: 3, end: 7 } }, "
      "Parameter { name: \"p\", range: TextRange { start: 9, end: 10 } })] }");

  // Coordinates compare numerically; the bound's range is data.
  using Bound = AstCartesianBound;
  using cartesian_bound::Literal;
  EXPECT_EQ(Bound(Literal{0.0, kRange}), Bound(Literal{-0.0, kRange}));
  EXPECT_NE(Bound(Literal{1.0, kRange}), Bound(Literal{1.0, TextRange{0, 2}}));
  // Interface boundaries are ordered.
  using domain_geometry::PhysicalInterface;
  EXPECT_NE(AstDomainGeometry(PhysicalInterface{{"a", "b"}}),
            AstDomainGeometry(PhysicalInterface{{"b", "a"}}));

  AstDomain product{AstComments{}, "s", domain_geometry::CoordinateProduct{{"x", "y"}}, kRange};
  AstDomain copy = product;
  EXPECT_EQ(copy, product);
  copy.metadata.documentation = AstDocumentation{"doc", kRange};
  EXPECT_NE(copy, product);
}

TEST(ComponentItemWords, SourceTokens) {
  EXPECT_EQ(source_token(BoundarySide::Lower), "lower");
  EXPECT_EQ(source_token(BoundarySide::Upper), "upper");
  EXPECT_EQ(source_token(FieldRole::Variable), "variable");
  EXPECT_EQ(source_token(FieldRole::State), "state");
  const std::pair<SpatialRegularity, std::string_view> words[] = {
      {SpatialRegularity::Unspecified, ""}, {SpatialRegularity::L2, "l2"},
      {SpatialRegularity::H1, "h1"},        {SpatialRegularity::HCurl, "hcurl"},
      {SpatialRegularity::HDiv, "hdiv"},    {SpatialRegularity::Smooth, "smooth"},
  };
  // The byte values follow the listed order, 0 to 5.
  for (std::size_t i = 0; i < std::size(words); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(words[i].first), i);
    EXPECT_EQ(source_token(words[i].first), words[i].second);
  }
}

}  // namespace
}  // namespace zentar::lang
