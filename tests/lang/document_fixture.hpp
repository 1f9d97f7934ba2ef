#pragma once
// A document that holds one of every top-level declaration, every signature
// entry kind, every Component body item kind and every Model body item kind,
// for tests that walk, copy, compare or render whole trees.
//
// Every declaration has its own range (fixture_range(k), k noted below), and
// the parts that carry checks are valid: the Component signature passes
// check_signature_entries and every Component body item passes
// check_component_body_item.
//
// The whole-tree builders are defined in document_fixture.cpp, compiled once
// rather than in every test file that includes this header.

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
std::vector<AstSignatureEntry> fixture_signature();

// One item of each of the 17 kinds, in tag order; ranges 11 to 27.
std::vector<AstDeclaration> fixture_component_body();

// One item of each of the 16 kinds, in tag order; ranges 31 to 46.
std::vector<AstModelItem> fixture_model_body();

AstComponentDefinition fixture_component();

AstModelDefinition fixture_model();

// One declaration in each of the twelve lists. The component is at range 10
// (its formulation 28), the model at 30 (its formulation 47, its one
// signature entry 48), the others at 50 to 59 in list order.
AstDocument fixture_document();

}  // namespace zentar::lang::test
