#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "program_fixture.hpp"
#include "schema/kernel/nominal.hpp"
#include "sem/program/nominal_values.hpp"

namespace zentar::sem::testing {
namespace {

const std::string kBoolean =
    "Boolean values require the invariant dimensionless scalar Boolean type";
const std::string kInteger = "integer values require dimensionless invariant types";
const std::string kEnum =
    "enum value requires its exact selected Enum declaration and complete scalar type";
const std::string kSpace =
    "nominal value requires each exact selected FiniteSpace declaration and cardinality";
const std::string kIndex = "index value requires its exact selected IndexSet declaration and bound";
const std::string kTag = "enum member tag is absent or outside its declaration";
const std::string kFactor =
    "finite product requires exact selected atomic factor declarations and cardinalities";

// Declarations: Enum 10 {a, b}, IndexSet 11 of extent 3, atomic FiniteSpaces
// 12 (2 labels) and 13 (3 labels), and 14 = 12 x 13.
struct Declarations {
  schema::EnumDefinition enumeration =
      *schema::build_enumeration(core::EnumId{u(10)}, std::vector<std::string>{"a", "b"});
  schema::IndexSetDefinition index = *schema::new_index_set(core::IndexSetId{u(11)}, 3);
  schema::FiniteSpaceDefinition f{
      core::FiniteSpaceId{u(12)}, {"x", "y"}, schema::finite_space::Atomic{}};
  schema::FiniteSpaceDefinition g{
      core::FiniteSpaceId{u(13)}, {"p", "q", "r"}, schema::finite_space::Atomic{}};
  schema::FiniteSpaceDefinition fg =
      *schema::new_product_finite_space(core::FiniteSpaceId{u(14)}, basis(f), basis(g));

  static core::FiniteBasis basis(const schema::FiniteSpaceDefinition& space) {
    return *schema::finite_space_basis(space);
  }
  std::vector<graph::KernelDefinition> all() const { return {enumeration, index, f, g, fg}; }
  DefinitionMap map() const {
    DefinitionMap definitions;
    for (graph::KernelDefinition& d : all()) {
      const RawId key = graph::kernel_definition_id(d);
      definitions.emplace(key, std::make_shared<const graph::KernelDefinition>(std::move(d)));
    }
    return definitions;
  }
};

// Every message, in order, as a diagnostic on the owner.
std::vector<std::string> on_owner(const RawId& owner, const std::vector<std::string>& messages) {
  std::vector<std::string> expected;
  for (const std::string& m : messages) expected.push_back(on(owner, m));
  return expected;
}

core::ValueType with_meaning(core::ValueType type, core::ValueMeaning meaning) {
  type.meaning = std::move(meaning);
  return type;
}

TEST(NominalValues, ValueTypesMustNameTheirDeclarationsExactly) {
  const Declarations d;
  const core::ValueType boolean = core::plain_boolean_type();
  core::ValueType spatial_boolean = boolean;
  spatial_boolean.frame = core::ValueFrame::SpatialCartesian;
  core::ValueType shaped_boolean = boolean;
  shaped_boolean.shape.extents = {2};
  const core::ValueType enum_type = *schema::enum_value_type(d.enumeration);
  const core::ValueType index_type = *schema::index_set_value_type(d.index);
  const core::FiniteBasis f = Declarations::basis(d.f);
  const core::FiniteBasis fg = Declarations::basis(d.fg);
  const core::FiniteBasis absent{core::FiniteSpaceId{u(99)}, 2, false, std::nullopt};
  const core::FiniteBasis wide_f{f.space, 3, false, std::nullopt};
  // An atomic basis naming the product declaration itself.
  const core::FiniteBasis product_as_atom{d.fg.id, 6, false, std::nullopt};
  core::FiniteBasis fg_short = fg;
  fg_short.second->extent = 2;
  const auto coordinates = [](const core::FiniteBasis& basis) {
    return *core::coordinates_value_type(basis, core::ScalarDomain::Real, {});
  };

  const struct {
    std::string_view name;
    core::ValueType type;
    std::vector<std::string> messages;
  } cases[] = {
      {"canonical Boolean", boolean, {}},
      {"spatial Boolean", spatial_boolean, {kBoolean}},
      {"shaped Boolean", shaped_boolean, {kBoolean}},
      {"Integer array", *core::new_value_type(core::ScalarDomain::Integer, {}, {3}, false), {}},
      {"Integer length",
       *core::new_value_type(core::ScalarDomain::Integer, length(), {}, false),
       {kInteger}},
      {"exact Enum", enum_type, {}},
      {"Enum member count differs",
       with_meaning(enum_type, core::meaning::Enum{d.enumeration.id, 3}),
       {kEnum}},
      {"Enum naming an IndexSet",
       with_meaning(enum_type, core::meaning::Enum{core::EnumId{u(11)}, 2}),
       {kEnum}},
      {"atomic coordinates", coordinates(f), {}},
      {"product coordinates", coordinates(fg), {}},
      {"cardinality differs", coordinates(wide_f), {kSpace}},
      {"product declaration as an atom", coordinates(product_as_atom), {kSpace}},
      {"second factor cardinality differs", coordinates(fg_short), {kSpace}},
      {"linear map with one absent basis",
       *core::linear_map_value_type(f, absent, core::ScalarDomain::Real, {}),
       {kSpace}},
      {"linear map with both absent",
       *core::linear_map_value_type(absent, absent, core::ScalarDomain::Real, {}),
       {kSpace, kSpace}},
      {"exact index", index_type, {}},
      {"index bound differs",
       with_meaning(index_type, core::meaning::Index{d.index.id, 4}),
       {kIndex}},
      {"index naming no IndexSet",
       with_meaning(index_type, core::meaning::Index{core::IndexSetId{u(10)}, 3}),
       {kIndex}},
  };
  const DefinitionMap definitions = d.map();
  const RawId owner = par(1);
  for (const auto& c : cases) {
    std::vector<core::Diagnostic> diagnostics;
    check_nominal_value_type(owner, c.type, definitions, diagnostics);
    EXPECT_EQ(rendered(diagnostics), on_owner(owner, c.messages)) << c.name;
  }
}

TEST(NominalValues, EnumLiteralTagsLieBelowTheMemberCount) {
  const Declarations d;
  const DefinitionMap definitions = d.map();
  const core::ValueType enum_type = *schema::enum_value_type(d.enumeration);
  const struct {
    std::string_view name;
    core::ValueLiteral literal;
    std::vector<std::string> messages;
  } cases[] = {
      {"last member", {enum_type, core::payload::Enum{1}}, {}},
      {"tag equal to the member count", {enum_type, core::payload::Enum{2}}, {kTag}},
      {"no Enum payload", {enum_type, core::payload::Zero{}}, {kTag}},
      {"Boolean literal", core::value_literal_from_boolean(true), {}},
  };
  for (const auto& c : cases) {
    std::vector<core::Diagnostic> diagnostics;
    check_enum_member_tags(par(1), c.literal, definitions, diagnostics);
    EXPECT_EQ(rendered(diagnostics), on_owner(par(1), c.messages)) << c.name;
  }
}

TEST(NominalValues, AdmissionChecksParametersPhysicalDomainsAndProducts) {
  const Declarations d;
  ProgramBuilder builder;
  for (graph::KernelDefinition& declaration : d.all()) builder.define(std::move(declaration));
  // A product whose second factor names the product 14: refused once.
  const core::FiniteBasis nested{d.fg.id, 6, false, std::nullopt};
  const RawId bad_product = builder.define(schema::FiniteSpaceDefinition{
      core::FiniteSpaceId{u(15)},
      {},
      schema::finite_space::Product{Declarations::basis(d.f), nested}});
  const RawId tag = builder.parameter(
      2, core::ValueLiteral{*schema::enum_value_type(d.enumeration), core::payload::Enum{2}});
  builder.parameter(
      3, core::ValueLiteral{*schema::enum_value_type(d.enumeration), core::payload::Enum{0}});
  const RawId physical =
      builder.domain(4, schema::domain_kind::ScalarPhysical{
                            *core::new_value_type(core::ScalarDomain::Integer, length(), {}, false),
                            core::plain_real_type({})});
  EXPECT_EQ(builder.refusals(), (std::vector<std::string>{
                                    on(physical, kInteger),
                                    on(tag, kTag),
                                    on(bad_product, kFactor),
                                }));
}

}  // namespace
}  // namespace zentar::sem::testing
