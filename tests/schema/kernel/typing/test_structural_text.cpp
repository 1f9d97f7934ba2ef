#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core_debug.hpp"
#include "schema/kernel/typing/structural_text.hpp"

namespace zentar::schema {
namespace {

template <class T, class Append>
std::string text_of(const T& value, Append append) {
  std::string out;
  append(value, out);
  return out;
}

std::string value_type_text(const core::ValueType& type) {
  return text_of(type, [](const core::ValueType& t, std::string& out) {
    structural::append_value_type(t, out);
  });
}

core::ValueType with_meaning(core::ValueMeaning meaning) {
  core::ValueType type;
  type.meaning = std::move(meaning);
  return type;
}

core::FiniteBasis basis(std::uint64_t space, std::uint32_t extent, bool dual) {
  return core::FiniteBasis{core::FiniteSpaceId{core::Ulid{0, space}}, extent, dual, std::nullopt};
}

// The structural text shares the debug rendering's layout; its leaves are
// plainer: identities as decimal Ulids, a linear map's bases as two fields.
TEST(StructuralText, ValueTypeMeaningsUsePlainIdentities) {
  const std::string prefix = [] {
    std::string dims;
    structural::append_dim_exponents(core::DimExponents{}, dims);
    return "ValueType { scalar_domain: Real, dimension: " + dims +
           ", shape: ValueShape { extents: [] }, frame: Invariant, array_rank: 0, meaning: ";
  }();
  core::FiniteBasis product = basis(6, 3, true);
  product.second = core::FiniteFactor{core::FiniteSpaceId{core::Ulid{0, 7}}, 4};
  const std::string plain_text = "FiniteBasis { space: Ulid(5), extent: 2, dual: false, second: None }";
  const std::string product_text =
      "FiniteBasis { space: Ulid(6), extent: 3, dual: true, second: Some((Ulid(7), 4)) }";
  const std::vector<std::pair<core::ValueMeaning, std::string>> cases = {
      {core::meaning::Ordinary{}, "Ordinary"},
      {core::meaning::Enum{core::EnumId{core::Ulid{1, 0}}, 3},
       "Enum { definition: Ulid(18446744073709551616), members: 3 }"},
      {core::meaning::Coordinates{basis(5, 2, false)}, "Coordinates(" + plain_text + ")"},
      {core::meaning::Counts{product}, "Counts(" + product_text + ")"},
      {core::meaning::LinearMap{basis(5, 2, false), product},
       "LinearMap(" + plain_text + ", " + product_text + ")"},
      {core::meaning::Index{core::IndexSetId{core::Ulid{0, 11}}, 4},
       "Index { set: Ulid(11), extent: 4 }"},
  };
  for (const auto& [meaning, want] : cases) {
    const core::ValueType type = with_meaning(meaning);
    EXPECT_EQ(value_type_text(type), prefix + want + " }");
    // The debug rendering of the same value differs only in those leaves.
    const std::string debug = core::debug_render(type);
    EXPECT_EQ(debug.rfind(prefix, 0), 0u) << debug;
  }
}

TEST(StructuralText, DiagnosticsQuoteCodesAndEscapeNul) {
  core::Diagnostic plain = core::new_error_diagnostic("ZT0302", std::string("a\0b\"c", 5));
  EXPECT_EQ(text_of(plain, structural::append_diagnostic),
            "Diagnostic { severity: Error, code: \"ZT0302\", message: \"a\\0b\\\"c\", details: "
            "None }");
  EXPECT_EQ(core::debug_render(plain),
            "Diagnostic { severity: Error, code: Code(\"ZT0302\"), message: \"a\\u{0}b\\\"c\", "
            "details: None }");

  core::Diagnostic detailed = core::new_error_diagnostic("ZT0401", "m");
  detailed.details = std::make_unique<core::Details>();
  detailed.details->graph_path = core::GraphPath{{"semantic", "x\ty"}};
  detailed.details->source_span = core::Span{"f.znt", 1, 4};
  detailed.details->suggestion = core::Patch{"fix\n"};
  EXPECT_EQ(text_of(detailed, structural::append_diagnostic),
            "Diagnostic { severity: Error, code: \"ZT0401\", message: \"m\", details: "
            "Some(Details { graph_path: Some(GraphPath { segments: [\"semantic\", \"x\\ty\"] }), "
            "source_span: Some(Span { file: \"f.znt\", start: 1, end: 4 }), suggestion: "
            "Some(Patch { summary: \"fix\\n\" }) }) }");
}

TEST(StructuralText, DomainReferences) {
  EXPECT_EQ(text_of(UnnamedDomain{}, [](const UnnamedDomain& d, std::string& out) {
              structural::append_domain(d, out);
            }),
            "()");
  const core::RawId raw{core::OntologyKind::Domain, core::Ulid{0, 12}};
  EXPECT_EQ(text_of(raw, [](const core::RawId& d, std::string& out) {
              structural::append_domain(d, out);
            }),
            "RawId { kind: Domain, ulid: Ulid(12) }");
  EXPECT_EQ(text_of(NamedDomain{"wall\x01"}, [](const NamedDomain& d, std::string& out) {
              structural::append_domain(d, out);
            }),
            "\"wall\\u{1}\"");
}

}  // namespace
}  // namespace zentar::schema
