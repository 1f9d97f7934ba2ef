#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "document_fixture.hpp"
#include "lang/ast/document.hpp"

namespace zentar::lang {
namespace {

using namespace test;

constexpr const char* kNoDeclaration =
    "a source document requires at least one top-level declaration";
constexpr const char* kAliasAssertion =
    "dimension aliases accept no type, support, or activation assertion";

AstLet alias(std::string name_text) {
  return fixture_let(std::move(name_text), name("L"), kRange);
}

AstEnum an_enum(std::string name_text) {
  return AstEnum{AstComments{}, std::move(name_text), {path({"a"})}, kRange, false};
}

// ---- new_document -----------------------------------------------------------

TEST(Document, NewDocumentRefusesEmptyListsAndAssertedAliases) {
  auto with_aliases = [](std::vector<AstLet> aliases) {
    return message_of(new_document({}, std::move(aliases), {}, {}, {}, {}));
  };
  AstLet typed = alias("Typed");
  typed.kind = real_type();
  AstLet supported = alias("Supported");
  supported.support = "s";
  AstLet clocked = alias("Clocked");
  clocked.clock = "tick";
  run_cases({
      {"all six lists empty", [] { return message_of(new_document({}, {}, {}, {}, {}, {})); },
       kNoDeclaration},
      {"one dimension alias alone", [&] { return with_aliases({alias("Speed")}); }, ""},
      {"type assertion", [&] { return with_aliases({typed}); }, kAliasAssertion},
      {"support assertion", [&] { return with_aliases({supported}); }, kAliasAssertion},
      {"activation assertion", [&] { return with_aliases({clocked}); }, kAliasAssertion},
      {"a later offending alias",
       [&] {
         return with_aliases({alias("Speed"), clocked});
       },
       kAliasAssertion},
      {"only an operator",
       [] { return message_of(new_document({}, {}, {}, {}, fixture_document().operators, {})); },
       ""},
  });
}

TEST(Document, NewDocumentFillsItsSixListsAndLeavesTheOthersEmpty) {
  AstDocument source = fixture_document();
  auto made = new_document(source.enums, source.dimension_aliases, source.connectors,
                           source.components, source.operators, source.models);
  ASSERT_TRUE(made) << made.error().message;
  AstDocument expected;
  expected.enums = source.enums;
  expected.dimension_aliases = source.dimension_aliases;
  expected.connectors = source.connectors;
  expected.components = source.components;
  expected.operators = source.operators;
  expected.models = source.models;
  EXPECT_EQ(*made, expected);
}

TEST(Document, NewDocumentFromDefinitionsChecksItsFourLists) {
  EXPECT_EQ(message_of(new_document_from_definitions({}, {}, {}, {})), kNoDeclaration);
  auto made = new_document_from_definitions({}, {}, {}, {fixture_model()});
  ASSERT_TRUE(made);
  AstDocument expected;
  expected.models.push_back(fixture_model());
  EXPECT_EQ(*made, expected);
}

// ---- imports, enums, records ------------------------------------------------

AstDocument base_document() {
  return *new_document({an_enum("E")}, {}, {}, {}, {}, {});
}

TEST(Document, AddImportDefaultsTheAliasAndRefusesDuplicates) {
  auto first = add_import(base_document(), path({"a", "b", "c"}), std::nullopt, TextRange{3, 9});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->imports.size(), 1u);
  EXPECT_EQ(first->imports[0],
            (AstImport{AstComments{}, path({"a", "b", "c"}), "c", TextRange{3, 9}}));

  EXPECT_EQ(message_of(add_import(*first, path({"x", "c"}), std::nullopt, kRange)),
            "duplicate module import alias `c`");

  auto second = add_import(*first, path({"x", "c"}), "_", kRange);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->imports.size(), 2u);
  EXPECT_EQ(second->imports[0].alias, "c");
  EXPECT_EQ(second->imports[1].alias, "_");
}

TEST(Document, AddImportChecksInOrder) {
  const std::string path_error = message_of(validate_name_path(path({"a", ""})));
  ASSERT_FALSE(path_error.empty());
  AstDocument with_c = *add_import(base_document(), path({"c"}), std::nullopt, kRange);
  auto add = [&](NamePath p, std::optional<std::string> a, TextRange r) {
    return [=] { return message_of(add_import(with_c, p, a, r)); };
  };
  run_cases({
      {"path before alias", add(path({"a", ""}), "2x", kReversed), path_error},
      {"explicit alias before range", add(path({"m"}), "2x", kReversed),
       id_message("module import alias", "2x")},
      {"range before duplicate", add(path({"c"}), std::nullopt, kReversed), kReversedMessage},
      {"duplicate explicit alias", add(path({"m"}), "c", kRange),
       "duplicate module import alias `c`"},
  });
}

TEST(Document, AddEnumAndRecordAppendInCallOrder) {
  AstDocument document = add_enum(base_document(), an_enum("F"));
  document = add_enum(std::move(document), an_enum("A"));
  AstRecord second = fixture_document().records[0];
  second.name = "Second";
  document = add_record(std::move(document), fixture_document().records[0]);
  document = add_record(std::move(document), second);
  ASSERT_EQ(document.enums.size(), 3u);
  EXPECT_EQ(document.enums[1].name, "F");
  EXPECT_EQ(document.enums[2].name, "A");
  ASSERT_EQ(document.records.size(), 2u);
  EXPECT_EQ(document.records[1].name, "Second");
}

// ---- signatures -------------------------------------------------------------

// The fixture signature with one entry changed.
template <class F>
std::string signature_with(std::size_t index, F change) {
  std::vector<AstSignatureEntry> entries = fixture_signature();
  change(entries[index]);
  return message_of(check_signature_entries(entries));
}

TEST(Document, CheckSignatureEntries) {
  constexpr const char* kPublicParameter = "signature parameters are public requirements";
  constexpr const char* kCausalRole = "causal input/output payload must have algebraic value role";
  constexpr const char* kSignalPort = "causal interfaces use input/output signature entries";
  constexpr const char* kExposedPort = "signature ports are exposed owned endpoints";
  const std::string bad_name = id_message("signature name", "2x");
  auto signal = [](AstSignalDirection direction) {
    return port_interface::Signal{direction, real_type(), std::nullopt, std::nullopt};
  };
  run_cases({
      {"fixture", [] { return message_of(check_signature_entries(fixture_signature())); }, ""},
      {"empty", [] { return message_of(check_signature_entries({})); }, ""},
      {"clock range before name",
       [] {
         return signature_with(3, [](AstSignatureEntry& e) {
           auto& clock = std::get<signature_entry::Clock>(e);
           clock.range = kReversed;
           clock.name = "2x";
         });
       },
       kReversedMessage},
      {"property name",
       [] {
         return signature_with(
             4, [](AstSignatureEntry& e) { std::get<signature_entry::Property>(e).name = "2x"; });
       },
       bad_name},
      {"port family range is its port's",
       [] {
         return signature_with(8, [](AstSignatureEntry& e) {
           std::get<signature_entry::PortFamily>(e).value.port.range = kReversed;
         });
       },
       kReversedMessage},
      {"name before the public flag",
       [] {
         return signature_with(0, [](AstSignatureEntry& e) {
           auto& parameter = std::get<signature_entry::Parameter>(e).value;
           parameter.name = "2x";
           parameter.is_public = false;
         });
       },
       bad_name},
      {"private parameter",
       [] {
         return signature_with(0, [](AstSignatureEntry& e) {
           std::get<signature_entry::Parameter>(e).value.is_public = false;
         });
       },
       kPublicParameter},
      {"state input",
       [] {
         return signature_with(5, [](AstSignatureEntry& e) {
           std::get<signature_entry::Input>(e).value.role = FieldRole::State;
         });
       },
       kCausalRole},
      {"state output",
       [] {
         return signature_with(6, [](AstSignatureEntry& e) {
           std::get<signature_entry::Output>(e).value.role = FieldRole::State;
         });
       },
       kCausalRole},
      {"a state Field entry is fine",
       [] {
         return signature_with(2, [](AstSignatureEntry& e) {
           std::get<signature_entry::Field>(e).value.role = FieldRole::State;
         });
       },
       ""},
      {"public signal input port",
       [&] {
         return signature_with(7, [&](AstSignatureEntry& e) {
           std::get<signature_entry::Port>(e).value.interface = signal(AstSignalDirection::Input);
         });
       },
       kSignalPort},
      {"private signal output port",
       [&] {
         return signature_with(7, [&](AstSignatureEntry& e) {
           auto& port = std::get<signature_entry::Port>(e).value;
           port.interface = signal(AstSignalDirection::Output);
           port.is_public = false;
         });
       },
       kSignalPort},
      {"private port",
       [] {
         return signature_with(7, [](AstSignatureEntry& e) {
           std::get<signature_entry::Port>(e).value.is_public = false;
         });
       },
       kExposedPort},
      {"private port family passes",
       [] {
         return signature_with(8, [](AstSignatureEntry& e) {
           std::get<signature_entry::PortFamily>(e).value.port.is_public = false;
         });
       },
       ""},
  });
}

TEST(Document, FirstFailingSignatureEntryWins) {
  std::vector<AstSignatureEntry> entries = fixture_signature();
  std::get<signature_entry::Output>(entries[6]).value.role = FieldRole::State;
  std::get<signature_entry::Parameter>(entries[0]).value.is_public = false;
  EXPECT_EQ(message_of(check_signature_entries(entries)),
            "signature parameters are public requirements");
}

TEST(Document, SetDefinitionSignature) {
  AstComponentDefinition component = fixture_component();
  component.signature.clear();
  auto set = set_definition_signature(component, fixture_signature());
  ASSERT_TRUE(set);
  EXPECT_EQ(*set, fixture_component());

  std::vector<AstSignatureEntry> bad = fixture_signature();
  std::get<signature_entry::Clock>(bad[3]).range = kReversed;
  EXPECT_EQ(message_of(set_definition_signature(fixture_component(), bad)), kReversedMessage);
  EXPECT_EQ(message_of(set_definition_signature(fixture_model(), bad)), kReversedMessage);

  auto model = set_definition_signature(fixture_model(), {});
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->signature.empty());
}

TEST(Document, ComponentItemRangeReadsEveryKind) {
  const std::vector<AstSignatureEntry> entries = fixture_signature();
  ASSERT_EQ(entries.size(), 9u);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].index(), i);
    EXPECT_EQ(component_item_range(entries[i]), fixture_range(static_cast<std::uint32_t>(i + 1)))
        << debug_name(signature_entry_tag(entries[i]));
  }
}

// ---- Component body items ---------------------------------------------------

// The fixture item of a tag, changed.
template <class Alternative, class F>
std::string body_item_with(F change) {
  for (AstDeclaration& item : fixture_component_body()) {
    if (auto* found = std::get_if<Alternative>(&item)) {
      change(found->value);
      return message_of(check_component_body_item(item));
    }
  }
  return "no such item";
}

TEST(Document, FixtureBodyItemsPassAndEveryRangeIsChecked) {
  const std::vector<AstDeclaration> body = fixture_component_body();
  ASSERT_EQ(body.size(), 17u);
  for (std::size_t i = 0; i < body.size(); ++i) {
    EXPECT_EQ(body[i].index(), i);
    EXPECT_EQ(message_of(check_component_body_item(body[i])), "")
        << debug_name(declaration_tag(body[i]));
  }
  // Every kind checks the range it keeps, families the one of their port or
  // relation.
  for (AstDeclaration item : body) {
    std::visit(
        [](auto& alternative) {
          auto& payload = alternative.value;
          if constexpr (requires { payload.port.range; }) {
            payload.port.range = kReversed;
          } else if constexpr (requires { payload.relation.range; }) {
            payload.relation.range = kReversed;
          } else {
            payload.range = kReversed;
          }
        },
        item);
    EXPECT_EQ(message_of(check_component_body_item(item)), kReversedMessage)
        << debug_name(declaration_tag(item));
  }
}

TEST(Document, CheckComponentBodyItemRules) {
  constexpr const char* kProduct = "a Component-owned support requires an exact coordinate product";
  run_cases({
      {"non-product geometry before the range",
       [] {
         return body_item_with<declaration::Domain>([](AstDomain& d) {
           d.geometry = domain_geometry::CartesianBoundary{"d", 0, BoundarySide::Upper};
           d.range = kReversed;
         });
       },
       kProduct},
      {"product without factors",
       [] {
         return body_item_with<declaration::Domain>(
             [](AstDomain& d) { d.geometry = domain_geometry::CoordinateProduct{}; });
       },
       "a coordinate product requires at least one factor"},
      {"second factor not an identifier",
       [] {
         return body_item_with<declaration::Domain>([](AstDomain& d) {
           d.geometry = domain_geometry::CoordinateProduct{{"x", "2y"}};
           d.range = kReversed;
         });
       },
       id_message("coordinate factor support", "2y")},
      {"index set with another constructor",
       [] {
         return body_item_with<declaration::IndexSet>([](AstLet& l) {
           l.value = fixture_call("orthonormal", {name("a")}, kRange);
           l.range = kReversed;
         });
       },
       "nominal definition has a different constructor or arity"},
      {"public index set",
       [] { return body_item_with<declaration::IndexSet>([](AstLet& l) { l.is_public = true; }); },
       "index sets are private body definitions"},
      {"coordinate without support",
       [] {
         return body_item_with<declaration::Coordinate>([](AstLet& l) {
           l.support.reset();
           l.range = kReversed;
         });
       },
       "coordinate requires a dimension and support, without temporal activation"},
      {"public Parameter before its range",
       [] {
         return body_item_with<declaration::Parameter>([](AstParameterDeclaration& p) {
           p.is_public = true;
           p.range = kReversed;
         });
       },
       "public parameters belong in the signature"},
      {"public Port before its range",
       [] {
         return body_item_with<declaration::Port>([](AstPortDeclaration& p) {
           p.is_public = true;
           p.range = kReversed;
         });
       },
       "public ports belong in the signature"},
      {"port family interface before binder",
       [] {
         return body_item_with<declaration::PortFamily>([](AstPortFamily& f) {
           std::get<port_interface::FieldPhysical>(f.port.interface).boundary_support = "2f";
           f.binder.member = "2m";
         });
       },
       id_message("field-physical boundary support", "2f")},
      {"port family binder before range",
       [] {
         return body_item_with<declaration::PortFamily>([](AstPortFamily& f) {
           f.binder.member = "2m";
           f.port.range = kReversed;
         });
       },
       id_message("boundary family member", "2m")},
      {"a public port family passes",
       [] {
         return body_item_with<declaration::PortFamily>(
             [](AstPortFamily& f) { f.port.is_public = true; });
       },
       ""},
      {"relation family binder before range",
       [] {
         return body_item_with<declaration::RelationFamily>([](AstRelationFamily& f) {
           f.binder.member = "2m";
           f.relation.range = kReversed;
         });
       },
       id_message("boundary family member", "2m")},
      {"invalid boundary connection",
       [] {
         return body_item_with<declaration::BoundaryConnection>(
             [](AstBoundaryConnection& c) { c.endpoints.pop_back(); });
       },
       "a Connection requires at least two Port paths"},
      {"spatial-periodic boundary connection",
       [] {
         return body_item_with<declaration::BoundaryConnection>([](AstBoundaryConnection& c) {
           c.kind = AstConnectionKind::SpatialPeriodic;
           c.binder.reset();
         });
       },
       "a spatial-periodic Connection belongs only to a closed Model"},
      {"a periodic connection is validated first",
       [] {
         return body_item_with<declaration::BoundaryConnection>([](AstBoundaryConnection& c) {
           c.kind = AstConnectionKind::SpatialPeriodic;
           c.binder.reset();
           c.endpoints.push_back(c.endpoints.back());
         });
       },
       "a spatial-periodic Connection requires exactly two Ports"},
  });
}

TEST(Document, AuthoredFieldItemFollowsThePosition) {
  auto item = [](FieldPosition position) {
    return authored_field_item(
        AuthoredField{position, fixture_field("u", FieldRole::Variable, kRange)});
  };
  const AstFieldDeclaration field = fixture_field("u", FieldRole::Variable, kRange);
  EXPECT_EQ(item(FieldPosition::Body),
            AuthoredFieldItem(AstDeclaration(declaration::Field{field})));
  EXPECT_EQ(item(FieldPosition::Field),
            AuthoredFieldItem(AstSignatureEntry(signature_entry::Field{field})));
  EXPECT_EQ(item(FieldPosition::Input),
            AuthoredFieldItem(AstSignatureEntry(signature_entry::Input{field})));
  EXPECT_EQ(item(FieldPosition::Output),
            AuthoredFieldItem(AstSignatureEntry(signature_entry::Output{field})));
}

// ---- copy, equality and debug rendering of a whole document -----------------

TEST(Document, FixtureHoldsEveryKindInTagOrder) {
  const AstDocument document = fixture_document();
  const std::vector<AstModelItem>& model_body = document.models.at(0).body;
  ASSERT_EQ(model_body.size(), 16u);
  for (std::size_t i = 0; i < model_body.size(); ++i) EXPECT_EQ(model_body[i].index(), i);
  EXPECT_EQ(document.components.at(0).body.size(), 17u);
  EXPECT_EQ(document.components.at(0).signature.size(), 9u);
}

TEST(Document, CopyIsDeepAndEqualityStructural) {
  const AstDocument original = fixture_document();
  AstDocument copy = original;
  EXPECT_EQ(copy, original);

  using Change = void (*)(AstDocument&);
  const std::vector<std::pair<const char*, Change>> changes = {
      {"document comment", [](AstDocument& d) { d.metadata.comments[0].text += "!"; }},
      {"component documentation",
       [](AstDocument& d) { d.components[0].metadata.documentation->text += "!"; }},
      {"model notation",
       [](AstDocument& d) {
         std::get<notation::Symbol>(d.models[0].metadata.notation->node.node).code =
             static_cast<std::uint64_t>('v') << 32;
       }},
      {"import alias", [](AstDocument& d) { d.imports[0].alias = "other"; }},
      {"instance binding value",
       [](AstDocument& d) {
         auto& instance = std::get<model_item::Instance>(d.models[0].body[15]).value;
         instance.bindings[0].value = number("3");
       }},
      {"box bound",
       [](AstDocument& d) {
         auto& domain = std::get<model_item::Domain>(d.models[0].body[1]).value;
         std::get<domain_geometry::CartesianBox>(domain.geometry).bounds[1].first =
             cartesian_bound::Literal{-2.0, fixture_range(32)};
       }},
      {"signature entry range",
       [](AstDocument& d) {
         std::get<signature_entry::Clock>(d.components[0].signature[3]).range = TextRange{0, 0};
       }},
      {"law flux",
       [](AstDocument& d) {
         auto& law = std::get<model_item::Relation>(d.models[0].body[11]).value;
         std::get<relation_body::Law>(law.body).terms->flux = name("other");
       }},
      {"public flag", [](AstDocument& d) { d.operators[0].is_public = false; }},
      {"formulation gauge",
       [](AstDocument& d) { d.models[0].formulations[0].gauge->field = "other"; }},
      {"list order",
       [](AstDocument& d) { std::swap(d.components[0].body[2], d.components[0].body[3]); }},
  };
  for (const auto& [label, change] : changes) {
    AstDocument changed = original;
    change(changed);
    EXPECT_NE(changed, original) << label;
    EXPECT_EQ(original, fixture_document()) << label << " reached the original";
  }
}

TEST(Document, DebugRenderingNamesFieldsAndKindsInOrder) {
  const std::string text = core::debug_render(fixture_document());
  ASSERT_EQ(text.rfind("AstDocument { metadata: AstComments { ", 0), 0u) << text.substr(0, 80);
  std::size_t at = 0;
  for (const char* field :
       {"imports: [AstImport", "records: [AstRecord", "enums: [AstEnum", "spaces: [AstLet",
        "dimension_aliases: [AstLet", "property_contracts: [AstPropertyContract",
        "property_releases: [AstPropertyRelease", "materials: [AstMaterial",
        "connectors: [AstConnector", "components: [AstDefinition { metadata: ",
        "operators: [AstPureOperator", "models: [AstDefinition { metadata: "}) {
    const std::size_t found = text.find(field, at);
    ASSERT_NE(found, std::string::npos) << field;
    at = found;
  }
  for (const char* fragment : {
           "signature: [Parameter(AstParameterDeclaration { metadata: ",
           "Clock { metadata: AstComments { comments: [], entries: [], documentation: None, "
           "notation: None, range: ",
           "Property { metadata: ",
           "PortFamily(AstPortFamily { port: ",
           "body: [Domain(AstDomain { metadata: ",
           "BoundaryConnection(AstBoundaryConnection { ",
           "body: [IndexSet(AstLet { metadata: ",
           "Parameter(AstModelParameter { ",
       }) {
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment;
  }
}

}  // namespace
}  // namespace zentar::lang
