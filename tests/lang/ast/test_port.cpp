#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/ast/compile_time.hpp"
#include "lang/ast/port.hpp"

namespace zentar::lang {
namespace {

using namespace test;

// Expressions made invalid by a bad name, so that their refusal is told apart
// from the refusal of a declaration range.
constexpr const char* kBadExpression = "expression name `1bad` is not an Zentar identifier";

AstExpression node(AstExpressionKind kind) {
  return make_expression(std::move(kind), kRange);
}
AstExpression path_expr(std::initializer_list<std::string> segments) {
  return node(expr::Path{path(segments)});
}
AstExpression index(AstExpression value, AstExpression at) {
  return node(expr::Index{std::move(value), std::move(at)});
}
AstExpression member(AstExpression value, std::string text) {
  return node(expr::Member{std::move(value), std::move(text)});
}
AstExpression negate(AstExpression operand) {
  return node(expr::Unary{AstUnaryOperator::Neg, std::move(operand)});
}
AstFamilyBinder binder(std::string member = "face", TextRange range = kRange) {
  return AstFamilyBinder{std::move(member), path({"Faces"}), range};
}
AstBoundarySelector selector(std::string member = "side", std::string target = "wall",
                             TextRange range = kRange) {
  return AstBoundarySelector{std::move(member), std::move(target), range};
}
AstBoundaryEndpoint endpoint(std::string port,
                             std::optional<AstBoundarySelector> sel = std::nullopt) {
  return AstBoundaryEndpoint{path({std::move(port)}), std::move(sel)};
}
AstPortDeclaration port(AstPortInterface interface, TextRange range = kRange) {
  return AstPortDeclaration{AstComments{}, "p", std::move(interface), range, std::nullopt, true};
}
port_interface::FieldPhysical field_interface(std::string support = "face") {
  return port_interface::FieldPhysical{path({"lib", "Heat"}), std::move(support)};
}
port_interface::Signal signal(std::optional<std::string> support, std::optional<std::string> clock,
                              AstType type = real_type()) {
  return port_interface::Signal{AstSignalDirection::Output, std::move(type), std::move(support),
                                std::move(clock)};
}

TEST(PortChecks, FamilyBinderAndInterfaces) {
  run_cases({
      {"binder", [] { return message_of(check_family_binder(binder())); }, ""},
      {"binder member first",
       [] { return message_of(check_family_binder(binder("2x", kReversed))); },
       id_message("boundary family member", "2x")},
      {"binder set",
       [] {
         return message_of(check_family_binder(AstFamilyBinder{"f", NamePath{}, kRange}));
       },
       "a NamePath cannot be empty"},
      {"binder range", [] { return message_of(check_family_binder(binder("f", kReversed))); },
       kReversedMessage},
      {"signal", [] { return message_of(validate_port_interface(signal("body", "tick"))); }, ""},
      {"signal support before clock",
       [] { return message_of(validate_port_interface(signal("my-body", "2t"))); },
       id_message("signal support", "my-body")},
      {"signal clock before type",
       [] {
         return message_of(
             validate_port_interface(signal(std::nullopt, "2t", real_type(kReversed))));
       },
       id_message("signal clock", "2t")},
      {"signal type at its own range",
       [] {
         return message_of(
             validate_port_interface(signal(std::nullopt, std::nullopt, real_type(kReversed))));
       },
       kReversedMessage},
      {"scalar physical",
       [] { return message_of(validate_port_interface(port_interface::ScalarPhysical{"a b"})); },
       id_message("scalar physical Domain", "a b")},
      {"connector",
       [] {
         return message_of(validate_port_interface(port_interface::Connector{path({"lib", "9"})}));
       },
       id_message("NamePath segment", "9")},
      {"field physical path first",
       [] {
         return message_of(validate_port_interface(port_interface::FieldPhysical{NamePath{}, "-"}));
       },
       "a NamePath cannot be empty"},
      {"field physical support",
       [] { return message_of(validate_port_interface(field_interface("-"))); },
       id_message("field-physical boundary support", "-")},
  });
}

TEST(PortFamily, ChecksInOrder) {
  run_cases({
      {"interface before range",
       [] { return message_of(new_port_family(port(field_interface("-"), kReversed), binder())); },
       id_message("field-physical boundary support", "-")},
      {"range before binder",
       [] { return message_of(new_port_family(port(field_interface(), kReversed), binder("1"))); },
       kReversedMessage},
      {"binder before kind",
       [] {
         return message_of(
             new_port_family(port(port_interface::Connector{path({"C"})}), binder("1")));
       },
       id_message("boundary family member", "1")},
      {"connector interface",
       [] {
         return message_of(new_port_family(port(port_interface::Connector{path({"C"})}), binder()));
       },
       "only a field-physical Port can declare a boundary family"},
      {"support differs from member",
       [] { return message_of(new_port_family(port(field_interface("wall")), binder("face"))); },
       "a Port family support must name its boundary binder member"},
  });
  auto family = new_port_family(port(field_interface("face")), binder("face"));
  ASSERT_TRUE(family) << family.error().message;
  EXPECT_EQ(family->port, port(field_interface("face")));
  EXPECT_EQ(family->binder, binder("face"));
}

std::vector<AstExpression> endpoints(std::initializer_list<AstExpression> list) {
  return std::vector<AstExpression>(list);
}

TEST(Connection, ChecksInOrder) {
  using K = AstConnectionKind;
  run_cases({
      {"periodic is tested before the count",
       [] {
         return message_of(
             checked_connection(K::SpatialPeriodic, std::nullopt, endpoints({name("a")}), kRange));
       },
       "a spatial-periodic Connection requires boundary Port references"},
      {"one endpoint",
       [] {
         return message_of(
             checked_connection(K::Conserving, binder("1"), endpoints({name("a")}), kReversed));
       },
       "a Connection requires at least two Port paths"},
      {"binder before endpoints",
       [] {
         return message_of(checked_connection(K::Conserving, binder("1"),
                                              endpoints({name("a"), number("1")}), kRange));
       },
       id_message("boundary family member", "1")},
      {"number endpoint",
       [] {
         return message_of(checked_connection(K::Signal, std::nullopt,
                                              endpoints({name("a"), number("2")}), kRange));
       },
       "Connection endpoint requires an exact declared Port selection"},
      {"index endpoint",
       [] {
         return message_of(checked_connection(K::Conserving, std::nullopt,
                                              endpoints({name("a"), index(name("b"), number("0"))}),
                                              kRange));
       },
       "Connection endpoint requires an exact declared Port selection"},
      {"endpoint validated first",
       [] {
         return message_of(checked_connection(K::Conserving, std::nullopt,
                                              endpoints({name("a"), name("1bad")}), kReversed));
       },
       kBadExpression},
      {"range last",
       [] {
         return message_of(checked_connection(K::Conserving, std::nullopt,
                                              endpoints({name("a"), name("b")}), kReversed));
       },
       kReversedMessage},
  });

  std::vector<AstExpression> ends =
      endpoints({name("a"), path_expr({"g", "out"}), member(index(name("q"), number("1")), "p")});
  auto connection = checked_connection(K::Signal, binder(), ends, TextRange{3, 9});
  ASSERT_TRUE(connection) << connection.error().message;
  EXPECT_EQ(connection->metadata, AstComments{});
  EXPECT_EQ(connection->endpoints, ends);
  EXPECT_EQ(connection->binder, binder());
  EXPECT_EQ(connection->range, (TextRange{3, 9}));
  EXPECT_EQ(connection->kind, K::Signal);

  // A copy is equal and independent; the range takes part in equality.
  AstConnection copy = *connection;
  EXPECT_EQ(copy, *connection);
  copy.range.end = 10;
  EXPECT_NE(copy, *connection);
}

TEST(BoundaryConnection, EndpointAndConservingFactory) {
  run_cases({
      {"endpoint path",
       [] {
         return message_of(new_boundary_endpoint(path({"a", ""}), selector("1")));
       },
       id_message("NamePath segment", "")},
      {"selector member",
       [] { return message_of(new_boundary_endpoint(path({"a"}), selector("1", "2", kReversed))); },
       id_message("boundary selector member", "1")},
      {"selector target",
       [] { return message_of(new_boundary_endpoint(path({"a"}), selector("s", "2", kReversed))); },
       id_message("boundary selector target", "2")},
      {"selector range",
       [] { return message_of(new_boundary_endpoint(path({"a"}), selector("s", "t", kReversed))); },
       kReversedMessage},
      {"count first",
       [] { return message_of(new_boundary_connection(binder("1"), {endpoint("a")}, kReversed)); },
       "a Connection requires at least two Port paths"},
      {"neither binder nor selector",
       [] {
         return message_of(
             new_boundary_connection(std::nullopt, {endpoint("a"), endpoint("b")}, kRange));
       },
       "a boundary Connection requires a family binder or selector"},
      {"binder before endpoints",
       [] {
         return message_of(
             new_boundary_connection(binder("1"), {endpoint("1"), endpoint("b")}, kRange));
       },
       id_message("boundary family member", "1")},
      {"endpoint selector",
       [] {
         return message_of(new_boundary_connection(
             std::nullopt, {endpoint("a", selector("1")), endpoint("b")}, kReversed));
       },
       id_message("boundary selector member", "1")},
      {"range last",
       [] {
         return message_of(
             new_boundary_connection(binder(), {endpoint("a"), endpoint("b")}, kReversed));
       },
       kReversedMessage},
  });

  auto one_selector =
      new_boundary_connection(std::nullopt, {endpoint("a"), endpoint("b", selector())}, kRange);
  ASSERT_TRUE(one_selector) << one_selector.error().message;
  EXPECT_EQ(one_selector->kind, AstConnectionKind::Conserving);
  EXPECT_FALSE(one_selector->binder);
  EXPECT_EQ(one_selector->endpoints[1], endpoint("b", selector()));

  auto with_binder = new_boundary_connection(binder(), {endpoint("a"), endpoint("b")}, kRange);
  ASSERT_TRUE(with_binder) << with_binder.error().message;
  EXPECT_EQ(with_binder->binder, binder());
}

AstBoundaryConnection boundary_connection(AstConnectionKind kind,
                                          std::vector<AstBoundaryEndpoint> ends,
                                          std::optional<AstFamilyBinder> family = std::nullopt,
                                          TextRange range = kRange) {
  return AstBoundaryConnection{AstComments{}, std::move(ends), std::move(family), range, kind};
}

TEST(BoundaryConnection, ValidationAndPeriodicFactory) {
  using K = AstConnectionKind;
  run_cases({
      {"periodic with three ports",
       [] {
         return message_of(validate_boundary_connection(boundary_connection(
             K::SpatialPeriodic, {endpoint("a"), endpoint("b"), endpoint("c")}, binder())));
       },
       "a spatial-periodic Connection requires exactly two Ports"},
      {"periodic with binder",
       [] {
         return message_of(validate_boundary_connection(
             boundary_connection(K::SpatialPeriodic, {endpoint("a"), endpoint("b")}, binder())));
       },
       "a spatial-periodic Connection cannot declare a family binder"},
      {"periodic endpoints are checked",
       [] {
         return message_of(validate_boundary_connection(
             boundary_connection(K::SpatialPeriodic, {endpoint("a"), endpoint("1")})));
       },
       id_message("NamePath segment", "1")},
      {"count before kind",
       [] {
         return message_of(
             validate_boundary_connection(boundary_connection(K::Signal, {endpoint("a")})));
       },
       "a Connection requires at least two Port paths"},
      {"signal",
       [] {
         return message_of(validate_boundary_connection(
             boundary_connection(K::Signal, {endpoint("a"), endpoint("b")}, binder())));
       },
       "a boundary Connection cannot use signal semantics"},
      {"no binder nor selector",
       [] {
         return message_of(validate_boundary_connection(
             boundary_connection(K::Conserving, {endpoint("a"), endpoint("b")})));
       },
       "a boundary Connection requires a family binder or selector"},
      {"range",
       [] {
         return message_of(validate_boundary_connection(boundary_connection(
             K::Conserving, {endpoint("a"), endpoint("b")}, binder(), kReversed)));
       },
       kReversedMessage},
      {"periodic factory range first",
       [] {
         return message_of(new_periodic_boundary_connection(
             {endpoint("a"), endpoint("b"), endpoint("c")}, kReversed));
       },
       kReversedMessage},
      {"periodic factory count",
       [] { return message_of(new_periodic_boundary_connection({endpoint("a")}, kRange)); },
       "a spatial-periodic Connection requires exactly two Ports"},
  });

  auto periodic = new_periodic_boundary_connection({endpoint("a"), endpoint("b")}, TextRange{4, 8});
  ASSERT_TRUE(periodic) << periodic.error().message;
  EXPECT_EQ(*periodic, boundary_connection(K::SpatialPeriodic, {endpoint("a"), endpoint("b")},
                                           std::nullopt, TextRange{4, 8}));
}

AstQuantityField quantity(std::string quantity_name,
                          AstExpression dimension = name("Temperature")) {
  return AstQuantityField{std::move(quantity_name), std::move(dimension)};
}
connector_quantities::FieldPhysical field_data(ConnectorShape shape,
                                               AstQuantityField trace = quantity("T"),
                                               AstQuantityField flux = quantity("q")) {
  return connector_quantities::FieldPhysical{ConnectorFrame::Spatial, std::move(shape),
                                             std::move(trace), std::move(flux)};
}
connector_quantities::ScalarPhysical scalar_data(std::string across, std::string through,
                                                 TextRange across_range = kRange,
                                                 TextRange through_range = kRange) {
  return connector_quantities::ScalarPhysical{real_type(across_range), real_type(through_range),
                                              std::move(across), std::move(through)};
}
std::string check_quantities(AstConnectorQuantities quantities) {
  return message_of(validate_connector_quantities(quantities));
}

TEST(Connector, QuantityChecks) {
  using connector_shape::Exact;
  run_cases({
      {"scalar shape", [] { return check_quantities(field_data(connector_shape::Scalar{})); }, ""},
      {"spatial vector",
       [] { return check_quantities(field_data(connector_shape::SpatialVector{})); }, ""},
      {"exact shape",
       [] {
         return check_quantities(field_data(Exact{{3, 3}}));
       },
       ""},
      {"trace name",
       [] { return check_quantities(field_data(Exact{}, quantity("1T"), quantity("1q"))); },
       id_message("trace quantity", "1T")},
      {"trace dimension before flux",
       [] {
         return check_quantities(field_data(Exact{}, quantity("T", name("1bad")), quantity("1q")));
       },
       kBadExpression},
      {"flux name",
       [] { return check_quantities(field_data(Exact{}, quantity("T"), quantity("1q"))); },
       id_message("flux quantity", "1q")},
      {"same names before shape",
       [] { return check_quantities(field_data(Exact{}, quantity("u"), quantity("u"))); },
       "Connector quantity names must be distinct"},
      {"empty exact shape", [] { return check_quantities(field_data(Exact{})); },
       "an empty exact shape must use the canonical Scalar syntax"},
      {"zero extent",
       [] {
         return check_quantities(field_data(Exact{{3, 0}}));
       },
       "exact value-shape extents must be positive"},
      {"scalar physical", [] { return check_quantities(scalar_data("v", "i")); }, ""},
      {"across name", [] { return check_quantities(scalar_data("1v", "1i")); },
       id_message("across quantity", "1v")},
      {"through name", [] { return check_quantities(scalar_data("v", "1i")); },
       id_message("through quantity", "1i")},
      {"same scalar names before types",
       [] { return check_quantities(scalar_data("v", "v", kReversed)); },
       "Connector quantity names must be distinct"},
      {"across type", [] { return check_quantities(scalar_data("v", "i", kReversed)); },
       kReversedMessage},
      {"through type",
       [] {
         return check_quantities(scalar_data("v", "i", kRange, TextRange{7, 6}));
       },
       "source range 7..6 is reversed"},
  });
}

TEST(Connector, FieldConnectorDeclaration) {
  run_cases({
      {"data first",
       [] {
         return message_of(new_field_connector_declaration(
             "1C", field_data(connector_shape::Scalar{}, quantity("u"), quantity("u")), 5, 2));
       },
       "Connector quantity names must be distinct"},
      {"name before range",
       [] {
         return message_of(
             new_field_connector_declaration("1C", field_data(connector_shape::Scalar{}), 5, 2));
       },
       id_message("Connector", "1C")},
      {"range",
       [] {
         return message_of(
             new_field_connector_declaration("C", field_data(connector_shape::Scalar{}), 5, 2));
       },
       kReversedMessage},
  });
  auto connector =
      new_field_connector_declaration("Heat", field_data(connector_shape::Exact{{3}}), 7, 8);
  ASSERT_TRUE(connector) << connector.error().message;
  EXPECT_EQ(*connector,
            (AstConnector{AstComments{}, "Heat", field_data(connector_shape::Exact{{3}}),
                          TextRange{7, 8}, true}));
  EXPECT_EQ(core::debug_render(connector->quantities)
                .rfind("FieldPhysical { frame: Spatial, shape: Exact { extents: [3] }, trace: "
                       "AstQuantityField { name: \"T\", dimension: ",
                       0),
            0u);
}

TEST(SupportContractAndBindings, Checks) {
  run_cases({
      {"interval",
       [] {
         return message_of(validate_support_contract(support_contract::Interval{name("1bad")}));
       },
       kBadExpression},
      {"volume", [] { return message_of(validate_support_contract(support_contract::Volume{3})); },
       ""},
      {"boundary",
       [] { return message_of(validate_support_contract(support_contract::Boundary{"2x"})); },
       id_message("boundary parent support slot", "2x")},
      {"complete exterior",
       [] { return message_of(validate_support_contract(support_contract::CompleteExterior{""})); },
       id_message("boundary parent support slot", "")},
      {"binding value first",
       [] { return message_of(checked_named_binding("2x", name("1bad"), kReversed)); },
       kBadExpression},
      {"binding name before range",
       [] { return message_of(checked_named_binding("2x", name("v"), kReversed)); },
       id_message("binding name", "2x")},
      {"binding range", [] { return message_of(checked_named_binding("k", name("v"), kReversed)); },
       kReversedMessage},
      {"parameter binding name",
       [] {
         return message_of(check_parameter_binding(
             AstNamedArgument{AstComments{}, "2x", name("1bad"), kReversed}));
       },
       id_message("Parameter binding", "2x")},
      {"parameter binding range before value",
       [] {
         return message_of(check_parameter_binding(
             AstNamedArgument{AstComments{}, "k", name("1bad"), kReversed}));
       },
       kReversedMessage},
      {"parameter binding value",
       [] {
         return message_of(
             check_parameter_binding(AstNamedArgument{AstComments{}, "k", name("1bad"), kRange}));
       },
       kBadExpression},
  });
  auto binding = checked_named_binding("gain", number("2"), TextRange{1, 4});
  ASSERT_TRUE(binding) << binding.error().message;
  EXPECT_EQ(*binding, (AstNamedArgument{AstComments{}, "gain", number("2"), TextRange{1, 4}}));
  EXPECT_TRUE(check_parameter_binding(*binding));
}

AstLet coordinate(AstExpression value, bool with_kind = true, bool with_support = true,
                  bool with_clock = false) {
  AstLet let{AstComments{},    "x",    std::nullopt, std::nullopt, std::nullopt,
             std::move(value), kRange, std::nullopt, false};
  if (with_kind) let.kind = real_type();
  if (with_support) let.support = "body";
  if (with_clock) let.clock = "tick";
  return let;
}

TEST(CoordinateFactor, FactorAndAxis) {
  constexpr const char* kFactor =
      "coordinate requires one factor name with an optional nonnegative literal axis";
  constexpr const char* kForm =
      "coordinate requires a dimension and support, without temporal activation";
  run_cases({
      {"name", [] { return message_of(check_coordinate_factor(coordinate(name("r")))); }, ""},
      {"axis 2",
       [] {
         return message_of(check_coordinate_factor(coordinate(index(name("r"), number("2")))));
       },
       ""},
      {"axis 0 written 0.0",
       [] {
         return message_of(check_coordinate_factor(coordinate(index(name("r"), number("0.0")))));
       },
       ""},
      {"negative axis",
       [] {
         return message_of(
             check_coordinate_factor(coordinate(index(name("r"), negate(number("1"))))));
       },
       kFactor},
      {"fractional axis",
       [] {
         return message_of(check_coordinate_factor(coordinate(index(name("r"), number("1.5")))));
       },
       kFactor},
      {"name axis",
       [] { return message_of(check_coordinate_factor(coordinate(index(name("r"), name("y"))))); },
       kFactor},
      {"path factor",
       [] {
         return message_of(check_coordinate_factor(coordinate(path_expr({"a", "b"}), false)));
       },
       kFactor},
      {"factor identifier before form",
       [] { return message_of(check_coordinate_factor(coordinate(name("2r"), false))); },
       id_message("coordinate factor", "2r")},
      {"activation",
       [] { return message_of(check_coordinate_factor(coordinate(name("r"), true, true, true))); },
       kForm},
      {"no type", [] { return message_of(check_coordinate_factor(coordinate(name("r"), false))); },
       kForm},
      {"no support",
       [] { return message_of(check_coordinate_factor(coordinate(name("r"), true, false))); },
       kForm},
  });
}

}  // namespace
}  // namespace zentar::lang
