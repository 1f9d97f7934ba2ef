#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compiler/identity/connectors.hpp"
#include "compiler/identity/domains.hpp"
#include "compiler/identity/expressions.hpp"
#include "compiler/identity/operators.hpp"
#include "compiler/identity/types.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using namespace testing;

// ---- pure operators -----------------------------------------------------------

schema::PureValueClass real_scalar() {
  return schema::PureValueClass{std::nullopt, std::nullopt, core::DimExponents{},
                                core::ScalarDomain::Real};
}

// The identity on one real scalar, or its negation.
schema::PureOperatorDefinition scalar_definition(bool negate) {
  auto builder = schema::new_pure_operator_builder(real_scalar(), real_scalar());
  EXPECT_TRUE(builder.has_value());
  schema::CalculusNodeId root =
      *schema::push_calculus_node(*builder, schema::calculus::FormalComponent{0, {}});
  if (negate) root = *schema::push_calculus_node(*builder, schema::calculus::Neg{root});
  return *schema::finish_pure_operator_definition(std::move(*builder), root);
}

// Resolves by name: operators whose name starts with "neg" negate.
PureOperatorResolver fake_resolver(int* calls) {
  return [calls](std::string_view label,
                 const lang::AstDocument& document) -> core::Expected<PureOperatorTable> {
    ++*calls;
    EXPECT_EQ(label, "<source-identity>");
    PureOperatorTable table;
    for (const lang::AstPureOperator& declaration : document.operators) {
      table.emplace(declaration.name, scalar_definition(declaration.name.starts_with("neg")));
    }
    return table;
  };
}

TEST(SourceIdentityPureOperators, RecordHoldsNameDigestAndPublicMarker) {
  const lang::AstDocument document = parse_document(
      "operator neg(input x: 1): 1 = -x;\n"
      "public operator same(input x: 1): 1 = x;\n");
  int calls = 0;
  SourceIdentityEncoder encoder;
  const auto records =
      value_of(encode_pure_operator_declarations(document, encoder, fake_resolver(&calls)));
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(records.size(), 2u);
  const auto digest_of = [](bool negate) {
    const auto digest = *schema::pure_operator_definition_digest(scalar_definition(negate));
    return Bytes(digest.begin(), digest.end());
  };
  // "neg" sorts before "same" (both records start with field 1).
  EXPECT_EQ(fields_of(records[0]),
            (std::vector<Field>{{1, canonical_string("neg")}, {2, digest_of(true)}}));
  EXPECT_EQ(fields_of(records[1]),
            (std::vector<Field>{{1, canonical_string("same")}, {2, digest_of(false)}, {3, {2}}}));
  const Bytes tail(records[1].end() - 6, records[1].end());
  EXPECT_EQ(tail, (Bytes{3, 0, 0, 0, 1, 2}));
}

TEST(SourceIdentityPureOperators, NoOperatorsNeverResolve) {
  int calls = 0;
  SourceIdentityEncoder encoder;
  const auto records = encode_pure_operator_declarations(parse_document("enum E { a }\n"), encoder,
                                                         fake_resolver(&calls));
  ASSERT_TRUE(records.has_value());
  EXPECT_TRUE(records->empty());
  EXPECT_EQ(calls, 0);
}

TEST(SourceIdentityPureOperators, ResolverDiagnosticPassesUnchanged) {
  const lang::AstDocument document = parse_document("operator f(input x: 1): 1 = x;\n");
  const PureOperatorResolver refusing =
      [](std::string_view, const lang::AstDocument&) -> core::Expected<PureOperatorTable> {
    return std::unexpected(
        core::new_error_diagnostic(core::Code("ZT0603"), "duplicate operator declaration"));
  };
  SourceIdentityEncoder encoder;
  const auto records = encode_pure_operator_declarations(document, encoder, refusing);
  ASSERT_FALSE(records.has_value());
  EXPECT_EQ(records.error().code.text(), "ZT0603");
  EXPECT_EQ(records.error().message, "duplicate operator declaration");
  // Without a resolver the unit's own operators are compiled.
  EXPECT_TRUE(
      encode_pure_operator_declarations(document, encoder, PureOperatorResolver{}).has_value());
}

// ---- connectors -----------------------------------------------------------------

constexpr std::string_view kConnectors =
    "connector Pin {\n  across v: V;\n  through i: A;\n}\n"
    "public connector Heat {\n  trace T: K;\n  flux q: W / m ^ 2;\n  shape [3, 3];\n"
    "  frame spatial;\n  pairing euclidean_boundary_duality;\n  orientation parent_outward;\n}\n"
    "connector Scalarish {\n  trace u: 1;\n  flux f: 1;\n  shape [];\n  frame invariant;\n"
    "  pairing euclidean_boundary_duality;\n  orientation parent_outward;\n}\n"
    "connector Vectorish {\n  trace u: 1;\n  flux f: 1;\n  shape spatial_vector;\n"
    "  frame spatial;\n  pairing euclidean_boundary_duality;\n  orientation parent_outward;\n}\n";

std::vector<Field> connector_fields(const lang::AstConnector& connector) {
  SourceIdentityEncoder encoder;
  return fields_of(value_of(encode_connector_record(connector, encoder)));
}

TEST(SourceIdentityConnectors, AcrossThroughWritesTypesBeforeNames) {
  const lang::AstDocument document = parse_document(kConnectors);
  const lang::AstConnector& pin = document.connectors[0];
  const std::vector<Field> record = connector_fields(pin);
  EXPECT_EQ(tags_of(record), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(payload_of(record, 1), canonical_string("Pin"));
  const Bytes& body = payload_of(record, 2);
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 2), (Bytes{0, 1}));
  const auto& quantities = std::get<lang::connector_quantities::ScalarPhysical>(pin.quantities);
  const auto type = [&](const lang::AstType& t) {
    return written(
        [&](auto& buffer, auto& encoder) { return encode_source_type(buffer, t, encoder, 1); });
  };
  EXPECT_EQ(fields_of(body, 2), (std::vector<Field>{{1, type(quantities.across_type)},
                                                    {2, type(quantities.through_type)},
                                                    {3, canonical_string("v")},
                                                    {4, canonical_string("i")}}));
  // Renaming the across quantity changes sub-field 3 only.
  lang::AstConnector renamed = pin;
  std::get<lang::connector_quantities::ScalarPhysical>(renamed.quantities).across = "u";
  std::vector<Field> changed = fields_of(payload_of(connector_fields(renamed), 2), 2);
  EXPECT_EQ(changed[2], (Field{3, canonical_string("u")}));
  changed[2] = Field{3, canonical_string("v")};
  EXPECT_EQ(changed, fields_of(body, 2));
}

TEST(SourceIdentityConnectors, FieldConnectorShapeFrameAndPairing) {
  const lang::AstDocument document = parse_document(kConnectors);
  struct Case {
    std::size_t index;
    Bytes shape;
    std::uint8_t frame;
  };
  for (const Case& c : {Case{1, {0, 2, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 3}, 2}, Case{2, {0, 1}, 1},
                        Case{3, {0, 3}, 2}}) {
    const lang::AstConnector& connector = document.connectors[c.index];
    const std::vector<Field> record = connector_fields(connector);
    const Bytes& body = payload_of(record, 2);
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 2), (Bytes{0, 2}));
    const std::vector<Field> sub = fields_of(body, 2);
    EXPECT_EQ(tags_of(sub), (std::vector<std::uint8_t>{1, 2, 3, 4, 5})) << connector.name;
    EXPECT_EQ(payload_of(sub, 3), c.shape) << connector.name;
    EXPECT_EQ(payload_of(sub, 4), Bytes{c.frame}) << connector.name;
    EXPECT_EQ(payload_of(sub, 5), Bytes{1});
    const auto& physical =
        std::get<lang::connector_quantities::FieldPhysical>(connector.quantities);
    const Bytes trace_dimension = written([&](auto& buffer, auto& encoder) {
      return expression_source_identity(buffer, *physical.trace.dimension, encoder, 1);
    });
    EXPECT_EQ(
        fields_of(payload_of(sub, 1)),
        (std::vector<Field>{{1, canonical_string(physical.trace.name)}, {2, trace_dimension}}));
  }
  // Public adds field 3 holding the byte 2 and nothing else.
  const std::vector<Field> heat = connector_fields(document.connectors[1]);
  EXPECT_EQ(tags_of(heat), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(payload_of(heat, 3), Bytes{2});
  // An explicitly empty extent list is the scalar shape.
  lang::AstConnector empty = document.connectors[2];
  std::get<lang::connector_quantities::FieldPhysical>(empty.quantities).shape =
      lang::connector_shape::Exact{};
  EXPECT_EQ(connector_fields(empty), connector_fields(document.connectors[2]));
}

TEST(SourceIdentityConnectors, EmptyQuantityNameFails) {
  lang::AstDocument document = parse_document(kConnectors);
  std::get<lang::connector_quantities::FieldPhysical>(document.connectors[1].quantities)
      .flux.name.clear();
  SourceIdentityEncoder encoder;
  EXPECT_EQ(failure_of(encode_connector_record(document.connectors[1], encoder)),
            "source identity name must not be empty");
}

// ---- Domains --------------------------------------------------------------------

std::vector<lang::AstDomain> domains_of(std::string_view body) {
  const lang::AstDocument document =
      parse_document("model World() {\n  parameter L: m = 1 [m];\n" + std::string(body) + "}\n");
  std::vector<lang::AstDomain> domains;
  if (document.models.empty()) return domains;
  for (const lang::AstModelItem& item : document.models[0].body) {
    if (const auto* domain = std::get_if<lang::model_item::Domain>(&item))
      domains.push_back(domain->value);
  }
  return domains;
}

// The payload of the Domain field.
Bytes domain_payload(const lang::AstDomain& domain) {
  const Bytes field = written(
      [&](auto& buffer, auto& encoder) { return write_domain_field(buffer, 2, domain, encoder); });
  return payload_of(fields_of(field), 2);
}

Bytes f64(double value) {
  SourceIdentityEncoder encoder;
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  EXPECT_TRUE(encode_canonical_f64(buffer, value).has_value());
  return buffer.bytes;
}

TEST(SourceIdentityDomains, BoxFormsFixedAndParameter) {
  const auto domains = domains_of(
      "  domain A = box(0, 1, 0, 2);\n"
      "  domain B = box(0, L, 0, 2);\n"
      "  domain C = box(-0, 1, 0, 2);\n");
  ASSERT_EQ(domains.size(), 3u);
  EXPECT_EQ(domain_payload(domains[0]),
            concat({{0, 1, 0, 0, 0, 2}, f64(0), f64(1), f64(0), f64(2)}));
  // One Parameter bound turns every bound into a tagged one.
  EXPECT_EQ(
      domain_payload(domains[1]),
      concat(
          {{0, 4, 0, 0, 0, 2, 1}, f64(0), {2}, canonical_string("L"), {1}, f64(0), {1}, f64(2)}));
  EXPECT_EQ(domain_payload(domains[2]), domain_payload(domains[0]));
  lang::AstDomain no_axes = domains[0];
  std::get<lang::domain_geometry::CartesianBox>(no_axes.geometry).bounds.clear();
  EXPECT_EQ(domain_payload(no_axes), (Bytes{0, 1, 0, 0, 0, 0}));
}

TEST(SourceIdentityDomains, BoundaryInterfaceProductAndScalarPhysical) {
  const auto domains = domains_of(
      "  domain Box = box(0, 1, 0, 1);\n"
      "  domain Lower = boundary(Box, axis = 0, side = lower);\n"
      "  domain Upper = boundary(Box, axis = 1, side = upper);\n"
      "  domain Gap = interface(Lower, Upper);\n"
      "  domain Pag = interface(Upper, Lower);\n"
      "  domain El = scalar_physical(across v: V, through i: A);\n");
  ASSERT_EQ(domains.size(), 6u);
  EXPECT_EQ(domain_payload(domains[1]),
            concat({{0, 2, 1, 0, 0, 0, 7},
                    canonical_string("Box"),
                    {2, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 1}}));
  EXPECT_EQ(payload_of(fields_of(domain_payload(domains[2]), 2), 3), Bytes{2});
  EXPECT_EQ(domain_payload(domains[3]),
            concat({{0, 6}, canonical_string("Lower"), canonical_string("Upper")}));
  EXPECT_NE(domain_payload(domains[4]), domain_payload(domains[3]));

  const Bytes physical = domain_payload(domains[5]);
  EXPECT_EQ(Bytes(physical.begin(), physical.begin() + 2), (Bytes{0, 3}));
  const std::vector<Field> sub = fields_of(physical, 2);
  EXPECT_EQ(tags_of(sub), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(payload_of(sub, 3), canonical_string("v"));
  EXPECT_EQ(payload_of(sub, 4), canonical_string("i"));

  lang::AstDomain product{.name = "P",
                          .geometry = lang::domain_geometry::CoordinateProduct{{"x", "y"}}};
  EXPECT_EQ(domain_payload(product),
            concat({{0, 5, 0, 0, 0, 2}, canonical_string("x"), canonical_string("y")}));
  lang::AstDomain reversed{.name = "P",
                           .geometry = lang::domain_geometry::CoordinateProduct{{"y", "x"}}};
  EXPECT_NE(domain_payload(reversed), domain_payload(product));
}

TEST(SourceIdentityDomains, MemberRecordAndFailures) {
  const auto domains = domains_of("  domain Gap = interface(Lower, Upper);\n");
  ASSERT_EQ(domains.size(), 1u);
  const Bytes member = written([&](auto& buffer, auto& encoder) {
    return encode_domain_member(buffer, domains[0], encoder);
  });
  EXPECT_EQ(fields_of(member),
            (std::vector<Field>{{1, canonical_string("Gap")}, {2, domain_payload(domains[0])}}));

  const auto failure = [](const lang::AstDomain& domain) {
    SourceIdentityEncoder encoder;
    CanonicalSourceBuffer buffer = new_source_buffer(encoder);
    return failure_of(write_domain_field(buffer, 2, domain, encoder));
  };
  lang::AstDomain empty_factor{.name = "P",
                               .geometry = lang::domain_geometry::CoordinateProduct{{"x", ""}}};
  EXPECT_EQ(failure(empty_factor), "source identity name must not be empty");
  lang::AstDomain infinite{
      .name = "B",
      .geometry = lang::domain_geometry::CartesianBox{
          {{lang::cartesian_bound::Literal{0.0, {}},
            lang::cartesian_bound::Literal{std::numeric_limits<double>::infinity(), {}}}}}};
  EXPECT_EQ(failure(infinite), "source identity accepts only finite f64 values");
}

}  // namespace
}  // namespace zentar::compiler
