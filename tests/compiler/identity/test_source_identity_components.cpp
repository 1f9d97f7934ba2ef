#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/components.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/signatures.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using namespace testing;

std::vector<Field> component_fields(const lang::AstComponentDefinition& component) {
  SourceIdentityEncoder encoder;
  return fields_of(value_of(encode_component_declaration(component, encoder)));
}

TEST(SourceIdentityDefinitions, EmptyComponentAndPublicMarker) {
  const lang::AstDocument document = parse_document(
      "component Empty() {\n}\n"
      "public component Shown() {\n}\n");
  ASSERT_EQ(document.components.size(), 2u);
  SourceIdentityEncoder encoder;
  EXPECT_EQ(value_of(encode_component_declaration(document.components[0], encoder)),
            concat({{1, 0, 0, 0, 9},
                    canonical_string("Empty"),
                    {2, 0, 0, 0, 4, 0, 0, 0, 0},
                    {4, 0, 0, 0, 4, 0, 0, 0, 0}}));
  EXPECT_EQ(value_of(encode_component_declaration(document.components[1], encoder)),
            concat({{1, 0, 0, 0, 9},
                    canonical_string("Shown"),
                    {2, 0, 0, 0, 4, 0, 0, 0, 0},
                    {3, 0, 0, 0, 1, 2},
                    {4, 0, 0, 0, 4, 0, 0, 0, 0}}));
}

constexpr std::string_view kCell =
    "connector Pin {\n  across v: V;\n  through i: A;\n}\n"
    "component Cell(parameter R: V / A = 2 [V / A], port p: Pin, port n: Pin) {\n"
    "  port m: Pin;\n"
    "  clock tick = periodic(2 [s], phase = 1 [s]);\n"
    "  event hit = crossing(R - 1, direction = falling, priority = 1);\n"
    "  connect p, m;\n"
    "  connect m, n;\n"
    "}\n";

TEST(SourceIdentityDefinitions, BodyAndSignatureRecordsAreTheSortedLists) {
  const lang::AstDocument document = parse_document(kCell);
  ASSERT_EQ(document.components.size(), 1u);
  const lang::AstComponentDefinition& cell = document.components[0];
  const std::vector<Field> fields = component_fields(cell);
  EXPECT_EQ(tags_of(fields), (std::vector<std::uint8_t>{1, 2, 4}));

  SourceIdentityEncoder encoder;
  const auto signature = value_of(encode_signature_entries(cell.signature, encoder));
  EXPECT_EQ(payload_of(fields, 4), written([&](auto& buffer, auto&) {
              return encode_canonical_records(buffer, signature);
            }));
  // Four body records: the Port, the clock, the event and one connection set
  // for the two conserving Connections that share m.
  const Bytes& body = payload_of(fields, 2);
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), (Bytes{0, 0, 0, 4}));

  // Body order, signature order and the grouping of conserving Connections
  // do not matter.
  lang::AstComponentDefinition shuffled = cell;
  std::ranges::reverse(shuffled.body);
  std::ranges::reverse(shuffled.signature);
  EXPECT_EQ(component_fields(shuffled), fields);
  const lang::AstDocument merged = parse_document(
      "component Cell(parameter R: V / A = 2 [V / A], port p: Pin, port n: Pin) {\n"
      "  connect n, m, p;\n"
      "  event hit = crossing(R - 1, direction = falling, priority = 1);\n"
      "  clock tick = periodic(2 [s], phase = 1 [s]);\n"
      "  port m: Pin;\n"
      "}\n");
  EXPECT_EQ(component_fields(merged.components[0]), fields);
  lang::AstComponentDefinition renamed = cell;
  renamed.name = "Cell2";
  EXPECT_NE(component_fields(renamed), fields);
}

TEST(SourceIdentityDefinitions, ClockAndEventPayloads) {
  const lang::AstDocument document = parse_document(kCell);
  const lang::AstComponentDefinition& cell = document.components[0];
  const auto& clock = std::get<lang::declaration::Clock>(cell.body[1]).value;
  const auto& event = std::get<lang::declaration::Event>(cell.body[2]).value;
  const auto depth0 = [](const lang::AstExpression& value) {
    return written([&](auto& buffer, auto& encoder) {
      return expression_source_identity(buffer, value, encoder, 0);
    });
  };
  EXPECT_EQ(
      fields_of(written([&](auto& buffer, auto& encoder) {
        return encode_clock_member(buffer, clock, encoder);
      })),
      (std::vector<Field>{
          {1, canonical_string("tick")}, {2, depth0(clock.period)}, {3, depth0(clock.phase)}}));
  EXPECT_EQ(fields_of(written([&](auto& buffer, auto& encoder) {
              return encode_event_member(buffer, event, encoder);
            })),
            (std::vector<Field>{{1, canonical_string("hit")},
                                {2, depth0(event.guard)},
                                {3, {0, 2}},
                                {4, {0, 0, 0, 0, 0, 0, 0, 1}}}));
  // Any is 00 00; a negative priority keeps its 64 bits.
  lang::AstEvent other = event;
  other.direction = lang::AstCrossingDirection::Any;
  other.priority = -3;
  const std::vector<Field> fields = fields_of(written(
      [&](auto& buffer, auto& encoder) { return encode_event_member(buffer, other, encoder); }));
  EXPECT_EQ(payload_of(fields, 3), (Bytes{0, 0}));
  EXPECT_EQ(payload_of(fields, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD}));
}

TEST(SourceIdentityDefinitions, ModelBodyOrderDoesNotMatter) {
  const lang::AstDocument document = parse_document(
      "model Plant() {\n"
      "  parameter k: 1 = 4;\n"
      "  clock tick = periodic(1 [s], phase = 0 [s]);\n"
      "  domain Box = box(0, 1);\n"
      "  event e = crossing(k - 1, direction = rising);\n"
      "}\n");
  ASSERT_EQ(document.models.size(), 1u);
  lang::AstModelDefinition reordered = document.models[0];
  std::ranges::rotate(reordered.body, reordered.body.begin() + 1);
  SourceIdentityEncoder encoder;
  const CanonicalRecord record = value_of(encode_model_declaration(document.models[0], encoder));
  EXPECT_EQ(value_of(encode_model_declaration(reordered, encoder)), record);
  // Model lists are sorted too.
  const std::vector<lang::AstModelDefinition> models = {reordered, document.models[0]};
  const auto list = value_of(encode_model_declarations(models, encoder));
  EXPECT_EQ(list, (std::vector<CanonicalRecord>{record, record}));
}

TEST(SourceIdentityDefinitions, MemberLimitCountsBodyAndSignature) {
  lang::AstComponentDefinition component;
  component.name = "Big";
  component.signature.assign(65536, lang::signature_entry::Clock{{}, "c", {}});
  component.body.push_back(lang::declaration::Clock{});
  SourceIdentityEncoder encoder;
  EXPECT_EQ(failure_of(encode_component_declaration(component, encoder)),
            "component has 65537 members, exceeding the 65536 member limit");
  lang::AstModelDefinition model;
  model.name = "Big";
  model.signature = component.signature;
  model.body.push_back(lang::model_item::Clock{});
  EXPECT_EQ(failure_of(encode_model_declaration(model, encoder)),
            "model has 65537 members, exceeding the 65536 member limit");
}

}  // namespace
}  // namespace zentar::compiler
