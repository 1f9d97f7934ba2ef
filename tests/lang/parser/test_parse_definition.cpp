// Definitions: signatures, model declarations, shared body declarations,
// Ports, Connections, instances and the component item dispatcher.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "lang/parser/definition_rules.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::Diag;
using test::Diags;
using test::run_rule;
using test::shape;
using test::syntax;

// A syntax error at the `nth` occurrence of `at` in `source`; an empty `at`
// is the EndOfInput span at the end of the source.
Diag error_at(std::string_view source, std::string message, std::string_view at, int nth = 0) {
  std::size_t start = at.empty() ? source.size() : source.find(at);
  for (int i = 0; i < nth && start != std::string_view::npos; ++i) {
    start = source.find(at, start + 1);
  }
  EXPECT_NE(start, std::string_view::npos) << at;
  return syntax(std::move(message), static_cast<std::uint32_t>(start),
                static_cast<std::uint32_t>(start + at.size()));
}

// The range of the `nth` occurrence of `text` in `source`.
TextRange range_of(std::string_view source, std::string_view text, int nth = 0) {
  std::size_t start = source.find(text);
  for (int i = 0; i < nth; ++i) start = source.find(text, start + 1);
  EXPECT_NE(start, std::string_view::npos) << text;
  return TextRange{static_cast<std::uint32_t>(start),
                   static_cast<std::uint32_t>(start + text.size())};
}

TextRange whole(std::string_view source) {
  return TextRange{0, static_cast<std::uint32_t>(source.size())};
}

template <class T, class V>
const T& as(const V& variant) {
  EXPECT_TRUE(std::holds_alternative<T>(variant));
  return std::get<T>(variant);
}

// ---- one table of failing fragments over every rule --------------------------

enum class Rule {
  Signature,
  Formal,
  Field,
  ModelParameter,
  Observable,
  Coordinate,
  Let,
  IndexSet,
  Domain,
  ProductSupport,
  Clock,
  Event,
  ModelPort,
  ModelConnection,
  Instance,
  ComponentItem,
  Component,
  Model,
};

bool apply(Rule rule, Parser& p) {
  switch (rule) {
    case Rule::Signature:
      return parse_signature(p).has_value();
    case Rule::Formal:
      return parse_operator_formal(p).has_value();
    case Rule::Field:
      return parse_field_item(p, true).has_value();
    case Rule::ModelParameter:
      return parse_parameter_declaration(p).has_value();
    case Rule::Observable:
      return parse_observable_declaration(p).has_value();
    case Rule::Coordinate:
      return parse_coordinate_declaration(p).has_value();
    case Rule::Let:
      return parse_let_declaration(p).has_value();
    case Rule::IndexSet:
      return parse_index_set(p).has_value();
    case Rule::Domain:
      return parse_domain_declaration(p).has_value();
    case Rule::ProductSupport:
      return parse_product_support(p).has_value();
    case Rule::Clock:
      return parse_clock_declaration(p).has_value();
    case Rule::Event:
      return parse_event_declaration(p).has_value();
    case Rule::ModelPort:
      return parse_model_port(p).has_value();
    case Rule::ModelConnection:
      return parse_connection(p, false).has_value();
    case Rule::Instance:
      return parse_instance(p).has_value();
    case Rule::ComponentItem:
      return parse_component_item(p).has_value();
    case Rule::Component:
      return parse_component_declaration(p, peek_token(p).start, false).has_value();
    case Rule::Model:
      return parse_model_declaration(p, peek_token(p).start, false).has_value();
  }
  return false;
}

struct ErrorCase {
  Rule rule;
  std::string_view source;
  std::string_view message;
  std::string_view at;  // empty: the end of the source
  int nth = 0;
};

TEST(ParseDefinition, EveryFailureIsOneErrorAtItsToken) {
  const ErrorCase cases[] = {
      // signatures
      {Rule::Signature, "(", "expected `)` after signature", ""},
      {Rule::Signature, "parameter k: 1)", "expected `(` before signature (use `()` when empty)",
       "parameter"},
      {Rule::Signature, "(parameter a: 1 parameter b: 1)", "expected `)` after signature",
       "parameter", 1},
      {Rule::Signature, "(input u: 1;)", "expected `)` after signature", ";"},
      {Rule::Signature, "(foo x)",
       "expected parameter, support, variable, state, clock, input, output, port, or property "
       "signature entry",
       "foo"},
      {Rule::Signature, "(support 1: volume(ambient_dimension = 3))",
       "expected component support-slot name", "1"},
      {Rule::Signature, "(support s volume(ambient_dimension = 3))",
       "expected `:` before support-slot contract", "volume"},
      {Rule::Signature, "(support x: sphere(1))",
       "expected `volume(...)`, `boundary(...)`, or `complete_exterior(...)` support-slot "
       "contract",
       "sphere"},
      {Rule::Signature, "(support x: interval 1)", "expected `(` after `interval`", "1"},
      {Rule::Signature, "(support x: interval(1 [m];)", "expected `)` after coordinate unit", ";"},
      {Rule::Signature, "(support v: volume ambient_dimension)", "expected `(` after `volume`",
       "ambient_dimension"},
      {Rule::Signature, "(support v: volume(3))", "expected `ambient_dimension`", "3"},
      {Rule::Signature, "(support v: volume(ambient_dimension 3))",
       "expected `=` after `ambient_dimension`", "3"},
      {Rule::Signature, "(support v: volume(ambient_dimension = x))", "expected ambient dimension",
       "x"},
      {Rule::Signature, "(support v: volume(ambient_dimension = 3.5))",
       "ambient dimension must be an unsigned integer", "3.5"},
      {Rule::Signature, "(support v: volume(ambient_dimension = 18446744073709551616))",
       "ambient dimension must be an unsigned integer", "18446744073709551616"},
      {Rule::Signature, "(support v: volume(ambient_dimension = 3)", "expected `)` after signature",
       ""},
      {Rule::Signature, "(support v: volume(ambient_dimension = 3 )",
       "expected `)` after signature", ""},
      {Rule::Signature, "(support v: volume(ambient_dimension = 3;",
       "expected `)` after volume support contract", ";"},
      {Rule::Signature, "(support b: boundary(s))", "expected `parent`", "s", 1},
      {Rule::Signature, "(support b: boundary parent)", "expected `(` after `boundary`", "parent"},
      {Rule::Signature, "(support b: boundary(parent s))", "expected `=` after boundary parent",
       "s", 1},
      {Rule::Signature, "(support b: boundary(parent = 1))", "expected parent support-slot name",
       "1"},
      {Rule::Signature, "(support b: boundary(parent = s;",
       "expected `)` after boundary support contract", ";"},
      {Rule::Signature, "(support e: complete_exterior parent)",
       "expected `(` after `complete_exterior`", "parent"},
      {Rule::Signature, "(support e: complete_exterior(s))", "expected `parent`", "s", 1},
      {Rule::Signature, "(support e: complete_exterior(parent s))",
       "expected `=` after complete exterior parent", "s", 1},
      {Rule::Signature, "(support e: complete_exterior(parent = s;",
       "expected `)` after complete exterior support contract", ";"},
      {Rule::Signature, "(clock c: periodic(1 [s]))", "expected `)` after signature", "(", 1},
      {Rule::Signature, "(clock 1: periodic)", "expected required clock name", "1"},
      {Rule::Signature, "(clock c periodic)", "expected `:` before periodic clock contract",
       "periodic"},
      {Rule::Signature, "(clock c: aperiodic)", "expected `periodic`", "aperiodic"},
      {Rule::Signature, "(property 1: P)", "expected property requirement name", "1"},
      {Rule::Signature, "(property p Pkg.Density)", "expected `:` before property contract", "Pkg"},
      {Rule::Signature, "(property p: Pkg.)", "expected property contract name", ")"},
      {Rule::Signature, "(port p: signal input 1)",
       "causal interfaces use input/output signature entries", ")"},
      {Rule::Signature, "(port p: signal output 1 on s, input u: 1)",
       "causal interfaces use input/output signature entries", ","},
      // operator formals
      {Rule::Formal, "x: scalar", "expected `input`", "x"},
      {Rule::Formal, "input 1: scalar", "expected operator formal", "1"},
      {Rule::Formal, "input x scalar", "expected `:` after pure operator formal", "scalar"},
      // Fields
      {Rule::Field, "input u: V;", "expected `variable` or `state`", "input"},
      {Rule::Field, "variable 1: V;", "expected declaration name", "1"},
      {Rule::Field, "variable u V;", "expected `:` before mathematical type", "V"},
      {Rule::Field, "variable u: V on ;", "expected unknown support", ";"},
      {Rule::Field, "variable u: V in ;", "expected Field spatial regularity", ";"},
      {Rule::Field, "variable u: V on Omega in H1 at tick;",
       "Field regularity must be l2, h1, hcurl, hdiv, or smooth", "at"},
      {Rule::Field, "variable u: V at 1;", "expected unknown clock", "1"},
      {Rule::Field, "variable u: V at tick on Omega;", "expected `;` after declaration", "on"},
      {Rule::Field, "state u: V in h1 on Omega;", "expected `;` after declaration", "on"},
      // model body Parameters, Observables, coordinates, aliases, index sets
      {Rule::ModelParameter, "parameter k: V;", "expected `=` before value", ";"},
      {Rule::ModelParameter, "parameter k V = 1;", "expected `:` before dimension", "V"},
      {Rule::ModelParameter, "parameter = 1;", "expected declaration name", "="},
      {Rule::ModelParameter, "parameter k: V = 1", "expected `;` after declaration", ""},
      {Rule::Observable, "observable y: V on = x;", "expected Observable output support", "="},
      {Rule::Observable, "observable y: V on s x;", "expected `=` before value", "x"},
      {Rule::Observable, "observable y V = x;", "expected `:` before dimension", "V"},
      {Rule::Coordinate, "coordinate x: L on s from y + 1;",
       "coordinate requires one factor name with an optional nonnegative literal axis", ";"},
      {Rule::Coordinate, "coordinate x: L on s from y[-1];",
       "coordinate requires one factor name with an optional nonnegative literal axis", ";"},
      {Rule::Coordinate, "coordinate 1: L on s from y;", "expected coordinate name", "1"},
      {Rule::Coordinate, "coordinate x L on s from y;", "expected `:` before coordinate dimension",
       "L"},
      {Rule::Coordinate, "coordinate x: L s from y;", "expected `on`", "s"},
      {Rule::Coordinate, "coordinate x: L on 1 from y;", "expected coordinate support", "1"},
      {Rule::Coordinate, "coordinate x: L on s y;", "expected `from`", "y"},
      {Rule::Coordinate, "coordinate x: L on s from y", "expected `;` after coordinate declaration",
       ""},
      {Rule::Let, "let = 1;", "expected alias name", "="},
      {Rule::Let, "let a on = 1;", "expected let support assertion", "="},
      {Rule::Let, "let a at = 1;", "expected let activation assertion", "="},
      {Rule::Let, "let a 1;", "expected `=` before alias expression", "1"},
      {Rule::Let, "let a at c on s = 1;", "expected `=` before alias expression", "on"},
      {Rule::Let, "let a = 1", "expected `;` after declaration", ""},
      {Rule::IndexSet, "indexset = range(3);", "expected index set name", "="},
      {Rule::IndexSet, "indexset I range(3);", "expected `=` before index set definition", "range"},
      {Rule::IndexSet, "indexset I = span(3);", "expected `range`", "span"},
      {Rule::IndexSet, "indexset I = range 3;", "expected `(` before index set extent", "3"},
      {Rule::IndexSet, "indexset I = range(3;", "expected `)` after index set extent", ";"},
      {Rule::IndexSet, "indexset I = range(3)", "expected `;` after index set", ""},
      // Domains and product supports
      {Rule::Domain, "domain = box(0, 1);", "expected Domain name", "="},
      {Rule::Domain, "domain D box(0, 1);", "expected `=` before Domain geometry", "box"},
      {Rule::Domain, "domain D = sphere(1);",
       "expected `box(...)`, `boundary(...)`, `interface(...)`, or `scalar_physical(...)` Domain "
       "contract",
       "sphere"},
      {Rule::Domain, "domain D = box(0, 1)", "expected `;` after Domain", ""},
      {Rule::Domain, "domain D = box 0, 1;", "expected `(` after `box`", "0"},
      {Rule::Domain, "domain D = box(0, 1;", "expected `)` after Cartesian bounds", ";"},
      {Rule::Domain, "domain D = box(0, 1, 2);",
       "box requires one lower/upper coordinate pair per axis", ")"},
      {Rule::Domain, "domain D = box(0);", "box requires one lower/upper coordinate pair per axis",
       ")"},
      {Rule::Domain, "domain D = box();", "expected numeric literal", ")"},
      {Rule::Domain, "domain D = box(0, 1,);", "expected numeric literal", ")"},
      {Rule::Domain, "domain D = box(-x, 1);", "expected numeric literal", "x", 1},
      {Rule::Domain, "domain D = box(1e-400, 1);",
       "nonzero numeric literal underflows the f64 range", "1e-400"},
      {Rule::Domain, "domain D = box(0, 0.00001e-400);",
       "nonzero numeric literal underflows the f64 range", "0.00001e-400"},
      {Rule::Domain, "domain D = box(1e400, 2e400);", "numeric literal must be a finite f64 value",
       "1e400"},
      {Rule::Domain, "domain D = box(0, 1000e306);", "numeric literal must be a finite f64 value",
       "1000e306"},
      {Rule::Domain, "domain S = boundary D;", "expected `(` after `boundary`", "D"},
      {Rule::Domain, "domain S = boundary(1, axis = 0, side = lower);",
       "expected parent Domain name", "1"},
      {Rule::Domain, "domain S = boundary(D axis = 1, side = lower);",
       "expected `,` before boundary axis", "axis"},
      {Rule::Domain, "domain S = boundary(D, 1);", "expected `axis`", "1"},
      {Rule::Domain, "domain S = boundary(D, axis 1, side = lower);",
       "expected `=` after boundary axis", "1"},
      {Rule::Domain, "domain S = boundary(D, axis = x, side = lower);",
       "expected zero-based boundary axis", "x", 1},
      {Rule::Domain, "domain S = boundary(D, axis = 1.5, side = lower);",
       "zero-based boundary axis must be an unsigned integer", "1.5"},
      {Rule::Domain, "domain S = boundary(D, axis = 1 side = lower);",
       "expected `,` before boundary side", "side"},
      {Rule::Domain, "domain S = boundary(D, axis = 1, lower);", "expected `side`", "lower"},
      {Rule::Domain, "domain S = boundary(D, axis = 1, side lower);",
       "expected `=` after boundary side", "lower"},
      {Rule::Domain, "domain S = boundary(D, axis = 1, side = left);",
       "expected `lower` or `upper` boundary side", "left"},
      {Rule::Domain, "domain S = boundary(D, axis = 1, side = lower;",
       "expected `)` after boundary selector", ";"},
      {Rule::Domain, "domain I = interface a, b;", "expected `(` after `interface`", "a", 2},
      {Rule::Domain, "domain I = interface(1, b);", "expected first interface boundary", "1"},
      {Rule::Domain, "domain I = interface(a b);", "expected `,` between interface boundaries",
       "b"},
      {Rule::Domain, "domain I = interface(a, );", "expected second interface boundary", ")"},
      {Rule::Domain, "domain I = interface(a, b;", "expected `)` after interface boundaries", ";"},
      {Rule::ProductSupport, "support : product(x);", "expected product support name", ":"},
      {Rule::ProductSupport, "support s product(x);", "expected `:` before product support",
       "product"},
      {Rule::ProductSupport, "support s: prod(x);", "expected `product`", "prod"},
      {Rule::ProductSupport, "support s: product x;", "expected `(` before coordinate factors",
       "x"},
      {Rule::ProductSupport, "support s: product();", "expected coordinate factor support", ")"},
      {Rule::ProductSupport, "support s: product(x,);", "expected coordinate factor support", ")"},
      {Rule::ProductSupport, "support s: product(x y);", "expected `)` after coordinate factors",
       "y"},
      {Rule::ProductSupport, "support s: product(x)", "expected `;` after product support", ""},
      // ClockDomains and events
      {Rule::Clock, "clock = periodic(1);", "expected ClockDomain name", "="},
      {Rule::Clock, "clock c periodic(1);", "expected `=` before ClockDomain definition",
       "periodic"},
      {Rule::Clock, "clock c = every(1);", "expected `periodic`", "every"},
      {Rule::Clock, "clock c = periodic 1;", "expected `(` after `periodic`", "1"},
      {Rule::Clock, "clock c = periodic(1, offset = 2);", "expected `phase`", "offset"},
      {Rule::Clock, "clock c = periodic(1, phase 2);", "expected `=` after `phase`", "2"},
      {Rule::Clock, "clock c = periodic(1;", "expected `)` after periodic clock", ";"},
      {Rule::Clock, "clock c = periodic(1)", "expected `;` after ClockDomain", ""},
      {Rule::Event, "event = crossing(x, direction = any);", "expected event name", "="},
      {Rule::Event, "event e crossing(x, direction = any);", "expected `=` before event definition",
       "crossing"},
      {Rule::Event, "event e = cross(x, direction = any);", "expected `crossing`", "cross"},
      {Rule::Event, "event e = crossing x;", "expected `(` after crossing", "x", 0},
      {Rule::Event, "event e = crossing(x direction = any);",
       "expected `,` before crossing direction", "direction"},
      {Rule::Event, "event e = crossing(x, any);", "expected `direction`", "any"},
      {Rule::Event, "event e = crossing(x, direction any);",
       "expected `=` before crossing direction", "any"},
      {Rule::Event, "event e = crossing(x, direction = 1);", "expected crossing direction", "1"},
      {Rule::Event, "event e = crossing(x, direction = up);",
       "expected crossing direction `any`, `rising`, or `falling`", "up"},
      {Rule::Event, "event e = crossing(x, direction = any, prio = 1);", "expected `priority`",
       "prio"},
      {Rule::Event, "event e = crossing(x, direction = any, priority 1);",
       "expected `=` before event priority", "1"},
      {Rule::Event, "event e = crossing(x, direction = any, priority = x);",
       "expected signed integer event priority", "x", 1},
      {Rule::Event, "event e = crossing(x, direction = any, priority = 1.5);",
       "event priority must be a signed 64-bit integer literal", "1.5"},
      {Rule::Event, "event e = crossing(x, direction = any, priority = 1e3);",
       "event priority must be a signed 64-bit integer literal", "1e3"},
      {Rule::Event, "event e = crossing(x, direction = any, priority = 9223372036854775808);",
       "event priority must be a signed 64-bit integer literal", "9223372036854775808"},
      {Rule::Event, "event e = crossing(x, direction = any, priority = -9223372036854775809);",
       "event priority must be a signed 64-bit integer literal", "9223372036854775809"},
      {Rule::Event, "event e = crossing(x, direction = any;",
       "expected `)` after crossing direction", ";"},
      {Rule::Event, "event e = crossing(x, direction = any)", "expected `;` after event", ""},
      // model Ports
      {Rule::ModelPort, "port 1: Thermal;", "expected Port name", "1"},
      {Rule::ModelPort, "port p Thermal;", "expected `:` before Port contract", "Thermal"},
      {Rule::ModelPort, "port p: 1;", "expected physical Domain or Connector name", "1"},
      {Rule::ModelPort, "port p: lib.Electrical;",
       "a model-local physical Domain requires a local declaration name", ";"},
      {Rule::ModelPort, "port p: Thermal over ;", "expected boundary support name", ";"},
      {Rule::ModelPort, "port p: Thermal", "expected `;` after Port declaration", ""},
      {Rule::ModelPort, "port s: signal inout V;", "expected `input` or `output` after `signal`",
       "inout"},
      {Rule::ModelPort, "port s: signal input V on ;", "expected signal support", ";"},
      {Rule::ModelPort, "port s: signal input V at ;", "expected signal clock", ";"},
      {Rule::ModelPort, "port s: signal input V at c on w;", "expected `;` after Port declaration",
       "on"},
      // component Ports
      {Rule::ComponentItem, "port : Thermal;", "expected component Port name", ":"},
      {Rule::ComponentItem, "port q Thermal;", "expected `:` before component Port contract",
       "Thermal"},
      {Rule::ComponentItem, "port q: 1;", "expected physical Connector name", "1"},
      {Rule::ComponentItem, "port q: Thermal over ;", "expected boundary support-slot name", ";"},
      {Rule::ComponentItem, "port q: Thermal", "expected `;` after component Port", ""},
      {Rule::ComponentItem, "port q[1 in exterior]: Thermal over m;",
       "expected boundary family member name", "1"},
      {Rule::ComponentItem, "port q[m of exterior]: Thermal over m;", "expected `in`", "of"},
      {Rule::ComponentItem, "port q[m in 1]: Thermal over m;",
       "expected complete exterior support-set name", "1"},
      {Rule::ComponentItem, "port q[m in e.f]: Thermal over m;",
       "expected `]` after boundary family binder", "."},
      {Rule::ComponentItem, "port q[m in exterior]: Thermal over n; next",
       "a field-physical Port family must be declared over its bound boundary member", "next"},
      {Rule::ComponentItem, "port q[m in exterior]: Thermal; next",
       "a boundary family binder requires a field-physical Port", "next"},
      {Rule::ComponentItem, "port q[m in exterior]: signal input V; next",
       "a boundary family binder requires a field-physical Port", "next"},
      // component Parameters
      {Rule::ComponentItem, "parameter : V;", "expected component Parameter name", ":"},
      {Rule::ComponentItem, "parameter k V;", "expected `:` before component Parameter type", "V"},
      {Rule::ComponentItem, "parameter k: V = 1", "expected `;` after component Parameter", ""},
      // Connections
      {Rule::ModelConnection, "connect x + y, z; next",
       "Connection endpoint requires an exact declared Port selection", "next"},
      {Rule::ModelConnection, "connect a, b[1]; next",
       "Connection endpoint requires an exact declared Port selection", "next"},
      {Rule::ModelConnection, "connect a -> p[side = lower]; next",
       "signal Connection requires exact declared signal Port selections", "next"},
      {Rule::ModelConnection, "connect a[i].b, p[side = lower]; next",
       "boundary Connection requires exact boundary Port references", "next"},
      {Rule::ModelConnection, "connect periodic a, b[1]; next",
       "boundary Connection requires exact boundary Port references", "next"},
      {Rule::ModelConnection, "connect periodic [i in S] a, b;",
       "spatial-periodic Connections cannot declare a family binder", "["},
      {Rule::ModelConnection, "connect a, b", "expected `;` after Connection", ""},
      {Rule::ModelConnection, "connect [1 in S] a, b;", "expected index family binder", "1"},
      {Rule::ModelConnection, "connect [i S] a, b;", "expected `in`", "S"},
      {Rule::ModelConnection, "connect [i in ] a, b;", "expected index family set", "]"},
      {Rule::ModelConnection, "connect [i in S a, b;", "expected `]` after index family binder",
       "a"},
      {Rule::ComponentItem, "connect periodic a, b;",
       "spatial-periodic Connections are allowed only in closed Models", "a"},
      // instances
      {Rule::Instance, "instance : Gain();", "expected instance name", ":"},
      {Rule::Instance, "instance g Gain();", "expected `:` before component definition", "Gain"},
      {Rule::Instance, "instance g: ();", "expected component definition name", "("},
      {Rule::Instance, "instance g: Gain;", "expected `(` before named bindings", ";"},
      {Rule::Instance, "instance g: Gain(1 = 2);", "expected target signature name", "1"},
      {Rule::Instance, "instance g: Gain(k 2);", "expected `=` in named binding", "2"},
      {Rule::Instance, "instance g: Gain(k = 2 x = 1);", "expected `)` after named bindings", "x"},
      {Rule::Instance, "instance g: Gain()", "expected `;` after instance", ""},
      {Rule::Instance, "instance g[i in ]: Gain();", "expected index family set", "]"},
      // the component dispatcher
      {Rule::ComponentItem, "domain D = box(0, 1);",
       "expected parameter, port, variable, state, initial, clock, relation, law, connect, or "
       "instance in component",
       "domain"},
      {Rule::ComponentItem, "input u: V;",
       "expected parameter, port, variable, state, initial, clock, relation, law, connect, or "
       "instance in component",
       "input"},
      // component and model heads
      {Rule::Component, "component () {}", "expected component name", "("},
      {Rule::Component, "component P {}", "expected `(` before signature (use `()` when empty)",
       "{"},
      {Rule::Component, "component P ()", "expected `{` after component name", ""},
      {Rule::Model, "mode M () {}", "expected `model`", "mode"},
      {Rule::Model, "model () {}", "expected model name", "("},
      {Rule::Model, "model M {}", "expected `(` before signature (use `()` when empty)", "{"},
      {Rule::Model, "model M ()", "expected `{` after model name", ""},
      {Rule::Model, "model M (foo) {}",
       "expected parameter, support, variable, state, clock, input, output, port, or property "
       "signature entry",
       "foo"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    test::ParseFixture fixture(c.source);
    EXPECT_FALSE(apply(c.rule, fixture.parser()));
    EXPECT_EQ(fixture.lexical(), Diags{});
    EXPECT_EQ(fixture.diagnostics(),
              (Diags{error_at(c.source, std::string(c.message), c.at, c.nth)}));
  }
}

// ---- signatures ----------------------------------------------------------------

auto signature_rule = [](Parser& p) { return parse_signature(p); };

TEST(ParseDefinition, SignatureEntriesInSourceOrderWithTheirRanges) {
  const std::string_view source = "(parameter k: 1, support s: interval(1 [m]), input u: 1 on s)";
  auto run = run_rule(source, signature_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  EXPECT_EQ(run.diagnostics, Diags{});
  ASSERT_EQ(run.value->size(), 3u);
  const auto& parameter = as<signature_entry::Parameter>((*run.value)[0]).value;
  EXPECT_EQ(parameter.name, "k");
  EXPECT_TRUE(parameter.is_public);
  EXPECT_FALSE(parameter.value);
  EXPECT_EQ(parameter.range, range_of(source, "parameter k: 1"));
  const auto& support = as<signature_entry::Support>((*run.value)[1]).value;
  EXPECT_EQ(support.name, "s");
  EXPECT_TRUE(support.is_public);
  EXPECT_EQ(shape(as<support_contract::Interval>(support.contract).value), "(qty 1 m)");
  EXPECT_EQ(support.range, range_of(source, "support s: interval(1 [m])"));
  const auto& input = as<signature_entry::Input>((*run.value)[2]).value;
  EXPECT_EQ(input.name, "u");
  EXPECT_EQ(input.role, FieldRole::Variable);
  EXPECT_EQ(input.support, "s");
  EXPECT_EQ(input.range, range_of(source, "input u: 1 on s"));
}

TEST(ParseDefinition, EmptySignaturesAndTrailingComma) {
  auto empty = run_rule("()", signature_rule);
  ASSERT_TRUE(empty.value);
  EXPECT_TRUE(empty.value->empty());
  auto commented = run_rule("( // none\n )", signature_rule);
  ASSERT_TRUE(commented.value);
  EXPECT_TRUE(commented.value->empty());
  auto trailing = run_rule("(parameter a: 1,)", signature_rule);
  ASSERT_TRUE(trailing.value);
  EXPECT_EQ(trailing.value->size(), 1u);
  EXPECT_EQ(trailing.diagnostics, Diags{});
  EXPECT_TRUE(trailing.at_end);
}

TEST(ParseDefinition, SupportContractsAndRequirements) {
  const std::string_view source =
      "(support b: boundary(parent = s), support v: volume(ambient_dimension = 3), "
      "support e: complete_exterior(parent = v), clock c: periodic, "
      "property p: Pkg.Density, support w: volume(ambient_dimension = 18446744073709551615))";
  auto run = run_rule(source, signature_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  ASSERT_EQ(run.value->size(), 6u);
  const auto& entries = *run.value;
  EXPECT_EQ(as<support_contract::Boundary>(as<signature_entry::Support>(entries[0]).value.contract)
                .parent,
            "s");
  EXPECT_EQ(as<signature_entry::Support>(entries[0]).value.range,
            range_of(source, "support b: boundary(parent = s)"));
  EXPECT_EQ(as<support_contract::Volume>(as<signature_entry::Support>(entries[1]).value.contract)
                .ambient_dimension,
            3u);
  EXPECT_EQ(as<support_contract::CompleteExterior>(
                as<signature_entry::Support>(entries[2]).value.contract)
                .parent,
            "v");
  const auto& clock = as<signature_entry::Clock>(entries[3]);
  EXPECT_EQ(clock.name, "c");
  EXPECT_EQ(clock.range, range_of(source, "clock c: periodic"));
  const auto& property = as<signature_entry::Property>(entries[4]);
  EXPECT_EQ(property.name, "p");
  EXPECT_EQ(property.contract.text, "Pkg.Density");
  EXPECT_EQ(property.contract.segment_count(), 2u);
  EXPECT_EQ(property.contract.range, range_of(source, "Pkg.Density"));
  EXPECT_EQ(property.range, range_of(source, "property p: Pkg.Density"));
  EXPECT_EQ(as<support_contract::Volume>(as<signature_entry::Support>(entries[5]).value.contract)
                .ambient_dimension,
            18446744073709551615u);
}

TEST(ParseDefinition, SignatureFieldsAndPorts) {
  const std::string_view source =
      "(state x: 1 in h1, output y: 1 at c, variable z: 1, port p: Electrical, "
      "port f: Thermal over w, port q[m in ext]: Thermal over m)";
  auto run = run_rule(source, signature_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  ASSERT_EQ(run.value->size(), 6u);
  const auto& entries = *run.value;
  const auto& state = as<signature_entry::Field>(entries[0]).value;
  EXPECT_EQ(state.role, FieldRole::State);
  EXPECT_EQ(state.spatial_regularity, SpatialRegularity::H1);
  EXPECT_EQ(state.range, range_of(source, "state x: 1 in h1"));
  const auto& output = as<signature_entry::Output>(entries[1]).value;
  EXPECT_EQ(output.role, FieldRole::Variable);
  EXPECT_EQ(output.clock, AstClockReference{"c"});
  const TextRange at_c = range_of(source, "at c");
  EXPECT_EQ(output.clock_range, (TextRange{at_c.start + 3, at_c.end}));
  EXPECT_EQ(as<signature_entry::Field>(entries[2]).value.role, FieldRole::Variable);

  const auto& port = as<signature_entry::Port>(entries[3]).value;
  EXPECT_TRUE(port.is_public);
  EXPECT_EQ(as<port_interface::Connector>(port.interface).connector.text, "Electrical");
  EXPECT_EQ(port.range, range_of(source, "port p: Electrical"));
  const auto& field = as<signature_entry::Port>(entries[4]).value;
  const auto& physical = as<port_interface::FieldPhysical>(field.interface);
  EXPECT_EQ(physical.connector.text, "Thermal");
  EXPECT_EQ(physical.boundary_support, "w");

  const auto& family = as<signature_entry::PortFamily>(entries[5]).value;
  EXPECT_TRUE(family.port.is_public);
  EXPECT_EQ(family.port.name, "q");
  EXPECT_EQ(family.port.range, range_of(source, "port q[m in ext]: Thermal over m"));
  EXPECT_EQ(family.binder.member, "m");
  EXPECT_EQ(family.binder.set.text, "ext");
  EXPECT_EQ(family.binder.set.range, range_of(source, "ext"));
  EXPECT_EQ(family.binder.range, range_of(source, "[m in ext]"));
}

TEST(ParseDefinition, DeclarationNamesQueueNotationsAndKeepGoingAfterBadIslands) {
  {
    const std::string_view source = "(parameter k@{k_{B}}: 1)";
    test::ParseFixture fixture(source);
    auto entries = parse_signature(fixture.parser());
    ASSERT_TRUE(entries);
    EXPECT_EQ(fixture.diagnostics(), Diags{});
    ASSERT_EQ(fixture.parser().notations.size(), 1u);
    EXPECT_EQ(fixture.parser().notations[0].name, range_of(source, "k"));
    EXPECT_EQ(fixture.parser().notations[0].island, range_of(source, "@{k_{B}}"));
  }
  {
    // The island's own error is recorded inside it, and the entry still parses.
    const std::string_view source = "(support s@{x+y}: volume(ambient_dimension = 2))";
    test::ParseFixture fixture(source);
    auto entries = parse_signature(fixture.parser());
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);
    EXPECT_TRUE(fixture.parser().notations.empty());
    const std::uint32_t plus = range_of(source, "+").start;
    EXPECT_EQ(fixture.diagnostics(),
              (Diags{syntax("expected a notation group delimiter", plus, plus + 1)}));
  }
}

TEST(ParseDefinition, OperatorFormalValueClassAndRange) {
  const std::string_view source = "input x: spatial[2] next";
  auto run = run_rule(source, [](Parser& p) { return parse_operator_formal(p); });
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  EXPECT_EQ(run.value->name, "x");
  EXPECT_EQ(as<operator_type::Spatial>(run.value->kind).rank, 2u);
  EXPECT_EQ(run.value->range, range_of(source, "input x: spatial[2]"));
  EXPECT_EQ(run.value->metadata, AstComments{});
}

// ---- Fields, Parameters, values --------------------------------------------------

TEST(ParseDefinition, FieldClausesAndRanges) {
  const std::string_view source = "variable u: V on Omega in h1 at tick;";
  auto run = run_rule(source, [](Parser& p) { return parse_field_item(p, true); });
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  const AstFieldDeclaration& field = *run.value;
  EXPECT_EQ(field.name, "u");
  EXPECT_EQ(field.role, FieldRole::Variable);
  EXPECT_EQ(field.support, "Omega");
  EXPECT_EQ(field.spatial_regularity, SpatialRegularity::H1);
  EXPECT_EQ(field.clock, AstClockReference{"tick"});
  EXPECT_EQ(field.clock_range, range_of(source, "tick"));
  EXPECT_EQ(field.range, whole(source));

  const struct {
    std::string_view word;
    SpatialRegularity regularity;
  } words[] = {{"l2", SpatialRegularity::L2},
               {"h1", SpatialRegularity::H1},
               {"hcurl", SpatialRegularity::HCurl},
               {"hdiv", SpatialRegularity::HDiv},
               {"smooth", SpatialRegularity::Smooth}};
  for (const auto& w : words) {
    const std::string text = "state x: V in " + std::string(w.word) + ";";
    auto state = run_rule(text, [](Parser& p) { return parse_field_item(p, true); });
    ASSERT_TRUE(state.value) << text;
    EXPECT_EQ(state.value->role, FieldRole::State);
    EXPECT_EQ(state.value->spatial_regularity, w.regularity);
    EXPECT_FALSE(state.value->clock_range);
  }
}

TEST(ParseDefinition, FieldDeclarationWithoutSemicolonEndsAtItsLastToken) {
  // As a harmonic amplitude reads it: the keyword was taken by the caller.
  const std::string_view source = "amplitude U: 1 on s for u;";
  test::ParseFixture fixture(source);
  next_token(fixture.parser());
  auto field = parse_field_declaration(fixture.parser(), 0, FieldRole::Variable, false);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->range, range_of(source, "amplitude U: 1 on s"));
  EXPECT_EQ(fixture.current_start(), range_of(source, "for").start);
}

TEST(ParseDefinition, ComponentParametersMayOmitTheirValueModelParametersMayNot) {
  const std::string_view source = "parameter k: V;";
  auto component = run_rule(source, [](Parser& p) { return parse_component_item(p); });
  ASSERT_TRUE(component.value);
  const auto& parameter = as<declaration::Parameter>(*component.value).value;
  EXPECT_FALSE(parameter.is_public);
  EXPECT_FALSE(parameter.value);
  EXPECT_EQ(parameter.range, whole(source));

  auto with_value =
      run_rule("parameter k: V = 2 * a;", [](Parser& p) { return parse_component_item(p); });
  ASSERT_TRUE(with_value.value);
  EXPECT_EQ(shape(*as<declaration::Parameter>(*with_value.value).value.value), "(* 2 a)");

  const std::string_view model_source = "parameter k: V = 2;";
  auto model = run_rule(model_source, [](Parser& p) { return parse_parameter_declaration(p); });
  ASSERT_TRUE(model.value);
  EXPECT_EQ(model.value->name, "k");
  EXPECT_EQ(shape(model.value->value), "2");
  EXPECT_EQ(model.value->range, whole(model_source));
}

TEST(ParseDefinition, ObservablesCoordinatesAliasesAndIndexSets) {
  const std::string_view observable_source = "observable y: V on s = x + 1;";
  auto observable =
      run_rule(observable_source, [](Parser& p) { return parse_observable_declaration(p); });
  ASSERT_TRUE(observable.value);
  EXPECT_EQ(observable.value->domain, "s");
  EXPECT_EQ(shape(observable.value->value), "(+ x 1)");
  EXPECT_EQ(observable.value->range, whole(observable_source));

  const std::string_view coordinate_source = "coordinate r: L on s from x[0];";
  auto coordinate =
      run_rule(coordinate_source, [](Parser& p) { return parse_coordinate_declaration(p); });
  ASSERT_TRUE(coordinate.value) << testing::PrintToString(coordinate.diagnostics);
  EXPECT_EQ(coordinate.value->name, "r");
  EXPECT_TRUE(coordinate.value->kind);
  EXPECT_EQ(coordinate.value->support, "s");
  EXPECT_EQ(shape(coordinate.value->value), "(index x 0)");
  EXPECT_EQ(coordinate.value->range, whole(coordinate_source));

  const std::string_view let_source = "let a: V on s at c = b;";
  auto alias = run_rule(let_source, [](Parser& p) { return parse_let_declaration(p); });
  ASSERT_TRUE(alias.value);
  EXPECT_TRUE(alias.value->kind);
  EXPECT_EQ(alias.value->support, "s");
  EXPECT_EQ(alias.value->clock, "c");
  EXPECT_EQ(alias.value->clock_range, range_of(let_source, "c", 0));
  EXPECT_FALSE(alias.value->is_public);
  EXPECT_EQ(alias.value->range, whole(let_source));
  auto bare = run_rule("let a = b;", [](Parser& p) { return parse_let_declaration(p); });
  ASSERT_TRUE(bare.value);
  EXPECT_FALSE(bare.value->kind);
  EXPECT_FALSE(bare.value->support);
  EXPECT_FALSE(bare.value->clock);
  EXPECT_FALSE(bare.value->clock_range);

  const std::string_view index_source = "indexset I = range(N + 1);";
  auto index_set = run_rule(index_source, [](Parser& p) { return parse_index_set(p); });
  ASSERT_TRUE(index_set.value);
  EXPECT_EQ(index_set.value->name, "I");
  EXPECT_EQ(shape(index_set.value->value), "(call range (+ N 1))");
  EXPECT_EQ(index_set.value->value.range, whole(index_source));
  EXPECT_EQ(std::get<expr::Call>(index_set.value->value.kind).callee.range, whole(index_source));
  EXPECT_EQ(index_set.value->range, whole(index_source));
}

// ---- Domains ----------------------------------------------------------------------

auto domain_rule = [](Parser& p) { return parse_domain_declaration(p); };

TEST(ParseDefinition, BoxBoundsPairPerAxis) {
  const std::string_view source = "domain d = box(0, 1, -2.5, p);";
  auto run = run_rule(source, domain_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  EXPECT_EQ(run.value->name, "d");
  EXPECT_EQ(run.value->range, whole(source));
  const auto& box = as<domain_geometry::CartesianBox>(run.value->geometry);
  ASSERT_EQ(box.bounds.size(), 2u);
  EXPECT_EQ(as<cartesian_bound::Literal>(box.bounds[0].first).value, 0.0);
  EXPECT_EQ(as<cartesian_bound::Literal>(box.bounds[0].second).value, 1.0);
  const auto& negative = as<cartesian_bound::Literal>(box.bounds[1].first);
  EXPECT_EQ(negative.value, -2.5);
  EXPECT_EQ(negative.range, range_of(source, "-2.5"));
  const auto& name = as<cartesian_bound::Parameter>(box.bounds[1].second);
  EXPECT_EQ(name.name, "p");
  EXPECT_EQ(name.range, range_of(source, "p"));
}

TEST(ParseDefinition, BoxBoundLiteralEdges) {
  const struct {
    std::string_view text;
    double value;
    bool negative_zero;
  } cases[] = {
      {"0e-400", 0.0, false},
      {"0.000", 0.0, false},
      {"-0", 0.0, true},
      {"4.9e-324", 4.9e-324, false},
      {"1.7976931348623157e308", 1.7976931348623157e308, false},
      {"0.1", 0.1, false},
  };
  for (const auto& c : cases) {
    const std::string source = "domain d = box(" + std::string(c.text) + ", 1);";
    auto run = run_rule(source, domain_rule);
    ASSERT_TRUE(run.value) << source << testing::PrintToString(run.diagnostics);
    const auto& lower = as<cartesian_bound::Literal>(
        as<domain_geometry::CartesianBox>(run.value->geometry).bounds[0].first);
    EXPECT_EQ(lower.value, c.value) << source;
    EXPECT_EQ(std::signbit(lower.value), c.negative_zero) << source;
  }
}

TEST(ParseDefinition, BoundaryInterfaceAndScalarPhysicalGeometries) {
  auto boundary = run_rule("domain f = boundary(d, axis = 0, side = upper);", domain_rule);
  ASSERT_TRUE(boundary.value) << testing::PrintToString(boundary.diagnostics);
  EXPECT_EQ(as<domain_geometry::CartesianBoundary>(boundary.value->geometry),
            (domain_geometry::CartesianBoundary{"d", 0, BoundarySide::Upper}));
  auto lower =
      run_rule("domain f = boundary(d, axis = 18446744073709551615, side = lower);", domain_rule);
  ASSERT_TRUE(lower.value);
  EXPECT_EQ(as<domain_geometry::CartesianBoundary>(lower.value->geometry),
            (domain_geometry::CartesianBoundary{"d", 18446744073709551615u, BoundarySide::Lower}));

  auto interface = run_rule("domain i = interface(a, b);", domain_rule);
  ASSERT_TRUE(interface.value);
  EXPECT_EQ(as<domain_geometry::PhysicalInterface>(interface.value->geometry).boundaries,
            (std::array<std::string, 2>{"a", "b"}));

  const std::string_view physical_source = "domain e = scalar_physical(across v: V, through i: A);";
  auto physical = run_rule(physical_source, domain_rule);
  ASSERT_TRUE(physical.value) << testing::PrintToString(physical.diagnostics);
  const auto& pair = as<domain_geometry::ScalarPhysical>(physical.value->geometry);
  EXPECT_EQ(pair.across, "v");
  EXPECT_EQ(pair.through, "i");
  EXPECT_EQ(physical.value->range, whole(physical_source));
}

TEST(ParseDefinition, ProductSupport) {
  const std::string_view source = "support s: product(x, y);";
  auto run = run_rule(source, [](Parser& p) { return parse_product_support(p); });
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->name, "s");
  EXPECT_EQ(as<domain_geometry::CoordinateProduct>(run.value->geometry).factors,
            (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(run.value->range, whole(source));
}

// ---- ClockDomains and events ------------------------------------------------------

auto clock_rule = [](Parser& p) { return parse_clock_declaration(p); };

TEST(ParseDefinition, ClockPhaseDefaultsToZeroSecondsAtTheTokenAfterThePeriod) {
  const std::string_view source = "clock c = periodic(10[ms]);";
  auto run = run_rule(source, clock_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  EXPECT_EQ(shape(run.value->period), "(qty 10 ms)");
  EXPECT_EQ(run.value->phase, default_clock_phase(range_of(source, ")", 0)));
  EXPECT_EQ(std::get<expr::Quantity>(run.value->phase.kind).number, *parse_exact_decimal("0"));
  EXPECT_EQ(run.value->range, whole(source));

  auto written = run_rule("clock c = periodic(10[ms], phase = 2[ms]);", clock_rule);
  ASSERT_TRUE(written.value);
  EXPECT_EQ(shape(written.value->phase), "(qty 2 ms)");
}

TEST(ParseDefinition, ClockNumbersAreQuantitiesAndTheFlagIsRestored) {
  auto run = run_rule("clock c = periodic(2, phase = 1);", clock_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(shape(run.value->period), "(qty 2 1)");
  EXPECT_EQ(shape(run.value->phase), "(qty 1 1)");

  for (bool flag : {false, true}) {
    test::ParseFixture fixture("clock c = periodic(2, phase = );");
    fixture.parser().context_flag = flag;
    EXPECT_FALSE(parse_clock_declaration(fixture.parser()));
    EXPECT_EQ(fixture.parser().context_flag, flag);
  }
  // Outside a clock a bare number stays a number.
  test::ParseFixture fixture("clock c = periodic(2); 3");
  ASSERT_TRUE(parse_clock_declaration(fixture.parser()));
  EXPECT_EQ(shape(parse_expression(fixture.parser(), 0)), "3");
}

auto event_rule = [](Parser& p) { return parse_event_declaration(p); };

TEST(ParseDefinition, EventDirectionsAndPriorities) {
  const std::string_view source = "event e = crossing(x - 1, direction = rising, priority = -3);";
  auto run = run_rule(source, event_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  EXPECT_EQ(run.value->name, "e");
  EXPECT_EQ(shape(run.value->guard), "(- x 1)");
  EXPECT_EQ(run.value->direction, AstCrossingDirection::Rising);
  EXPECT_EQ(run.value->priority, -3);
  EXPECT_EQ(run.value->range, whole(source));

  const struct {
    std::string_view text;
    AstCrossingDirection direction;
    std::int64_t priority;
  } cases[] = {
      {"event e = crossing(x, direction = any);", AstCrossingDirection::Any, 0},
      {"event e = crossing(x, direction = falling, priority = 7);", AstCrossingDirection::Falling,
       7},
      {"event e = crossing(x, direction = any, priority = 9223372036854775807);",
       AstCrossingDirection::Any, INT64_MAX},
      {"event e = crossing(x, direction = any, priority = -9223372036854775808);",
       AstCrossingDirection::Any, INT64_MIN},
  };
  for (const auto& c : cases) {
    auto event = run_rule(c.text, event_rule);
    ASSERT_TRUE(event.value) << c.text;
    EXPECT_EQ(event.value->direction, c.direction);
    EXPECT_EQ(event.value->priority, c.priority);
  }
}

// ---- Ports ------------------------------------------------------------------------

TEST(ParseDefinition, ModelPortContracts) {
  auto model_port = [](std::string_view source) {
    return run_rule(source, [](Parser& p) { return parse_model_port(p); });
  };
  const std::string_view scalar_source = "port p: Electrical;";
  auto scalar = model_port(scalar_source);
  ASSERT_TRUE(scalar.value);
  EXPECT_EQ(as<port_interface::ScalarPhysical>(scalar.value->interface).domain, "Electrical");
  EXPECT_EQ(scalar.value->range, whole(scalar_source));
  EXPECT_FALSE(scalar.value->is_public);
  EXPECT_FALSE(scalar.value->second_range);

  auto field = model_port("port f: lib.Thermal over wall;");
  ASSERT_TRUE(field.value);
  const auto& physical = as<port_interface::FieldPhysical>(field.value->interface);
  EXPECT_EQ(physical.connector.text, "lib.Thermal");
  EXPECT_EQ(physical.boundary_support, "wall");

  const std::string_view signal_source = "port s: signal output V on w at tick;";
  auto signal = model_port(signal_source);
  ASSERT_TRUE(signal.value) << testing::PrintToString(signal.diagnostics);
  const auto& contract = as<port_interface::Signal>(signal.value->interface);
  EXPECT_EQ(contract.direction, AstSignalDirection::Output);
  EXPECT_EQ(contract.support, "w");
  EXPECT_EQ(contract.clock, "tick");
  EXPECT_EQ(signal.value->second_range, range_of(signal_source, "tick"));
}

TEST(ParseDefinition, ComponentPortsAndPortFamilies) {
  auto item = [](std::string_view source) {
    return run_rule(source, [](Parser& p) { return parse_component_item(p); });
  };
  const std::string_view connector_source = "port p: lib.Electrical;";
  auto connector = item(connector_source);
  ASSERT_TRUE(connector.value);
  const auto& port = as<declaration::Port>(*connector.value).value;
  EXPECT_EQ(as<port_interface::Connector>(port.interface).connector.text, "lib.Electrical");
  EXPECT_FALSE(port.is_public);
  EXPECT_EQ(port.range, whole(connector_source));

  const std::string_view family_source = "port q[m in exterior]: Thermal over m;";
  auto family = item(family_source);
  ASSERT_TRUE(family.value) << testing::PrintToString(family.diagnostics);
  const auto& value = as<declaration::PortFamily>(*family.value).value;
  EXPECT_EQ(value.port.range, whole(family_source));
  EXPECT_EQ(value.binder.member, "m");
  EXPECT_EQ(value.binder.set.text, "exterior");
  EXPECT_EQ(value.binder.range, range_of(family_source, "[m in exterior]"));
}

// ---- Connections --------------------------------------------------------------------

auto model_connection = [](Parser& p) { return parse_connection(p, false); };

TEST(ParseDefinition, OrdinaryConnectionsTurnNamesIntoPaths) {
  const std::string_view source = "connect a, b.c, d[i].e;";
  auto run = run_rule(source, model_connection);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  const auto& connection = as<AstConnection>(*run.value);
  EXPECT_EQ(connection.kind, AstConnectionKind::Conserving);
  EXPECT_EQ(connection.range, whole(source));
  ASSERT_EQ(connection.endpoints.size(), 3u);
  const auto& first = connection.endpoints[0];
  const auto& path = as<expr::Path>(first.kind).path;
  EXPECT_EQ(path.text, "a");
  EXPECT_EQ(path.segment_count(), 1u);
  EXPECT_EQ(path.range, range_of(source, "a"));
  EXPECT_EQ(first.range, range_of(source, "a"));
  EXPECT_EQ(connection.endpoints[1].tag(), AstExpressionTag::Path);
  EXPECT_EQ(connection.endpoints[2].tag(), AstExpressionTag::Member);
}

TEST(ParseDefinition, DirectedConnectionsKeepNames) {
  auto run = run_rule("connect a -> b;", model_connection);
  ASSERT_TRUE(run.value);
  const auto& connection = as<AstConnection>(*run.value);
  EXPECT_EQ(connection.kind, AstConnectionKind::Signal);
  ASSERT_EQ(connection.endpoints.size(), 2u);
  EXPECT_EQ(as<expr::Name>(connection.endpoints[0].kind).name, "a");
  EXPECT_EQ(as<expr::Name>(connection.endpoints[1].kind).name, "b");
}

TEST(ParseDefinition, BoundaryAndPeriodicConnections) {
  const std::string_view source = "connect [k in F] a, p[side = lower];";
  auto run = run_rule(source, model_connection);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  const auto& boundary = as<AstBoundaryConnection>(*run.value);
  EXPECT_EQ(boundary.kind, AstConnectionKind::Conserving);
  ASSERT_TRUE(boundary.binder);
  EXPECT_EQ(boundary.binder->set.text, "F");
  ASSERT_EQ(boundary.endpoints.size(), 2u);
  EXPECT_EQ(boundary.endpoints[0].port.text, "a");
  EXPECT_EQ(boundary.endpoints[0].port.range, range_of(source, "a"));
  EXPECT_FALSE(boundary.endpoints[0].selector);
  EXPECT_EQ(boundary.endpoints[1].port.text, "p");
  ASSERT_TRUE(boundary.endpoints[1].selector);
  EXPECT_EQ(boundary.endpoints[1].selector->member, "side");
  EXPECT_EQ(boundary.endpoints[1].selector->target, "lower");

  auto periodic = run_rule("connect periodic a, b.c;", model_connection);
  ASSERT_TRUE(periodic.value);
  EXPECT_EQ(periodic.diagnostics, Diags{});
  const auto& pair = as<AstBoundaryConnection>(*periodic.value);
  EXPECT_EQ(pair.kind, AstConnectionKind::SpatialPeriodic);
  EXPECT_FALSE(pair.binder);
  ASSERT_EQ(pair.endpoints.size(), 2u);
  EXPECT_EQ(pair.endpoints[1].port.text, "b.c");
  EXPECT_FALSE(pair.endpoints[1].selector);
}

TEST(ParseDefinition, ConnectionCountMessagesKeepTheConnection) {
  {
    const std::string_view source = "connect a;";
    auto run = run_rule(source, model_connection);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(as<AstConnection>(*run.value).endpoints.size(), 1u);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "Connection requires at least two Ports", ";")}));
  }
  {
    const std::string_view source = "connect periodic a, b, c; next";
    auto run = run_rule(source, model_connection);
    ASSERT_TRUE(run.value);
    EXPECT_EQ(as<AstBoundaryConnection>(*run.value).endpoints.size(), 3u);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "spatial-periodic Connection requires exactly two Ports",
                              "next")}));
  }
  {
    const std::string_view source = "connect periodic a -> b;";
    auto run = run_rule(source, model_connection);
    EXPECT_FALSE(run.value);
    EXPECT_EQ(run.diagnostics,
              (Diags{error_at(source, "Connection requires at least two Ports", "->"),
                     error_at(source, "expected `;` after Connection", "->")}));
  }
}

TEST(ParseDefinition, ComponentConnectionsAreOrdinaryOrBoundary) {
  auto item = [](std::string_view source) {
    return run_rule(source, [](Parser& p) { return parse_component_item(p); });
  };
  auto ordinary = item("connect [i in I] a[i].p, b;");
  ASSERT_TRUE(ordinary.value) << testing::PrintToString(ordinary.diagnostics);
  const auto& connection = as<declaration::Connection>(*ordinary.value).value;
  ASSERT_TRUE(connection.binder);
  EXPECT_EQ(connection.binder->member, "i");
  auto boundary = item("connect a, p[side = upper];");
  ASSERT_TRUE(boundary.value);
  EXPECT_TRUE(std::holds_alternative<declaration::BoundaryConnection>(*boundary.value));
}

// ---- instances ------------------------------------------------------------------------

auto instance_rule = [](Parser& p) { return parse_instance(p); };

TEST(ParseDefinition, InstancesWithNamedBindings) {
  const std::string_view source = "instance g[i in Lib.I]: Lib.Gain(k = 2 * a, u = x,);";
  auto run = run_rule(source, instance_rule);
  ASSERT_TRUE(run.value) << testing::PrintToString(run.diagnostics);
  const AstInstance& instance = *run.value;
  EXPECT_EQ(instance.name, "g");
  EXPECT_EQ(instance.target.text, "Lib.Gain");
  ASSERT_TRUE(instance.binder);
  EXPECT_EQ(instance.binder->set.text, "Lib.I");
  EXPECT_EQ(instance.binder->range, range_of(source, "[i in Lib.I]"));
  ASSERT_EQ(instance.bindings.size(), 2u);
  EXPECT_EQ(instance.bindings[0].name, "k");
  EXPECT_EQ(shape(*instance.bindings[0].value), "(* 2 a)");
  EXPECT_EQ(instance.bindings[0].range, range_of(source, "k = 2 * a"));
  EXPECT_EQ(instance.bindings[1].range, range_of(source, "u = x"));
  EXPECT_EQ(instance.range, whole(source));

  auto empty = run_rule("instance g: Gain();", instance_rule);
  ASSERT_TRUE(empty.value);
  EXPECT_TRUE(empty.value->bindings.empty());
  EXPECT_FALSE(empty.value->binder);
}

// ---- the component dispatcher ------------------------------------------------------------

TEST(ParseDefinition, ComponentItemDispatchesEveryKind) {
  const struct {
    std::string_view source;
    AstDeclarationTag tag;
  } cases[] = {
      {"parameter k: V;", AstDeclarationTag::Parameter},
      {"port p: P;", AstDeclarationTag::Port},
      {"support s: product(x);", AstDeclarationTag::Domain},
      {"indexset I = range(3);", AstDeclarationTag::IndexSet},
      {"coordinate r: L on s from x;", AstDeclarationTag::Coordinate},
      {"let a = 1;", AstDeclarationTag::Let},
      {"observable y: V = x;", AstDeclarationTag::Observable},
      {"variable u: V;", AstDeclarationTag::Field},
      {"state u: V;", AstDeclarationTag::Field},
      {"initial { x = 0; }", AstDeclarationTag::Initial},
      {"event e = crossing(x, direction = any);", AstDeclarationTag::Event},
      {"clock c = periodic(1);", AstDeclarationTag::Clock},
      {"law l on s { flux f; source g; }", AstDeclarationTag::Relation},
      {"relation r { a = b; }", AstDeclarationTag::Relation},
      {"relation r[i in I] { a = b; }", AstDeclarationTag::RelationFamily},
      {"connect a, b;", AstDeclarationTag::Connection},
      {"instance g: Gain();", AstDeclarationTag::Instance},
  };
  for (const auto& c : cases) {
    auto run = run_rule(c.source, [](Parser& p) { return parse_component_item(p); });
    ASSERT_TRUE(run.value) << c.source << testing::PrintToString(run.diagnostics);
    EXPECT_EQ(declaration_tag(*run.value), c.tag) << c.source;
    EXPECT_TRUE(run.at_end) << c.source;
  }
}

// ---- component declarations -------------------------------------------------------------

auto component_rule = [](Parser& p) {
  return parse_component_declaration(p, peek_token(p).start, false);
};

TEST(ParseDefinition, ComponentDeclarationBodyAndForms) {
  const std::string_view source =
      "component Pump (parameter k: V, port p: Electrical) {\n"
      "  variable u: V;\n"
      "  connect p, q;\n"
      "  form w for r { finite S(u); u = 1; }\n"
      "}";
  auto run = run_rule(source, component_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  EXPECT_EQ(run.value->name, "Pump");
  EXPECT_EQ(run.value->signature.size(), 2u);
  ASSERT_EQ(run.value->body.size(), 2u);
  EXPECT_EQ(declaration_tag(run.value->body[0]), AstDeclarationTag::Field);
  EXPECT_EQ(declaration_tag(run.value->body[1]), AstDeclarationTag::Connection);
  EXPECT_EQ(run.value->formulations.size(), 1u);
  EXPECT_EQ(run.value->range, whole(source));
}

TEST(ParseDefinition, ComponentBodyRecovery) {
  const std::string_view dispatch =
      "expected parameter, port, variable, state, initial, clock, relation, law, connect, or "
      "instance in component";
  const struct {
    std::string_view source;
    std::vector<std::pair<std::string_view, std::string_view>> errors;  // message, at
    std::size_t body;
  } cases[] = {
      {"component Pump () { public parameter p: integer; variable u: V; }",
       {{"public requirements belong in the signature; body declarations are private", "public"}},
       1},
      {"component Pump () { public parameter p integer; variable u: V; }",
       {{"public requirements belong in the signature; body declarations are private", "public"},
        {"expected `:` before component Parameter type", "integer"}},
       1},
      {"component Pump () { public property p: P.Q; variable u: V; }",
       {{"property requirements belong in the signature", "public"}},
       1},
      {"component Pump () { form w for r { finite S(u); u = 1; } parameter k: V; }",
       {{"component declarations must precede authored forms", "parameter"}},
       0},
      {"component Pump () { domain D = box(0, 1); variable u: V; }", {{dispatch, "domain"}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, component_rule);
    ASSERT_TRUE(run.value);
    Diags expected;
    for (const auto& [message, at] : c.errors) {
      expected.push_back(error_at(c.source, std::string(message), at));
    }
    EXPECT_EQ(run.diagnostics, expected);
    EXPECT_EQ(run.value->body.size(), c.body);
    EXPECT_EQ(run.value->range, whole(c.source));
    EXPECT_TRUE(run.at_end);
  }

  const std::string_view open = "component Pump () {";
  auto unterminated = run_rule(open, component_rule);
  ASSERT_TRUE(unterminated.value);
  EXPECT_EQ(unterminated.value->range, whole(open));
  EXPECT_EQ(unterminated.diagnostics,
            (Diags{error_at(open, "expected `}` to close component", "")}));
}

// ---- model declarations ------------------------------------------------------------------

auto model_rule = [](Parser& p) { return parse_model_declaration(p, peek_token(p).start, false); };

TEST(ParseDefinition, ModelBodyItemsAndForms) {
  const std::string_view source =
      "model Plant (parameter g: 1) {\n"
      "  domain D = box(0, 1);\n"
      "  support S: product(x);\n"
      "  variable u: V on D;\n"
      "  initial { u = 0; }\n"
      "  parameter k: 1 = 2;\n"
      "  observable y: V = u;\n"
      "  indexset I = range(3);\n"
      "  coordinate r: L on S from x;\n"
      "  let a = 1;\n"
      "  port p: Electrical;\n"
      "  event e = crossing(u, direction = any);\n"
      "  clock c = periodic(1);\n"
      "  law l on D { flux f; source g; }\n"
      "  relation q { u = 1; }\n"
      "  connect a, b;\n"
      "  connect periodic a, b;\n"
      "  instance m: Gain();\n"
      "  form w for q { finite F(u); u = 1; }\n"
      "}";
  auto run = run_rule(source, model_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.diagnostics, Diags{});
  const AstModelDefinition& model = *run.value;
  EXPECT_EQ(model.name, "Plant");
  EXPECT_FALSE(model.is_public);
  EXPECT_EQ(model.range, whole(source));
  ASSERT_EQ(model.signature.size(), 1u);
  const AstModelItemTag expected[] = {
      AstModelItemTag::Domain,     AstModelItemTag::Domain,
      AstModelItemTag::Field,      AstModelItemTag::Initial,
      AstModelItemTag::Parameter,  AstModelItemTag::Observable,
      AstModelItemTag::IndexSet,   AstModelItemTag::Coordinate,
      AstModelItemTag::Let,        AstModelItemTag::Port,
      AstModelItemTag::Event,      AstModelItemTag::Clock,
      AstModelItemTag::Relation,   AstModelItemTag::Relation,
      AstModelItemTag::Connection, AstModelItemTag::BoundaryConnection,
      AstModelItemTag::Instance,
  };
  ASSERT_EQ(model.body.size(), std::size(expected));
  for (std::size_t i = 0; i < model.body.size(); ++i) {
    EXPECT_EQ(model_item_tag(model.body[i]), expected[i]) << i;
  }
  EXPECT_EQ(model.formulations.size(), 1u);
  EXPECT_TRUE(run.at_end);
}

TEST(ParseDefinition, ModelStartAndVisibilityComeFromTheCaller) {
  const std::string_view source = "public model M () {}";
  test::ParseFixture fixture(source);
  next_token(fixture.parser());
  auto model = parse_model_declaration(fixture.parser(), 0, true);
  ASSERT_TRUE(model);
  EXPECT_TRUE(model->is_public);
  EXPECT_EQ(model->range, whole(source));
  EXPECT_TRUE(model->body.empty());
  EXPECT_TRUE(model->signature.empty());
}

TEST(ParseDefinition, ModelBodyRecoversAndKeepsGoing) {
  const struct {
    std::string_view source;
    std::vector<std::pair<std::string_view, std::string_view>> errors;  // message, at
    std::size_t body;
    std::size_t forms;
  } cases[] = {
      // A failed declaration is skipped through its ";".
      {"model M () { domain D = sphere(1); parameter k: 1 = 2; }",
       {{"expected `box(...)`, `boundary(...)`, `interface(...)`, or `scalar_physical(...)` "
         "Domain contract",
         "sphere"}},
       1,
       0},
      {"model M () { boundary B = x; parameter k: 1 = 2; }",
       {{"expected domain, variable, state, initial, parameter, let, port, clock, relation, law, "
         "connect, boundary, or instance",
         "boundary"}},
       1,
       0},
      {"model M () { parameter k: V; let a = 1; }", {{"expected `=` before value", ";"}}, 1, 0},
      {"model M () { parameter k: 1 = 2; form w for r { finite S(u); a = b; } }", {}, 1, 1},
      // Authored forms come last.
      {"model M () { form w for r { finite S(u); a = b; } parameter k: 1 = 2; let a = 1; }",
       {{"model declarations must precede authored forms", "parameter"},
        {"model declarations must precede authored forms", "let"}},
       0,
       1},
      {"model M () { form ; form w for r { finite S(u); a = b; } parameter k: 1 = 2; }",
       {{"expected Formulation name", ";"},
        {"model declarations must precede authored forms", "parameter"}},
       0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto run = run_rule(c.source, model_rule);
    ASSERT_TRUE(run.value);
    Diags expected;
    for (const auto& [message, at] : c.errors) {
      expected.push_back(error_at(c.source, std::string(message), at));
    }
    EXPECT_EQ(run.diagnostics, expected);
    EXPECT_EQ(run.value->body.size(), c.body);
    EXPECT_EQ(run.value->formulations.size(), c.forms);
    EXPECT_EQ(run.value->range, whole(c.source));
    EXPECT_TRUE(run.at_end);
  }
}

TEST(ParseDefinition, UnterminatedModelEndsAtTheEndOfInput) {
  const std::string_view source = "model M () { parameter k: 1 = 2;  ";
  auto run = run_rule(source, model_rule);
  ASSERT_TRUE(run.value);
  EXPECT_EQ(run.value->body.size(), 1u);
  EXPECT_EQ(run.value->range, whole(source));
  EXPECT_EQ(run.diagnostics, (Diags{error_at(source, "expected `}` to close model", "")}));
}

// A model whose declarations hold expressions at the nesting limit, parsed on
// a thread with a 2 MiB stack: the declaration rules add only a few frames.
struct DeepModel {
  std::string source;
  std::size_t diagnostics = 0;
  bool parsed = false;
};

void* parse_deep_model(void* arg) {
  auto* run = static_cast<DeepModel*>(arg);
  test::ParseFixture fixture(run->source);
  run->parsed = parse_model_declaration(fixture.parser(), 0, false).has_value();
  run->diagnostics = fixture.parser().diagnostics.size();
  return nullptr;
}

TEST(ParseDefinition, DeepDeclarationsOnASmallStack) {
  auto nested = [](int levels) {
    return std::string(levels, '(') + "x" + std::string(levels, ')');
  };
  DeepModel run;
  run.source = "model M () { parameter k: 1 = " + nested(200) +
               "; instance g: G(k = " + nested(300) + "); relation r { u = " + nested(300) +
               "; } }";
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, &parse_deep_model, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_TRUE(run.parsed);
  // One refusal for each over-deep expression; recovery goes on after each.
  EXPECT_EQ(run.diagnostics, 2u);
}

}  // namespace
}  // namespace zentar::lang
