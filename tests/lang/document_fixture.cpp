#include "document_fixture.hpp"

namespace zentar::lang::test {

std::vector<AstSignatureEntry> fixture_signature() {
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

std::vector<AstDeclaration> fixture_component_body() {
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

std::vector<AstModelItem> fixture_model_body() {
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

AstComponentDefinition fixture_component() {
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

AstModelDefinition fixture_model() {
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

AstDocument fixture_document() {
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
