#pragma once
// A document that holds one of every top-level declaration, every signature
// entry kind, every Component body item kind and every Model body item kind,
// for tests that walk, copy, compare or render whole trees.
//
// Every declaration has its own range (fixture_range(k), k noted below), and
// the parts that carry checks are valid: the Component signature passes
// check_signature_entries and every Component body item passes
// check_component_body_item.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/document.hpp"

namespace zentar::lang::test {

// The range of the k-th node of the fixture: distinct and well formed.
inline TextRange fixture_range(std::uint32_t k) {
  return TextRange{100 * k, 100 * k + 50};
}

inline AstExpression fixture_call(std::string callee, std::vector<AstExpression> arguments,
                                  TextRange range) {
  return make_expression(
      expr::Call{path({std::move(callee)}, range), call_args::Positional{std::move(arguments)}},
      range);
}

inline AstFamilyBinder fixture_binder(std::string member, std::string set, TextRange range) {
  return AstFamilyBinder{std::move(member), path({std::move(set)}, range), range};
}

// Metadata that is not empty, so that copies and comparisons see it.
inline AstComments fixture_metadata(std::string doc, TextRange range) {
  AstComments metadata;
  metadata.comments.push_back(AstComment{"// " + doc, 0, false, 0, range, false});
  metadata.documentation = AstDocumentation{std::move(doc), range};
  notation::Symbol symbol{(static_cast<std::uint64_t>('u') << 32) | 0};
  metadata.notation = Notation{NotationNode{symbol}, range, 4};
  metadata.range = range;
  return metadata;
}

inline AstFieldDeclaration fixture_field(std::string name, FieldRole role, TextRange range) {
  return AstFieldDeclaration{AstComments{},
                             std::move(name),
                             "s",
                             role,
                             SpatialRegularity::H1,
                             AstClockReference{"tick"},
                             real_type(range),
                             range,
                             range};
}

inline AstLet fixture_let(std::string name, AstExpression value, TextRange range) {
  return AstLet{AstComments{},    std::move(name), std::nullopt, std::nullopt, std::nullopt,
                std::move(value), range,           std::nullopt, false};
}

inline AstLet fixture_index_set(TextRange range) {
  return fixture_let("I", fixture_call("range", {number("3", range)}, range), range);
}

inline AstLet fixture_coordinate(TextRange range) {
  AstLet coordinate = fixture_let("x", name("xf", range), range);
  coordinate.kind = real_type(range);
  coordinate.support.emplace("s");
  return coordinate;
}

inline AstRelation fixture_relation(std::string name_text, TextRange range) {
  return AstRelation{AstComments{},
                     std::move(name_text),
                     AstClockReference{"tick"},
                     std::nullopt,
                     relation_body::Equations{{AstEquation{name("u", range), number("0", range),
                                                           range, AstEquationKind::Equation}}},
                     range,
                     range};
}

inline AstRelation fixture_law(TextRange range) {
  return AstRelation{
      AstComments{},
      "balance",
      std::nullopt,
      "s",
      relation_body::Law{AstLawTerms{name("u", range), name("q", range), number("0", range)}},
      range,
      std::nullopt};
}

inline AstInitial fixture_initial(TextRange range) {
  return AstInitial{
      AstComments{},
      {AstEquation{name("u", range), number("1", range), range, AstEquationKind::Equation}},
      range};
}

inline AstClockDomain fixture_clock(TextRange range) {
  return AstClockDomain{AstComments{}, "tick", number("0.5", range), default_clock_phase(range),
                        range};
}

inline AstEvent fixture_event(TextRange range) {
  return AstEvent{AstComments{}, "hit", name("u", range), AstCrossingDirection::Rising, -2, range};
}

inline AstObservable fixture_observable(TextRange range) {
  return AstObservable{AstComments{}, "energy", real_type(range), "s", name("u", range), range};
}

inline AstPortDeclaration fixture_port(std::string name_text, AstPortInterface interface,
                                       bool is_public, TextRange range) {
  return AstPortDeclaration{AstComments{}, std::move(name_text), std::move(interface),
                            range,         std::nullopt,         is_public};
}

inline AstPortFamily fixture_port_family(bool is_public, TextRange range) {
  return AstPortFamily{
      fixture_port("faces", port_interface::FieldPhysical{path({"lib", "Heat"}, range), "face"},
                   is_public, range),
      fixture_binder("face", "Faces", range)};
}

inline AstConnection fixture_connection(AstConnectionKind kind, TextRange range) {
  return AstConnection{
      AstComments{}, {name("a", range), name("b", range)}, std::nullopt, range, kind};
}

inline AstBoundaryConnection fixture_boundary_connection(AstConnectionKind kind, TextRange range) {
  std::optional<AstFamilyBinder> binder;
  if (kind != AstConnectionKind::SpatialPeriodic) binder = fixture_binder("face", "Faces", range);
  return AstBoundaryConnection{
      AstComments{},
      {AstBoundaryEndpoint{path({"left"}, range), AstBoundarySelector{"face", "wall", range}},
       AstBoundaryEndpoint{path({"right"}, range), std::nullopt}},
      std::move(binder),
      range,
      kind};
}

inline AstInstance fixture_instance(TextRange range) {
  std::vector<AstNamedArgument> bindings;
  bindings.push_back(AstNamedArgument{AstComments{}, "k", number("2", range), range});
  return AstInstance{
      AstComments{},       "g",  path({"Lib", "Gain"}, range), fixture_binder("i", "I", range),
      std::move(bindings), range};
}

// One entry of each of the nine kinds, in tag order; ranges 1 to 9.
inline std::vector<AstSignatureEntry> fixture_signature() {
  std::vector<AstSignatureEntry> entries;
  entries.push_back(signature_entry::Parameter{AstParameterDeclaration{
      AstComments{}, "gain", real_type(fixture_range(1)), std::nullopt, fixture_range(1), true}});
  entries.push_back(signature_entry::Support{
      AstSupportSlot{AstComments{}, "body", support_contract::Volume{3}, fixture_range(2), true}});
  entries.push_back(
      signature_entry::Field{fixture_field("temperature", FieldRole::State, fixture_range(3))});
  entries.push_back(signature_entry::Clock{AstComments{}, "clk", fixture_range(4)});
  entries.push_back(signature_entry::Property{
      AstComments{}, "rho", path({"lib", "Density"}, fixture_range(5)), fixture_range(5)});
  entries.push_back(
      signature_entry::Input{fixture_field("command", FieldRole::Variable, fixture_range(6))});
  entries.push_back(
      signature_entry::Output{fixture_field("reading", FieldRole::Variable, fixture_range(7))});
  entries.push_back(signature_entry::Port{
      fixture_port("pin", port_interface::Connector{path({"lib", "Pin"}, fixture_range(8))}, true,
                   fixture_range(8))});
  entries.push_back(signature_entry::PortFamily{fixture_port_family(true, fixture_range(9))});
  return entries;
}

// One item of each of the 17 kinds, in tag order; ranges 11 to 27.
inline std::vector<AstDeclaration> fixture_component_body() {
  std::vector<AstDeclaration> body;
  body.push_back(declaration::Domain{AstDomain{
      AstComments{}, "s", domain_geometry::CoordinateProduct{{"x", "y"}}, fixture_range(11)}});
  body.push_back(declaration::IndexSet{fixture_index_set(fixture_range(12))});
  body.push_back(declaration::Let{fixture_let("half", number("0.5"), fixture_range(13))});
  body.push_back(declaration::Coordinate{fixture_coordinate(fixture_range(14))});
  body.push_back(declaration::Parameter{AstParameterDeclaration{
      AstComments{}, "k", real_type(), number("2"), fixture_range(15), false}});
  body.push_back(declaration::Observable{fixture_observable(fixture_range(16))});
  body.push_back(declaration::Port{
      fixture_port("q", port_interface::ScalarPhysical{"phys"}, false, fixture_range(17))});
  body.push_back(declaration::PortFamily{fixture_port_family(false, fixture_range(18))});
  body.push_back(declaration::Field{fixture_field("u", FieldRole::Variable, fixture_range(19))});
  body.push_back(declaration::Initial{fixture_initial(fixture_range(20))});
  body.push_back(declaration::Clock{fixture_clock(fixture_range(21))});
  body.push_back(declaration::Event{fixture_event(fixture_range(22))});
  body.push_back(declaration::Relation{fixture_relation("r", fixture_range(23))});
  body.push_back(declaration::RelationFamily{AstRelationFamily{
      fixture_relation("rf", fixture_range(24)), fixture_binder("i", "I", fixture_range(24))}});
  body.push_back(declaration::Connection{
      fixture_connection(AstConnectionKind::Conserving, fixture_range(25))});
  body.push_back(declaration::BoundaryConnection{
      fixture_boundary_connection(AstConnectionKind::Conserving, fixture_range(26))});
  body.push_back(declaration::Instance{fixture_instance(fixture_range(27))});
  return body;
}

// One item of each of the 16 kinds, in tag order; ranges 31 to 46.
inline std::vector<AstModelItem> fixture_model_body() {
  std::vector<AstModelItem> body;
  body.push_back(model_item::IndexSet{fixture_index_set(fixture_range(31))});
  body.push_back(model_item::Domain{AstDomain{
      AstComments{}, "d",
      domain_geometry::CartesianBox{{{cartesian_bound::Literal{0.0, fixture_range(32)},
                                      cartesian_bound::Literal{1.0, fixture_range(32)}},
                                     {cartesian_bound::Literal{-2.5, fixture_range(32)},
                                      cartesian_bound::Parameter{"p", fixture_range(32)}}}},
      fixture_range(32)}});
  body.push_back(model_item::Field{fixture_field("u", FieldRole::State, fixture_range(33))});
  body.push_back(model_item::Initial{fixture_initial(fixture_range(34))});
  body.push_back(model_item::Parameter{
      AstModelParameter{AstComments{}, "p", real_type(), number("4"), fixture_range(35)}});
  body.push_back(model_item::Observable{fixture_observable(fixture_range(36))});
  body.push_back(model_item::Let{fixture_let("twice", number("2"), fixture_range(37))});
  body.push_back(model_item::Coordinate{fixture_coordinate(fixture_range(38))});
  body.push_back(model_item::Port{fixture_port(
      "pin", port_interface::Connector{path({"lib", "Pin"})}, false, fixture_range(39))});
  body.push_back(model_item::Clock{fixture_clock(fixture_range(40))});
  body.push_back(model_item::Event{fixture_event(fixture_range(41))});
  body.push_back(model_item::Relation{fixture_law(fixture_range(42))});
  body.push_back(model_item::RelationFamily{AstRelationFamily{
      fixture_relation("rf", fixture_range(43)), fixture_binder("i", "I", fixture_range(43))}});
  body.push_back(
      model_item::Connection{fixture_connection(AstConnectionKind::Signal, fixture_range(44))});
  body.push_back(model_item::BoundaryConnection{
      fixture_boundary_connection(AstConnectionKind::SpatialPeriodic, fixture_range(45))});
  body.push_back(model_item::Instance{fixture_instance(fixture_range(46))});
  return body;
}

inline AstComponentDefinition fixture_component() {
  AstFormulation form{AstComments{},
                      "discrete",
                      formulation_binder::Finite{"V", {"u"}},
                      {"r"},
                      {{name("u"), number("0")}},
                      std::nullopt,
                      fixture_range(28)};
  return AstComponentDefinition{fixture_metadata("A heater.", fixture_range(10)),
                                "Heater",
                                fixture_signature(),
                                fixture_component_body(),
                                {std::move(form)},
                                fixture_range(10),
                                true};
}

inline AstModelDefinition fixture_model() {
  AstFormulation form{
      AstComments{},
      "weak",
      formulation_binder::Weak{{AstTestFunction{"v", "u", {"wall"}, name("K"), "h1"}}},
      {"balance"},
      {{name("u"), number("0")}},
      AstGauge{"u", {name("u"), number("0")}, {name("v"), number("0")}},
      fixture_range(47)};
  std::vector<AstSignatureEntry> signature;
  signature.push_back(signature_entry::Clock{AstComments{}, "clk", fixture_range(48)});
  return AstModelDefinition{fixture_metadata("A plant.", fixture_range(30)),
                            "Plant",
                            std::move(signature),
                            fixture_model_body(),
                            {std::move(form)},
                            fixture_range(30),
                            false};
}

// One declaration in each of the twelve lists. The component is at range 10
// (its formulation 28), the model at 30 (its formulation 47, its one
// signature entry 48), the others at 50 to 59 in list order.
inline AstDocument fixture_document() {
  AstDocument document;
  document.metadata = fixture_metadata("The fixture.", TextRange{0, 100000});
  document.imports.push_back(AstImport{AstComments{}, path({"lib", "heat"}, fixture_range(50)),
                                       "heat", fixture_range(50)});
  document.records.push_back(
      AstRecord{AstComments{},
                "Pair",
                {AstRecordMember{AstComments{}, "left", real_type(), fixture_range(51)}},
                fixture_range(51),
                true});
  document.enums.push_back(
      AstEnum{AstComments{},
              "Mode",
              {path({"off"}, fixture_range(52)), path({"on"}, fixture_range(52))},
              fixture_range(52),
              false});
  document.spaces.push_back(
      fixture_let("Axes", fixture_call("orthonormal", {name("e1"), name("e2")}, fixture_range(53)),
                  fixture_range(53)));
  document.dimension_aliases.push_back(fixture_let("Speed", name("L"), fixture_range(54)));
  document.property_contracts.push_back(AstPropertyContract{AstComments{},
                                                            "Density",
                                                            real_type(),
                                                            {AstPropertyInput{"T", real_type()}},
                                                            DerivativeProfile::FirstPartials,
                                                            path({"main"}),
                                                            fixture_range(55),
                                                            true});
  document.property_releases.push_back(AstPropertyRelease{
      AstComments{}, "water", path({"Density"}), release_source::Analytic{number("1000")},
      std::nullopt, path({"main"}), name("M"), number("1"), path({"cite"}), path({"cc0"}),
      fixture_range(56), false});
  document.materials.push_back(
      AstMaterial{AstComments{},
                  "Water",
                  {AstMaterialBinding{AstComments{}, "rho", path({"water"}), fixture_range(57)}},
                  fixture_range(57),
                  false});
  document.connectors.push_back(
      AstConnector{AstComments{}, "Pin",
                   connector_quantities::ScalarPhysical{real_type(), real_type(), "v", "i"},
                   fixture_range(58), true});
  document.components.push_back(fixture_component());
  std::vector<AstOperatorFormal> formals;
  formals.push_back(
      AstOperatorFormal{AstComments{}, "x", operator_type::Scalar{}, fixture_range(59)});
  document.operators.push_back(AstPureOperator{AstComments{}, "square", std::move(formals),
                                               operator_type::Scalar{}, name("x"),
                                               fixture_range(59), true});
  document.models.push_back(fixture_model());
  return document;
}

}  // namespace zentar::lang::test
