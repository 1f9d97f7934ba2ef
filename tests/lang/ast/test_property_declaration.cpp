#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/nominal.hpp"
#include "lang/ast/property_declaration.hpp"

namespace zentar::lang {
namespace {

using namespace test;

constexpr const char* kBadExpression = "expression name `1bad` is not an Zentar identifier";

PropertyContractProfile profile(std::vector<std::pair<std::string, AstType>> inputs,
                                DerivativeProfile derivatives = DerivativeProfile::ValueOnly,
                                std::optional<NamePath> branch = std::nullopt) {
  return PropertyContractProfile{std::move(inputs), derivatives, std::move(branch)};
}

std::string contract_message(std::string name, AstType result, PropertyContractProfile p,
                             TextRange range = kRange) {
  return message_of(
      add_property_contract(std::nullopt, std::move(name), std::move(result), std::move(p), range));
}

TEST(AddPropertyContract, ChecksInOrder) {
  using DP = DerivativeProfile;
  run_cases({
      {"result type first",
       [] {
         return contract_message("1c", real_type(kReversed), profile({{"1x", real_type()}}),
                                 kReversed);
       },
       kReversedMessage},
      {"input name",
       [] {
         return contract_message("1c", real_type(), profile({{"1x", real_type()}}));
       },
       id_message("property input", "1x")},
      {"input type",
       [] {
         return contract_message("1c", real_type(), profile({{"T", real_type(kReversed)}}));
       },
       kReversedMessage},
      // The repeat is found before the third input is looked at.
      {"duplicate input",
       [] {
         return contract_message(
             "c", real_type(),
             profile({{"T", real_type()}, {"T", real_type()}, {"1x", real_type()}}));
       },
       "duplicate property input"},
      {"branch",
       [] { return contract_message("1c", real_type(), profile({}, DP::ValueOnly, path({"2b"}))); },
       id_message("NamePath segment", "2b")},
      {"constant with partials",
       [] { return contract_message("1c", real_type(), profile({}, DP::FirstPartials)); },
       "constant contract has no independent inputs"},
      {"name", [] { return contract_message("1c", real_type(), profile({}), kReversed); },
       id_message("property contract", "1c")},
      {"range", [] { return contract_message("c", real_type(), profile({}), kReversed); },
       kReversedMessage},
      {"constant value_only", [] { return contract_message("c", real_type(), profile({})); }, ""},
  });
}

TEST(AddPropertyContract, AppendsAPublicContract) {
  AstDocument document;
  document.enums.push_back(*new_enum("E", {path({"a"})}, kRange, false));
  auto out = add_property_contract(document, "rho", real_type(),
                                   profile({{"T", real_type()}, {"p", real_type()}},
                                           DerivativeProfile::FirstPartials, path({"liquid"})),
                                   {4, 30});
  ASSERT_TRUE(out) << out.error().message;
  EXPECT_EQ(out->enums, document.enums);
  ASSERT_EQ(out->property_contracts.size(), 1u);
  const AstPropertyContract expected{AstComments{},
                                     "rho",
                                     real_type(),
                                     {{"T", real_type()}, {"p", real_type()}},
                                     DerivativeProfile::FirstPartials,
                                     path({"liquid"}),
                                     {4, 30},
                                     true};
  EXPECT_EQ(out->property_contracts[0], expected);

  auto fresh = add_property_contract(std::nullopt, "k", real_type(), profile({}), kRange);
  ASSERT_TRUE(fresh) << fresh.error().message;
  AstDocument only;
  only.property_contracts = fresh->property_contracts;
  EXPECT_EQ(*fresh, only);
}

struct TableParts {
  NamePath asset = path({"data", "water"});
  std::string axis_name = "T";
  AstExpression axis = name("kelvin");
  std::string value_name = "rho";
  AstExpression value = name("density");
  AstExpression lower = number("273");
  AstExpression upper = number("373");
  TextRange range = kRange;

  AstResult<ReleaseSource> build() const {
    return new_property_table(asset, axis_name, axis, value_name, value, lower, upper, range);
  }
  // The same table assembled without the factory's checks.
  ReleaseSource raw() const {
    return release_source::Table{core::Box<AstPropertyTable>(
        AstPropertyTable{asset, axis_name, axis, value_name, value, {lower, upper}, range})};
  }
};

TEST(NewPropertyTable, ChecksInOrder) {
  auto with = [](auto change) {
    TableParts parts;
    change(parts);
    return parts;
  };
  run_cases({
      {"asset",
       [&] {
         return message_of(with([](TableParts& t) {
                             t.asset = path({"9a"});
                             t.axis = name("1bad");
                           }).build());
       },
       id_message("NamePath segment", "9a")},
      {"expressions before names",
       [&] {
         return message_of(with([](TableParts& t) {
                             t.axis_name = "1T";
                             t.upper = name("1bad");
                           }).build());
       },
       kBadExpression},
      {"axis name",
       [&] {
         return message_of(with([](TableParts& t) {
                             t.axis_name = "1T";
                             t.value_name = "2v";
                           }).build());
       },
       id_message("table input", "1T")},
      {"value name",
       [&] { return message_of(with([](TableParts& t) { t.value_name = "2v"; }).build()); },
       id_message("table result", "2v")},
      {"range",
       [&] { return message_of(with([](TableParts& t) { t.range = kReversed; }).build()); },
       kReversedMessage},
  });
  auto built = TableParts{}.build();
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(*built, TableParts{}.raw());
}

struct ReleaseParts {
  std::optional<AstDocument> document;
  std::string name = "water_rho";
  NamePath contract = path({"rho"});
  AstExpression source_unit = test::name("kg");
  ReleaseSource source = release_source::Analytic{number("1000")};
  AstExpression scale = number("1");
  NamePath citation = path({"refs", "handbook"});
  NamePath license = path({"cc0"});
  std::optional<AstExpression> validity;
  std::optional<NamePath> branch;
  TextRange range{2, 40};

  AstResult<AstDocument> build() const {
    return add_property_release(document, name, contract, {source_unit, source, scale},
                                {citation, license}, {validity, branch}, range);
  }
};

TEST(AddPropertyRelease, ChecksInOrder) {
  auto with = [](auto change) {
    ReleaseParts parts;
    change(parts);
    return message_of(parts.build());
  };
  run_cases({
      {"contract",
       [&] {
         return with([](ReleaseParts& r) {
           r.contract = path({"1c"});
           r.validity = name("1bad");
         });
       },
       id_message("NamePath segment", "1c")},
      {"validity",
       [&] {
         return with([](ReleaseParts& r) {
           r.validity = name("1bad");
           r.branch = path({"2b"});
         });
       },
       kBadExpression},
      {"branch",
       [&] {
         return with([](ReleaseParts& r) {
           r.branch = path({"2b"});
           r.source = release_source::Analytic{name("1bad")};
         });
       },
       id_message("NamePath segment", "2b")},
      {"analytic value",
       [&] {
         return with([](ReleaseParts& r) {
           r.source = release_source::Analytic{name("1bad")};
           r.citation = path({"3c"});
         });
       },
       kBadExpression},
      // Names are checked before the expressions here, unlike in the table
      // factory.
      {"table built elsewhere",
       [&] {
         return with([](ReleaseParts& r) {
           TableParts t;
           t.axis_name = "1T";
           t.axis = name("1bad");
           r.source = t.raw();
         });
       },
       id_message("table input", "1T")},
      {"table value name",
       [&] {
         return with([](ReleaseParts& r) {
           TableParts t;
           t.value_name = "2v";
           t.lower = name("1bad");
           r.source = t.raw();
         });
       },
       id_message("table result", "2v")},
      {"table range",
       [&] {
         return with([](ReleaseParts& r) {
           TableParts t;
           t.range = kReversed;
           r.source = t.raw();
           r.source_unit = name("1bad");
         });
       },
       kReversedMessage},
      {"unit",
       [&] {
         return with([](ReleaseParts& r) {
           r.source_unit = name("1bad");
           r.citation = path({"3c"});
         });
       },
       kBadExpression},
      {"citation before licence",
       [&] {
         return with([](ReleaseParts& r) {
           r.citation = path({"3c"});
           r.license = path({"4l"});
         });
       },
       id_message("NamePath segment", "3c")},
      {"licence",
       [&] {
         return with([](ReleaseParts& r) {
           r.license = path({"4l"});
           r.name = "1r";
         });
       },
       id_message("NamePath segment", "4l")},
      {"name",
       [&] {
         return with([](ReleaseParts& r) {
           r.name = "1r";
           r.range = kReversed;
         });
       },
       id_message("property release", "1r")},
      {"range", [&] { return with([](ReleaseParts& r) { r.range = kReversed; }); },
       kReversedMessage},
  });
}

TEST(AddPropertyRelease, DefaultsTheBranchToSingle) {
  ReleaseParts parts;
  auto out = parts.build();
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_EQ(out->property_releases.size(), 1u);
  const AstPropertyRelease& release = out->property_releases[0];
  const AstPropertyRelease expected{AstComments{},
                                    "water_rho",
                                    path({"rho"}),
                                    release_source::Analytic{number("1000")},
                                    std::nullopt,
                                    path({"single"}, {2, 40}),
                                    name("kg"),
                                    number("1"),
                                    path({"refs", "handbook"}),
                                    path({"cc0"}),
                                    {2, 40},
                                    true};
  EXPECT_EQ(release, expected);

  parts.branch = path({"vapour"});
  parts.source = TableParts{}.raw();
  parts.document = *out;
  auto second = parts.build();
  ASSERT_TRUE(second) << second.error().message;
  ASSERT_EQ(second->property_releases.size(), 2u);
  EXPECT_EQ(second->property_releases[1].branch, path({"vapour"}));
  EXPECT_EQ(second->property_releases[1].source, TableParts{}.raw());
}

TEST(CheckMaterialProperty, ChecksInOrder) {
  const NamePath release = test::path({"steel", "density"});
  const auto checked =
      check_material_property(MaterialBindingInput{"rho", release, TextRange{4, 8}});
  ASSERT_TRUE(checked);
  EXPECT_EQ(*checked, (AstMaterialBinding{AstComments{}, "rho", release, TextRange{4, 8}}));

  test::run_cases({
      {"release path first",
       [] {
         return message_of(check_material_property(
             MaterialBindingInput{"9", test::path({"steel", "-"}), kReversed}));
       },
       id_message("NamePath segment", "-")},
      {"property name",
       [&] {
         return message_of(check_material_property(MaterialBindingInput{"9", release, kReversed}));
       },
       id_message("material property", "9")},
      {"range last",
       [&] {
         return message_of(
             check_material_property(MaterialBindingInput{"rho", release, kReversed}));
       },
       kReversedMessage},
  });
}

TEST(AddMaterial, ChecksInOrder) {
  auto material = [](std::string name, std::vector<MaterialBindingInput> bindings,
                     TextRange range = kRange) {
    return message_of(add_material(AstDocument{}, std::move(name), std::move(bindings), range));
  };
  run_cases({
      {"no binding", [&] { return material("1m", {}, kReversed); },
       "material composition requires a property"},
      {"material range",
       [&] {
         return material("1m", {{"1p", path({"2r"}), kRange}}, kReversed);
       },
       kReversedMessage},
      {"release path before binding name",
       [&] {
         return material("1m", {{"1p", path({"2r"}), kReversed}});
       },
       id_message("NamePath segment", "2r")},
      {"binding name",
       [&] {
         return material("1m", {{"1p", path({"r"}), kReversed}});
       },
       id_message("material property", "1p")},
      {"binding range",
       [&] {
         return material("1m", {{"p", path({"r"}), kReversed}});
       },
       kReversedMessage},
      {"bindings before the name",
       [&] {
         return material("1m", {{"p", path({"r"}), kRange}, {"q", path({"9"}), kRange}});
       },
       id_message("NamePath segment", "9")},
      {"name",
       [&] {
         return material("1m", {{"p", path({"r"}), kRange}});
       },
       id_message("material composition", "1m")},
  });

  auto out = add_material(AstDocument{}, "steel",
                          {{"rho", path({"r1"}), {1, 2}}, {"rho", path({"r2"}), {3, 4}}}, {0, 9});
  ASSERT_TRUE(out) << out.error().message;
  ASSERT_EQ(out->materials.size(), 1u);
  const AstMaterial expected{
      AstComments{},
      "steel",
      {{AstComments{}, "rho", path({"r1"}), {1, 2}}, {AstComments{}, "rho", path({"r2"}), {3, 4}}},
      {0, 9},
      true};
  EXPECT_EQ(out->materials[0], expected);
}

TEST(PropertyDeclarationDocuments, OneDocumentPerDeclaration) {
  AstDocument source;
  source.enums.push_back(*new_enum("Phase", {path({"liquid"})}, kRange, false));
  source.spaces.push_back(*new_finite_space("S", {"x"}, kRange, false));
  source.records.push_back(
      *new_record("R", {*new_record_member("m", real_type(), kRange)}, kRange, false));
  AstLet alias = *new_finite_space("unused", {"x"}, kRange, false);
  alias.name = "molar";
  source.dimension_aliases.push_back(alias);
  source.imports.push_back(AstImport{{}, path({"lib"}), "lib", kRange});
  source = *add_property_contract(std::move(source), "rho", real_type(), profile({}), kRange);
  source = *add_property_contract(std::move(source), "cp", real_type(), profile({}), kRange);
  ReleaseParts release_parts;
  release_parts.document = source;
  source = *release_parts.build();
  source =
      *add_material(std::move(source), "water", {{"rho", path({"water_rho"}), kRange}}, kRange);

  const PropertyDeclarationDocuments out = property_declaration_documents(source);
  AstDocument context;
  context.records = source.records;
  context.enums = source.enums;
  context.spaces = source.spaces;
  context.dimension_aliases = source.dimension_aliases;

  ASSERT_EQ(out.contracts.size(), 2u);
  AstDocument cp = context;
  cp.property_contracts.push_back(source.property_contracts[1]);
  EXPECT_EQ(out.contracts[1], (PropertyDeclarationDocument{"cp", true, cp}));
  EXPECT_EQ(out.contracts[0].name, "rho");

  // Neither the contract a release names nor the release a material binds
  // goes along.
  ASSERT_EQ(out.releases.size(), 1u);
  AstDocument release = context;
  release.property_releases.push_back(source.property_releases[0]);
  EXPECT_EQ(out.releases[0], (PropertyDeclarationDocument{"water_rho", true, release}));
  ASSERT_EQ(out.materials.size(), 1u);
  AstDocument material = context;
  material.materials.push_back(source.materials[0]);
  EXPECT_EQ(out.materials[0], (PropertyDeclarationDocument{"water", true, material}));

  EXPECT_EQ(property_declaration_documents(AstDocument{}), PropertyDeclarationDocuments{});
}

}  // namespace
}  // namespace zentar::lang
