#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/properties.hpp"
#include "compiler/identity/records.hpp"
#include "compiler/identity/types.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using namespace testing;

template <class Encode, class Declarations>
std::vector<CanonicalRecord> records_of(Encode&& encode, const Declarations& declarations) {
  SourceIdentityEncoder encoder;
  return value_of(encode(std::span(declarations), encoder));
}

// ---- records, enums, dimension aliases, finite spaces -------------------------

TEST(SourceIdentityNominalRecords, RecordIsFlatVisibilityNameCountMembers) {
  const lang::AstDocument document = parse_document(
      "public record P { x: L / T, }\n"
      "record Q { x: L / T, }\n");
  ASSERT_EQ(document.records.size(), 2u);
  const Bytes type = written([&](auto& buffer, auto& encoder) {
    return encode_source_type(buffer, document.records[0].members[0].type, encoder, 1);
  });
  const Bytes body = concat({canonical_string("P"), {0, 0, 0, 1}, canonical_string("x"), type});
  SourceIdentityEncoder encoder;
  EXPECT_EQ(value_of(encode_record_declaration(document.records[0], encoder)), concat({{2}, body}));
  // The same record when private starts with 01.
  lang::AstRecord private_copy = document.records[0];
  private_copy.is_public = false;
  EXPECT_EQ(value_of(encode_record_declaration(private_copy, encoder)), concat({{1}, body}));
}

TEST(SourceIdentityNominalRecords, EnumKeepsTagOrderInsideAndSortsTheList) {
  const lang::AstDocument first = parse_document(
      "public enum Phase { solid, liquid }\n"
      "enum Mode { on, off }\n");
  const lang::AstDocument swapped = parse_document(
      "enum Mode { on, off }\n"
      "public enum Phase { solid, liquid }\n");
  const lang::AstDocument reordered_tags = parse_document(
      "public enum Phase { liquid, solid }\n"
      "enum Mode { on, off }\n");
  SourceIdentityEncoder encoder;
  EXPECT_EQ(value_of(encode_enum_declaration(first.enums[0], encoder)),
            concat({{2},
                    canonical_string("Phase"),
                    {0, 0, 0, 2},
                    canonical_string("solid"),
                    canonical_string("liquid")}));
  const auto list = records_of(encode_enum_declarations, first.enums);
  EXPECT_EQ(list, records_of(encode_enum_declarations, swapped.enums));
  EXPECT_NE(list, records_of(encode_enum_declarations, reordered_tags.enums));
}

TEST(SourceIdentityNominalRecords, DimensionAliasesKeepSourceOrder) {
  const lang::AstDocument first = parse_document(
      "dimension Speed = L / T;\n"
      "public dimension Rate = 1 / T;\n");
  const lang::AstDocument swapped = parse_document(
      "public dimension Rate = 1 / T;\n"
      "dimension Speed = L / T;\n");
  const auto list = records_of(encode_dimension_aliases, first.dimension_aliases);
  ASSERT_EQ(list.size(), 2u);
  const std::vector<Field> speed = fields_of(list[0]);
  EXPECT_EQ(tags_of(speed), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(payload_of(speed, 1), canonical_string("Speed"));
  EXPECT_EQ(payload_of(speed, 2), written([&](auto& buffer, auto& encoder) {
              return expression_source_identity(buffer, first.dimension_aliases[0].value, encoder,
                                                1);
            }));
  EXPECT_EQ(payload_of(speed, 3), Bytes{1});
  EXPECT_EQ(payload_of(fields_of(list[1]), 3), Bytes{2});
  const auto swapped_list = records_of(encode_dimension_aliases, swapped.dimension_aliases);
  EXPECT_EQ(swapped_list, (std::vector<CanonicalRecord>{list[1], list[0]}));
}

TEST(SourceIdentityNominalRecords, FiniteSpaceVisibilityIsThePositionItself) {
  const lang::AstDocument document = parse_document(
      "space Colour = orthonormal(red, green, blue);\n"
      "public space Both = product(Colour, Colour);\n");
  const auto list = records_of(encode_finite_space_declarations, document.spaces);
  ASSERT_EQ(list.size(), 2u);
  // Sorted: the private space (leading 00) comes first.
  for (std::size_t i = 0; i < 2; ++i) {
    const lang::AstLet& space = document.spaces[i];
    const Bytes fields = written([&](auto& buffer, auto& encoder) {
      return encode_value_declaration(buffer, space, encoder);
    });
    EXPECT_EQ(list[i], concat({{static_cast<std::uint8_t>(space.is_public ? 1 : 0)}, fields}));
    EXPECT_EQ(tags_of(fields_of(fields)), (std::vector<std::uint8_t>{1, 3}));
  }
}

TEST(SourceIdentityNominalRecords, CommentsAndLayoutDoNotCountEveryNameDoes) {
  const std::string base =
      "record Pair { first: integer, second: vector<bool, 3>, }\n"
      "enum Mode { on, off }\n"
      "dimension Speed = L / T;\n"
      "space Colour = orthonormal(red, green, blue);\n";
  const std::string relaid =
      "// a comment\nrecord   Pair {\n  first: integer,\n  second: vector<bool, 3>,\n}\n\n"
      "enum Mode {\n on,\n off\n}\n  dimension Speed = L/T;\n"
      "space Colour = orthonormal(red,green,blue); // trailing\n";
  const auto encode_all = [](const lang::AstDocument& document) {
    SourceIdentityEncoder encoder;
    std::vector<std::vector<CanonicalRecord>> lists;
    lists.push_back(value_of(encode_record_declarations(document.records, encoder)));
    lists.push_back(value_of(encode_enum_declarations(document.enums, encoder)));
    lists.push_back(value_of(encode_dimension_aliases(document.dimension_aliases, encoder)));
    lists.push_back(value_of(encode_finite_space_declarations(document.spaces, encoder)));
    return lists;
  };
  const auto reference = encode_all(parse_document(base));
  EXPECT_EQ(encode_all(parse_document(relaid)), reference);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"first:", "head:"}, {"off", "idle"}, {"L / T", "L / T ^ 2"}, {"blue", "cyan"}}) {
    std::string changed = base;
    changed.replace(changed.find(from), from.size(), to);
    EXPECT_NE(encode_all(parse_document(changed)), reference) << from;
  }
}

TEST(SourceIdentityNominalRecords, EmptyNameFails) {
  lang::AstDocument document = parse_document("enum Mode { on, off }\n");
  document.enums[0].name.clear();
  SourceIdentityEncoder encoder;
  EXPECT_EQ(failure_of(encode_enum_declarations(document.enums, encoder)),
            "source identity name must not be empty");
}

// ---- property contracts, releases and material compositions -----------------

constexpr std::string_view kProperties =
    "property contract Density(input T: K, input p: Pa): kg / m ^ 3 {\n"
    "  derivatives first_open_intervals;\n  branch main;\n}\n"
    "public property contract Constant(): 1 {\n  derivatives value_only;\n}\n"
    "property release Water: Density {\n"
    "  analytic {\n    value = 1000 [kg / m ^ 3];\n    source_unit: g / cm ^ 3 = 1000;\n  }\n"
    "  validity T in [250, 400];\n  outside reject;\n  branch main;\n"
    "  citation ref.book;\n  license cc.by;\n}\n"
    "public property release Ice: Density {\n"
    "  analytic {\n    value = 917;\n  }\n"
    "  validity unconditional;\n  outside reject;\n  branch main;\n"
    "  citation ref.book;\n  license cc.by;\n}\n"
    "property release Table: Density {\n"
    "  table {\n    data assets.water;\n    axis T: K;\n    value rho: kg / m ^ 3;\n"
    "    interpolation piecewise_affine;\n    preprocessing identity;\n    missing reject;\n"
    "    knot_derivative reject;\n    endpoint_derivative reject;\n  }\n"
    "  validity T in [273, 373];\n  outside reject;\n  branch main;\n"
    "  citation ref.table;\n  license cc.zero;\n}\n"
    "material composition Brine {\n  property rho = Water;\n  property mu = fl.Viscosity;\n}\n"
    "material composition Swapped {\n  property mu = fl.Viscosity;\n  property rho = Water;\n}\n";

TEST(SourceIdentityPropertyRecords, ContractFields) {
  const lang::AstDocument document = parse_document(kProperties);
  SourceIdentityEncoder encoder;
  const std::vector<Field> density =
      fields_of(value_of(encode_property_contract(document.property_contracts[0], encoder)));
  EXPECT_EQ(tags_of(density), (std::vector<std::uint8_t>{1, 2, 4, 5, 6}));
  EXPECT_EQ(payload_of(density, 5), Bytes{2});
  const Bytes inputs = payload_of(density, 4);
  EXPECT_EQ(Bytes(inputs.begin(), inputs.begin() + 9),
            concat({{0, 0, 0, 2}, canonical_string("T")}));
  EXPECT_EQ(payload_of(density, 6), concat({{0, 0, 0, 1}, canonical_string("main")}));

  const std::vector<Field> constant =
      fields_of(value_of(encode_property_contract(document.property_contracts[1], encoder)));
  EXPECT_EQ(tags_of(constant), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(payload_of(constant, 3), Bytes{2});
  EXPECT_EQ(payload_of(constant, 4), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(payload_of(constant, 5), Bytes{0});
}

TEST(SourceIdentityPropertyRecords, ReleaseSourcesAndOptionalFields) {
  const lang::AstDocument document = parse_document(kProperties);
  const auto& releases = document.property_releases;
  ASSERT_EQ(releases.size(), 3u);
  SourceIdentityEncoder encoder;
  const auto expression = [&](const lang::AstExpression& value) {
    return written([&](auto& buffer, auto& pass) {
      return expression_source_identity(buffer, value, pass, 1);
    });
  };

  const std::vector<Field> water =
      fields_of(value_of(encode_property_release(releases[0], encoder)));
  EXPECT_EQ(tags_of(water), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 9, 10}));
  EXPECT_EQ(
      payload_of(water, 3),
      concat(
          {{0}, expression(std::get<lang::release_source::Analytic>(releases[0].source).value)}));
  ASSERT_TRUE(releases[0].source_unit.has_value());
  EXPECT_EQ(payload_of(water, 4), concat({{1}, expression(*releases[0].source_unit)}));
  EXPECT_EQ(payload_of(water, 9), expression(*releases[0].validity));

  // Public, unconditional.
  const std::vector<Field> ice = fields_of(value_of(encode_property_release(releases[1], encoder)));
  EXPECT_EQ(tags_of(ice), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
  EXPECT_EQ(payload_of(ice, 8), Bytes{2});
  if (!releases[1].source_unit) {
    EXPECT_EQ(payload_of(ice, 4), Bytes{0});
  }

  // A table keeps its validity range in the source field, never in field 9.
  const std::vector<Field> table =
      fields_of(value_of(encode_property_release(releases[2], encoder)));
  EXPECT_EQ(tags_of(table), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 10}));
  const lang::AstPropertyTable& data =
      *std::get<lang::release_source::Table>(releases[2].source).table;
  EXPECT_EQ(payload_of(table, 3), concat({{1},
                                          {0, 0, 0, 2},
                                          canonical_string("assets"),
                                          canonical_string("water"),
                                          canonical_string("T"),
                                          expression(data.axis),
                                          canonical_string("rho"),
                                          expression(data.value),
                                          expression(data.validity.first),
                                          expression(data.validity.second)}));
  EXPECT_EQ(payload_of(table, 6),
            concat({{0, 0, 0, 2}, canonical_string("ref"), canonical_string("table")}));
}

TEST(SourceIdentityPropertyRecords, ReleaseWithoutSourceUnitWritesZero) {
  lang::AstDocument document = parse_document(kProperties);
  lang::AstPropertyRelease release = document.property_releases[0];
  release.source_unit.reset();
  SourceIdentityEncoder encoder;
  EXPECT_EQ(payload_of(fields_of(value_of(encode_property_release(release, encoder))), 4),
            Bytes{0});
}

TEST(SourceIdentityPropertyRecords, CompositionBindingsAreSortedAndKept) {
  const lang::AstDocument document = parse_document(kProperties);
  SourceIdentityEncoder encoder;
  const std::vector<Field> brine =
      fields_of(value_of(encode_material_composition(document.materials[0], encoder)));
  const std::vector<Field> swapped =
      fields_of(value_of(encode_material_composition(document.materials[1], encoder)));
  EXPECT_EQ(tags_of(brine), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(payload_of(brine, 2), payload_of(swapped, 2));
  // A binding record: field 1 the property name, field 2 the target path.
  const auto bindings =
      value_of(encode_property_binding_records(document.materials[0].bindings, encoder));
  ASSERT_EQ(bindings.size(), 2u);
  EXPECT_EQ(
      fields_of(bindings[0]),
      (std::vector<Field>{
          {1, canonical_string("mu")},
          {2, concat({{0, 0, 0, 2}, canonical_string("fl"), canonical_string("Viscosity")})}}));

  // Identical bindings both stay; no bindings give an empty list.
  std::vector<lang::AstMaterialBinding> twice = {document.materials[0].bindings[0],
                                                 document.materials[0].bindings[0]};
  const auto doubled = value_of(encode_property_binding_records(twice, encoder));
  ASSERT_EQ(doubled.size(), 2u);
  EXPECT_EQ(doubled[0], doubled[1]);
  EXPECT_TRUE(value_of(encode_property_binding_records({}, encoder)).empty());
}

TEST(SourceIdentityPropertyRecords, CompositionBindingLimitFailsBeforeWriting) {
  lang::AstDocument document = parse_document(kProperties);
  lang::AstMaterial composition = document.materials[0];
  composition.bindings.assign(65537, composition.bindings[0]);
  SourceIdentityEncoder encoder;
  EXPECT_EQ(failure_of(encode_material_composition(composition, encoder)),
            "material composition `Brine` has 65537 properties, exceeding the 65536 binding limit");
  EXPECT_EQ(encoder.name_byte_count, 0u);
  EXPECT_EQ(encoder.intermediate_byte_count, 0u);
  composition.bindings.resize(65536);
  EXPECT_TRUE(encode_material_composition(composition, encoder).has_value());
}

TEST(SourceIdentityPropertyRecords, ListsAreSortedIndependentOfSourceOrder) {
  const lang::AstDocument document = parse_document(kProperties);
  std::vector<lang::AstPropertyContract> contracts = document.property_contracts;
  std::vector<lang::AstPropertyRelease> releases = document.property_releases;
  SourceIdentityEncoder encoder;
  const auto contract_list = value_of(encode_property_contracts(contracts, encoder));
  const auto release_list = value_of(encode_property_releases(releases, encoder));
  EXPECT_TRUE(std::ranges::is_sorted(contract_list));
  std::ranges::reverse(contracts);
  std::ranges::reverse(releases);
  EXPECT_EQ(value_of(encode_property_contracts(contracts, encoder)), contract_list);
  EXPECT_EQ(value_of(encode_property_releases(releases, encoder)), release_list);
}

}  // namespace
}  // namespace zentar::compiler
