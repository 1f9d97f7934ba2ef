#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/modules/document_walks.hpp"
#include "lang/ast/nominal.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kSource =
    "record Pair { first: integer, second: array<L, n> }\n"
    "property contract Density(input T: K): kg/m^3 { derivatives value_only; }\n"
    "connector Pin { across v: V; through i: A; }\n"
    "operator twice(input x: m): m = 2 * x;\n"
    "component C(parameter p: 1 = 5, input u: s) { variable f: W; let a: m = p; }\n"
    "model M(parameter r: K) { parameter k: Pa = 3; observable z: N = k; }\n";

lang::AstDocument parse(std::string_view source) {
  auto document = lang::parse_module_source("src/walks.znt", source);
  EXPECT_TRUE(document.has_value());
  return document.value_or(lang::AstDocument{});
}

// "owner: text" of each site, the text cut from the source at the range.
struct Recorder final : TypeSiteVisitor, ExpressionVisitor {
  explicit Recorder(std::string_view text) : source(text) {}
  void record(WalkOwner owner, lang::TextRange range) {
    sites.push_back(std::string(owner.value_or("-")) + ": " +
                    std::string(source.substr(range.start, range.end - range.start)));
  }
  void visit_type(WalkOwner owner, lang::AstType& type) override { record(owner, type.range); }
  void visit_expression(WalkOwner owner, lang::AstExpression& expression) override {
    record(owner, expression.range);
  }
  std::string_view source;
  std::vector<std::string> sites;
};

TEST(DocumentWalksTest, TypeSitesInOrder) {
  lang::AstDocument document = parse(kSource);
  Recorder recorder(kSource);
  visit_document_types(document, recorder);
  // Contract inputs and operator formals are not type sites of this walk.
  EXPECT_EQ(recorder.sites,
            (std::vector<std::string>{"-: integer", "-: array<L, n>", "-: kg/m^3", "-: V", "-: A",
                                      "C: 1", "C: s", "C: W", "C: m", "M: K", "M: Pa", "M: N"}));

  lang::AstDocument empty;
  Recorder none("");
  visit_document_types(empty, none);
  visit_document_expressions(empty, none);
  EXPECT_TRUE(none.sites.empty());
}

TEST(DocumentWalksTest, SignaturePortsCarryATypeOnlyAsSignals) {
  lang::AstType type{
      lang::type_kind::Named{lang::name_path_from_segment("V", {4, 5})}, {4, 5}, std::nullopt};
  lang::AstPortDeclaration port;
  port.interface = lang::port_interface::Signal{lang::AstSignalDirection::Input, type, {}, {}};
  lang::AstSignatureEntry signal = lang::signature_entry::Port{port};
  port.interface = lang::port_interface::Connector{lang::name_path_from_segment("Pin", {4, 7})};
  lang::AstSignatureEntry connector = lang::signature_entry::Port{port};
  lang::AstSignatureEntry clock = lang::signature_entry::Clock{};

  Recorder recorder("xxxxV__");
  visit_signature_entry_type(signal, "C", recorder);
  visit_signature_entry_type(connector, "C", recorder);
  visit_signature_entry_type(clock, "C", recorder);
  EXPECT_EQ(recorder.sites, std::vector<std::string>{"C: V"});
}

TEST(DocumentWalksTest, RootExpressionsThenArrayExtents) {
  lang::AstDocument document = parse(kSource);
  Recorder recorder(kSource);
  visit_document_expressions(document, recorder);
  EXPECT_EQ(recorder.sites,
            (std::vector<std::string>{"C: 5", "C: p", "twice: 2 * x", "M: 3", "M: k", "-: n"}));
}

TEST(DocumentWalksTest, RewritesEveryDimension) {
  constexpr std::string_view source =
      "dimension Speed = L/T;\n"
      "record R { v: L, w: array<L, n> }\n"
      "operator f(input x: L): L = x;\n"
      "model M() { parameter k: L = 3; }\n";
  lang::AstDocument document = parse(source);
  std::vector<std::string> offered;
  const lang::DimensionMapping rename = [&](lang::AstExpression dimension) {
    if (auto* name = std::get_if<lang::expr::Name>(&dimension.kind)) {
      offered.push_back(name->name);
      if (name->name == "L") name->name = "m";
    } else {
      offered.push_back("<compound>");
    }
    return dimension;
  };
  rewrite_document_dimensions(document, rename);
  // The alias, both record members (the array through its element, never
  // its extent), the operator formal and result, and the Parameter.
  EXPECT_EQ(offered, (std::vector<std::string>{"<compound>", "L", "L", "L", "L", "L"}));
  const auto& member = std::get<lang::type_kind::Named>(document.records[0].members[0].type.kind);
  EXPECT_EQ(member.path.text, "m");
  const auto& parameter = std::get<lang::model_item::Parameter>(document.models[0].body[0]);
  EXPECT_EQ(std::get<lang::type_kind::Named>(parameter.value.kind.kind).path.text, "m");
}

TEST(DocumentWalksTest, NominalValueSitesModelsFirst) {
  lang::AstDocument document = parse(kSource);
  // Bind every Parameter type; Observables stay unbound and are skipped.
  const core::ValueType bound{};
  std::get<lang::signature_entry::Parameter>(document.components[0].signature[0])
      .value.kind.value_type = bound;
  std::get<lang::model_item::Parameter>(document.models[0].body[0]).value.kind.value_type = bound;
  struct Sites final : NominalValueSiteVisitor {
    void visit_value(std::string_view owner, const lang::AstType&,
                     lang::AstExpression& value) override {
      seen.push_back(std::string(owner) + ":" + std::to_string(value.range.start));
    }
    std::vector<std::string> seen;
  } sites;
  visit_nominal_value_sites(document, sites);
  const auto offset = [](std::string_view text) { return std::to_string(kSource.find(text)); };
  EXPECT_EQ(sites.seen, (std::vector<std::string>{"M:" + offset("3;"), "C:" + offset("5,")}));
}

TEST(DocumentWalksTest, LocalIndexTypes) {
  constexpr std::string_view source =
      "record R { i: index<I> }\n"
      "model M() { parameter a: index<I> = 0; parameter b: index<J> = 0; }\n"
      "model N() { parameter c: index<J> = 0; }\n";
  lang::AstDocument document = parse(source);
  const auto set_i = schema::new_index_set(core::IndexSetId{core::Ulid{0, 1}}, 3).value();
  const auto set_j = schema::new_index_set(core::IndexSetId{core::Ulid{0, 2}}, 4).value();
  const ClosedModelIndexSets sets = {{"M", {{"I", set_i}}}, {"N", {{"J", set_j}}}};
  std::vector<core::Diagnostic> diagnostics;
  LocalIndexTypeCheck check(sets, "src/m.znt", diagnostics);
  visit_document_types(document, check);

  const std::string message = "requires a closed Model-local IndexSet before Parameter validation";
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0].message, "index type `I` " + message);  // no owner
  EXPECT_EQ(diagnostics[1].message, "index type `J` " + message);  // a set of another Model
  EXPECT_EQ(diagnostics[1].code.text(), "ZT0603");
  const std::size_t j = source.find("index<J>");
  EXPECT_EQ(*diagnostics[1].source_span(), (core::Span{"src/m.znt", static_cast<std::uint32_t>(j),
                                                       static_cast<std::uint32_t>(j + 8)}));
  const auto& a = std::get<lang::model_item::Parameter>(document.models[0].body[0]).value.kind;
  ASSERT_TRUE(a.value_type.has_value());
  EXPECT_EQ(**a.value_type, schema::index_set_value_type(set_i).value());
  EXPECT_TRUE(std::get<lang::model_item::Parameter>(document.models[1].body[0])
                  .value.kind.value_type.has_value());

  // A type bound to another set keeps its binding and reports the refusal.
  const ClosedModelIndexSets other = {{"M", {{"I", set_j}}}};
  std::vector<core::Diagnostic> rebinding;
  check_local_index_type(
      other, "src/m.znt", "M",
      std::get<lang::model_item::Parameter>(document.models[0].body[0]).value.kind, rebinding);
  ASSERT_EQ(rebinding.size(), 1u);
  EXPECT_EQ(rebinding[0].code.text(), "ZT0603");
  lang::AstType probe = a;
  EXPECT_EQ(
      rebinding[0].message,
      lang::bind_nominal_type(probe, schema::index_set_value_type(set_j).value()).error().message);
}

}  // namespace
}  // namespace zentar::compiler
