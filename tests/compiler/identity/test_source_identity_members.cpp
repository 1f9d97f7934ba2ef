#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/instances.hpp"
#include "compiler/identity/members.hpp"
#include "compiler/identity/signatures.hpp"
#include "core/sha256.hpp"
#include "test_source_identity_fixtures.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::component_of;
using testing::concat;
using testing::fields_of;
using testing::model_of;
using testing::payload_of;
using testing::tags_of;
using Tags = std::vector<std::uint8_t>;

// The model member record of the first body item, split after its kind.
std::pair<std::uint16_t, std::vector<testing::Field>> model_member(std::string_view body) {
  const lang::AstModelDefinition model = model_of(body);
  if (model.body.empty()) return {};
  SourceIdentityEncoder encoder;
  const Bytes record = testing::value_of(encode_body_declaration(model.body[0], encoder));
  if (record.size() < 2) return {};
  return {static_cast<std::uint16_t>(record[0] << 8 | record[1]), fields_of(record, 2)};
}

Bytes component_member(const lang::AstDeclaration& member) {
  SourceIdentityEncoder encoder;
  return testing::value_of(encode_component_member(member, encoder));
}

// ---- Parameter, Observable and Connection members ------------------------------------

TEST(SourceIdentityMembers, ParameterValues) {
  const std::vector<std::pair<std::string, Tags>> cases = {
      {"parameter k: 1 = 2;", {1, 2, 3}},         {"parameter k: 1 = 2 [m];", {1, 2, 3, 4}},
      {"parameter k: 1 = -2 [m];", {1, 2, 3, 4}}, {"parameter k: 1 = 2 * x;", {1, 2, 5}},
      {"parameter k: 1 = 1 + 1;", {1, 2, 5}},
  };
  for (const auto& [source, tags] : cases) {
    const auto [kind, fields] = model_member(source);
    EXPECT_EQ(kind, 4) << source;
    EXPECT_EQ(tags_of(fields), tags) << source;
  }
  EXPECT_EQ(payload_of(model_member("parameter k: 1 = -2 [m];").second, 3),
            testing::canonical_string("-2e0"));
  EXPECT_EQ(payload_of(model_member("parameter k: 1 = -2;").second, 3),
            testing::canonical_string("-2e0"));
}

TEST(SourceIdentityMembers, Observables) {
  const auto [kind, fields] = model_member("observable o: V on Box = 1;");
  EXPECT_EQ(kind, 30);
  EXPECT_EQ(tags_of(fields), (Tags{1, 2, 6, 3}));
  EXPECT_EQ(payload_of(fields, 6), testing::canonical_string("Box"));
  EXPECT_EQ(tags_of(model_member("observable o: V on Box = a + 1;").second), (Tags{1, 2, 6, 5}));
  EXPECT_EQ(tags_of(model_member("observable o: V = a;").second), (Tags{1, 2, 5}));
}

TEST(SourceIdentityMembers, PlainConnections) {
  const auto [kind, signal] = model_member("connect u -> y, z;");
  EXPECT_EQ(kind, 8);
  ASSERT_EQ(tags_of(signal), (Tags{1, 2}));
  EXPECT_EQ(payload_of(signal, 1), (Bytes{1}));
  EXPECT_EQ(tags_of(fields_of(payload_of(signal, 2))), (Tags{1, 2}));
  // Inputs form a set; the output stays first.
  EXPECT_EQ(model_member("connect u -> z, y;").second, signal);
  EXPECT_NE(model_member("connect y -> u, z;").second, signal);

  const auto [family_kind, family] = model_member("connect [i in I] a.p, b.p;");
  EXPECT_EQ(family_kind, 8);
  EXPECT_EQ(tags_of(family), (Tags{1, 2, 3}));
  EXPECT_EQ(payload_of(family, 1), (Bytes{2}));
  EXPECT_EQ(model_member("connect [i in I] b.p, a.p;").second, family);

  lang::AstModelDefinition empty = model_of("connect u -> y;");
  std::get<lang::model_item::Connection>(empty.body[0]).value.endpoints.clear();
  SourceIdentityEncoder encoder;
  EXPECT_EQ(testing::failure_of(encode_body_declaration(empty.body[0], encoder)),
            "signal Connection has no output member");
}

TEST(SourceIdentityMembers, ComponentAndModelKinds) {
  const lang::AstComponentDefinition cell = testing::parse_document(R"(
component Cell() {
  parameter n: integer;
  port q: Pin;
  variable v: V;
  clock tick = periodic(2 [s]);
  relation r { v = 1; }
  instance sub: Lib.Cell(k = 1);
  let a = 1;
  indexset I = range(4);
  coordinate x: m on s from s[0];
  port h[e in ext]: Heat over e;
  relation each[i in I] { v[i] = 0; }
  initial { v = 0; }
  event hit = crossing(v, direction = any);
  observable o: V = a;
  support xy: product(s, s);
}
)")
                                                .components.at(0);
  std::vector<std::uint16_t> kinds;
  for (const lang::AstDeclaration& member : cell.body) {
    const Bytes record = component_member(member);
    kinds.push_back(static_cast<std::uint16_t>(record.at(0) << 8 | record.at(1)));
  }
  EXPECT_EQ(kinds,
            (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 15, 16, 30, 31}));

  const std::vector<std::pair<std::string, std::uint16_t>> model_kinds = {
      {"domain Box = box(0, 1);", 1},
      {"variable v: V;", 3},
      {"port sin: signal input 1;", 5},
      {"clock tick = periodic(2 [s]);", 6},
      {"relation r { v = 1; }", 7},
      {"instance sub: Cell();", 10},
      {"connect periodic Lower, Upper;", 12},
      {"let a = 1;", 13},
      {"initial { v = 0; }", 14},
      {"indexset I = range(4);", 15},
      {"relation each[i in I] { v[i] = 0; }", 16},
      {"event hit = crossing(v, direction = any);", 17},
      {"coordinate x: m on s from s[0];", 40},
  };
  for (const auto& [source, kind] : model_kinds) {
    const lang::AstModelDefinition model = model_of(source);
    ASSERT_EQ(model.body.size(), 1u) << source;
    SourceIdentityEncoder encoder;
    const Bytes record = testing::value_of(encode_body_declaration(model.body[0], encoder));
    ASSERT_GE(record.size(), 2u) << source;
    EXPECT_EQ(record[0] << 8 | record[1], kind) << source;
  }
}

TEST(SourceIdentityMembers, ValueDeclarations) {
  const std::vector<std::pair<std::string, Tags>> cases = {
      {"let a: V on xy at c = k ^ 2;", {1, 2, 3, 4, 5}},
      {"let a: V on xy = k;", {1, 2, 3, 4}},
      {"let plain = a;", {1, 3}},
      {"indexset I = range(4);", {1, 3}},
  };
  for (const auto& [source, tags] : cases) {
    EXPECT_EQ(tags_of(model_member(source).second), tags) << source;
  }
}

// Field 2 of a model Parameter: the written type.
Bytes written_type(std::string_view type, ModuleAliasTable aliases = {}) {
  const lang::AstModelDefinition model = model_of("parameter k: " + std::string(type) + " = 1;");
  if (model.body.empty()) return {};
  SourceIdentityEncoder encoder({}, std::move(aliases));
  const Bytes record = testing::value_of(encode_body_declaration(model.body[0], encoder));
  return payload_of(fields_of(record, 2), 2);
}

TEST(SourceIdentityTypes, WrittenTypesAreDistinct) {
  std::set<Bytes> seen;
  for (const char* type : {"V",
                           "W",
                           "1",
                           "integer",
                           "bool",
                           "complex<V>",
                           "complex<W>",
                           "vector<bool, 3>",
                           "vector<bool, 2>",
                           "vector<integer, 3>",
                           "L / T",
                           "L * T",
                           "lib.V",
                           "tensor<V, 2, 3>",
                           "tensor<V, 3, 2>",
                           "array<V, 4>",
                           "array<V, n>",
                           "counts<S>",
                           "index<S>",
                           "index<T>",
                           "coordinates<V, S>",
                           "coordinates<V, dual<S>>",
                           "map<V, S, T>",
                           "map<V, T, S>"}) {
    const Bytes bytes = written_type(type);
    EXPECT_FALSE(bytes.empty()) << type;
    EXPECT_TRUE(seen.insert(bytes).second) << type;
  }
  // A named type through a module alias is written as the module it names.
  const ResolvedTarget units{std::nullopt, {"lib", "units"}};
  EXPECT_EQ(written_type("u.V", {{"u", units}}), written_type("w.V", {{"w", units}}));
  EXPECT_NE(written_type("u.V", {{"u", units}}), written_type("u.V"));
}

// ---- signatures ---------------------------------------------------------------------

std::vector<CanonicalRecord> signature_records(const lang::AstComponentDefinition& component) {
  SourceIdentityEncoder encoder;
  return testing::value_of(encode_signature_entries(component.signature, encoder));
}

TEST(SourceIdentitySignatures, EntriesAreSortedRecords) {
  const std::string entries[] = {"parameter k: V = 2", "support vol: volume(ambient_dimension = 3)",
                                 "clock c: periodic", "property rho: Density", "port p: Pin"};
  const auto forward =
      signature_records(component_of("", entries[0] + ", " + entries[1] + ", " + entries[2] + ", " +
                                             entries[3] + ", " + entries[4]));
  const auto backward =
      signature_records(component_of("", entries[4] + ", " + entries[3] + ", " + entries[2] + ", " +
                                             entries[1] + ", " + entries[0]));
  EXPECT_EQ(forward, backward);
  ASSERT_EQ(forward.size(), 5u);
  // Sorted by bytes, which here is by kind: 1, 2, 4, 5, 8.
  std::vector<int> kinds;
  for (const CanonicalRecord& record : forward) kinds.push_back(record[1]);
  EXPECT_EQ(kinds, (std::vector<int>{1, 2, 4, 5, 8}));
  EXPECT_EQ(forward[2], concat({{0, 4}, testing::canonical_string("c")}));
  const auto slot = fields_of(forward[1], 2);
  EXPECT_EQ(tags_of(slot), (Tags{1, 2, 3}));
  EXPECT_EQ(payload_of(slot, 1), (Bytes{2}));
  EXPECT_EQ(payload_of(slot, 3), (Bytes{0, 1, 1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 3}));
}

TEST(SourceIdentitySignatures, ParameterPlacementAndValue) {
  const lang::AstComponentDefinition component =
      component_of("parameter k: V = 2;\nparameter n: integer;", "parameter k: V = 2");
  const Bytes in_signature = signature_records(component).at(0);
  const Bytes in_body = component_member(component.body[0]);
  ASSERT_EQ(in_signature.size(), in_body.size());
  // Kind 1 in both; only the placement byte differs (2 and 1).
  Bytes difference;
  for (std::size_t i = 0; i < in_body.size(); ++i) {
    if (in_body[i] != in_signature[i]) difference.push_back(static_cast<std::uint8_t>(i));
  }
  EXPECT_EQ(difference, (Bytes{7}));
  EXPECT_EQ(in_signature[7], 2);
  EXPECT_EQ(in_body[7], 1);
  EXPECT_EQ(payload_of(fields_of(component_member(component.body[1]), 2), 4), (Bytes{0}));
  EXPECT_EQ(payload_of(fields_of(in_body, 2), 4)[0], 1);
}

TEST(SourceIdentitySignatures, FieldsAndPorts) {
  const lang::AstComponentDefinition component = component_of(
      "variable v: V;\nstate w: V on vol in h1 at c;\n"
      "port a: signal input V on Box at tick;\nport b: signal input V on Box at tock;");
  const auto plain = fields_of(component_member(component.body[0]), 2);
  EXPECT_EQ(tags_of(plain), (Tags{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(payload_of(plain, 2), (Bytes{0}));
  EXPECT_EQ(payload_of(plain, 3), (Bytes{0, 1}));
  EXPECT_EQ(payload_of(plain, 5), (Bytes{0, 1}));
  EXPECT_EQ(payload_of(plain, 6), (Bytes{0}));
  const auto full = fields_of(component_member(component.body[1]), 2);
  EXPECT_EQ(payload_of(full, 3), (Bytes{0, 2}));
  EXPECT_EQ(payload_of(full, 5), concat({{0, 2}, testing::canonical_string("c")}));
  EXPECT_EQ(payload_of(full, 6), (Bytes{2}));
  // The clock of a signal Port is not part of its record.
  auto port_contract = [&](std::size_t i) {
    return payload_of(fields_of(component_member(component.body[i]), 2), 3);
  };
  const Bytes contract = port_contract(2);
  EXPECT_EQ(contract, port_contract(3));
  EXPECT_EQ(Bytes(contract.begin(), contract.begin() + 2), (Bytes{0, 1}));
}

// ---- instances and initial blocks ---------------------------------------------------------

TEST(SourceIdentityInstances, BindingsAreASet) {
  const lang::AstModelDefinition model = model_of(
      "instance a: Lib.Cell(k = 1, n = 2);\ninstance a: Lib.Cell(n = 2, k = 1);\n"
      "instance a[i in I]: Lib.Cell(n = 2, k = 1);\ninstance a: Cell();");
  auto payload = [&](std::size_t i) {
    const auto& instance = std::get<lang::model_item::Instance>(model.body[i]).value;
    return testing::written(
        [&](auto& buffer, auto& encoder) { return encode_instance(buffer, instance, encoder); });
  };
  EXPECT_EQ(payload(0), payload(1));
  EXPECT_EQ(tags_of(fields_of(payload(0))), (Tags{1, 2, 3}));
  const auto family = fields_of(payload(2));
  EXPECT_EQ(tags_of(family), (Tags{1, 2, 3, 4}));
  EXPECT_EQ(payload_of(family, 4),
            concat({testing::canonical_string("i"), {0, 0, 0, 1}, testing::canonical_string("I")}));
  EXPECT_EQ(payload_of(fields_of(payload(3)), 3), (Bytes{0, 0, 0, 0}));
}

TEST(SourceIdentityInstances, TargetsResolveThroughAliases) {
  const lang::AstModelDefinition model = model_of("instance a: m.Pump();\ninstance a: q.Pump();");
  auto payload = [&](std::size_t i, std::string alias) {
    SourceIdentityEncoder encoder({}, {{alias, ResolvedTarget{std::nullopt, {"lib", "pumps"}}}});
    CanonicalSourceBuffer buffer = new_source_buffer(encoder);
    EXPECT_TRUE(encode_instance(buffer, std::get<lang::model_item::Instance>(model.body[i]).value,
                                encoder));
    return buffer.bytes;
  };
  EXPECT_EQ(payload(0, "m"), payload(1, "q"));
}

TEST(SourceIdentityInstances, LimitsAndExteriorMemberships) {
  const lang::AstModelDefinition model = model_of(
      "instance a: Cell(k = 1, n = 2, j = 3);\ninstance b: Cell(faces = boundaries(x, y, z));");
  const auto& three = std::get<lang::model_item::Instance>(model.body[0]).value;
  const auto& exterior = std::get<lang::model_item::Instance>(model.body[1]).value;
  CanonicalEncodingLimits limits;
  limits.bindings_per_declaration = 2;
  SourceIdentityEncoder encoder(limits);
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  EXPECT_EQ(testing::failure_of(encode_instance(buffer, three, encoder)),
            "instance named binding count exceeds resource limit");
  ASSERT_TRUE(encode_instance(buffer, exterior, encoder));
  EXPECT_EQ(encoder.boundary_set_membership_count, 3u);
}

TEST(SourceIdentityInstances, InitialBlocks) {
  const lang::AstModelDefinition model =
      model_of("initial { v = 0; z = 1; }\ninitial { z = 1; v = 0; }");
  const auto& first = std::get<lang::model_item::Initial>(model.body[0]).value;
  const auto& swapped = std::get<lang::model_item::Initial>(model.body[1]).value;
  const Bytes payload = testing::written([&](auto& buffer, auto& encoder) {
    return encode_initial_equations(buffer, first, encoder);
  });
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 5), (Bytes{0, 0, 0, 2, 1}));

  const std::string name = testing::value_of(initial_block_name(first));
  EXPECT_EQ(name, "$initial" + testing::value_of(core::sha256_hex(payload)));
  EXPECT_NE(name, testing::value_of(initial_block_name(swapped)));
  // The same equations in a component give the same name.
  const lang::AstComponentDefinition component = component_of("initial { v = 0; z = 1; }");
  EXPECT_EQ(testing::value_of(
                initial_block_name(std::get<lang::declaration::Initial>(component.body[0]).value)),
            name);

  CanonicalEncodingLimits limits;
  limits.equations_per_block = 1;
  SourceIdentityEncoder encoder(limits);
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  EXPECT_EQ(testing::failure_of(encode_initial_equations(buffer, first, encoder)),
            "initial equation count exceeds limit");
}

}  // namespace
}  // namespace zentar::compiler
