#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/primitives.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

template <class Write>
Bytes written(Write&& write, CanonicalEncodingLimits limits = {}) {
  SourceIdentityEncoder encoder(limits);
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  auto result = write(buffer, encoder);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message);
  return buffer.bytes;
}

template <class Write>
std::string failure(Write&& write, CanonicalEncodingLimits limits = {}) {
  SourceIdentityEncoder encoder(limits);
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  auto result = write(buffer, encoder);
  if (result) return "<no failure>";
  EXPECT_EQ(result.error().code.text(), "ZT0604");
  EXPECT_EQ(result.error().details, nullptr);
  return result.error().message;
}

lang::NamePath path_of(std::vector<std::string> segments) {
  return lang::name_path_from_segments(std::move(segments), {});
}

// ---- frame ------------------------------------------------------------------

TEST(SourceIdentityEncoder, DefaultLimits) {
  const CanonicalEncodingLimits limits;
  const std::vector<std::uint64_t> values = {limits.top_level_declarations,
                                             limits.members_per_container,
                                             limits.total_members,
                                             limits.total_expression_nodes,
                                             limits.expression_depth,
                                             limits.equations_per_block,
                                             limits.members_per_connection,
                                             limits.bindings_per_declaration,
                                             limits.members_per_exterior_binding,
                                             limits.total_boundary_set_memberships,
                                             limits.path_segments,
                                             limits.name_bytes,
                                             limits.total_name_bytes,
                                             limits.encoding_bytes,
                                             limits.intermediate_bytes};
  EXPECT_EQ(values, (std::vector<std::uint64_t>{65536, 65536, 1000000, 1000000, 256, 65536, 65536,
                                                65536, 65536, 1000000, 256, 4096, 67108864,
                                                134217728, 536870912}));
}

TEST(SourceIdentityEncoder, StringsRecordsAndFields) {
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_string(b, ""); }),
            (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_string(b, "ab"); }),
            (Bytes{0, 0, 0, 2, 'a', 'b'}));
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_records(b, {}); }),
            (Bytes{0, 0, 0, 0}));
  const std::vector<CanonicalRecord> records = {{1}, {2, 3}};
  EXPECT_EQ(written([&](auto& b, auto&) { return encode_canonical_records(b, records); }),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0, 2, 2, 3}));
  EXPECT_EQ(written([](auto& b, auto&) {
              return write_canonical_field(b, 7, [] { return EncodeResult{}; });
            }),
            (Bytes{7, 0, 0, 0, 0}));
  // Nested fields patch each length in place.
  EXPECT_EQ(written([](auto& b, auto&) {
              return write_canonical_field(b, 1, [&] {
                return write_canonical_field(b, 2, [&] { return append_canonical_u16(b, 0x0102); });
              });
            }),
            (Bytes{1, 0, 0, 0, 7, 2, 0, 0, 0, 2, 1, 2}));
  // A failing payload is the field's failure.
  EXPECT_EQ(failure([](auto& b, auto&) {
              return write_canonical_field(b, 1, [] {
                return EncodeResult(std::unexpected(source_identity_error("inner")));
              });
            }),
            "inner");
}

TEST(SourceIdentityEncoder, FiniteF64) {
  const Bytes zero(8, 0);
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_f64(b, -0.0); }), zero);
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_f64(b, 0.0); }), zero);
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_f64(b, 1.0); }),
            (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(written([](auto& b, auto&) { return encode_canonical_f64(b, -2.0); }),
            (Bytes{0xC0, 0, 0, 0, 0, 0, 0, 0}));
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(failure([&](auto& b, auto&) { return encode_canonical_f64(b, bad); }),
              "source identity accepts only finite f64 values");
  }
}

TEST(SourceIdentityEncoder, BufferLimitAndFinish) {
  CanonicalSourceBuffer buffer(3);
  ASSERT_TRUE(append_canonical_u16(buffer, 1));
  ASSERT_TRUE(append_canonical_u8(buffer, 2));  // exactly at the limit
  auto over = append_canonical_u8(buffer, 3);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "canonical source encoding exceeds the 3 byte limit");
  EXPECT_EQ(buffer.bytes, (Bytes{0, 1, 2}));  // nothing appended on failure
  EXPECT_EQ(*finish_canonical_source(std::move(buffer)), (Bytes{0, 1, 2}));

  CanonicalSourceBuffer defaults = new_source_buffer(SourceIdentityEncoder{});
  defaults.bytes.resize(134217728);
  EXPECT_EQ(append_canonical_u8(defaults, 0).error().message,
            "canonical source encoding exceeds the 134217728 byte limit");

  CanonicalSourceBuffer broken(1);
  broken.bytes = {1, 2};
  EXPECT_EQ(finish_canonical_source(std::move(broken)).error().message,
            "canonical source encoding exceeded its byte limit");
}

TEST(SourceIdentityEncoder, LengthsOver32Bits) {
  EXPECT_EQ(*canonical_u32_length(4294967295u, "x"), 4294967295u);
  EXPECT_EQ(canonical_u32_length(4294967296u, "canonical field length").error().message,
            "canonical field length exceeds u32");
  // A field whose payload start lies past the end of the buffer.
  CanonicalSourceBuffer buffer(16);
  EXPECT_EQ(end_canonical_field(buffer, 8).error().message, "canonical field length underflow");
}

TEST(SourceIdentityEncoder, RecordOrder) {
  std::vector<CanonicalRecord> records = {{0x62}, {0x61, 0x62, 0x63}, {0x61, 0x62}, {0xFF}, {0x01}};
  sort_canonical_records(records);
  EXPECT_EQ(records, (std::vector<CanonicalRecord>{
                         {0x01}, {0x61, 0x62}, {0x61, 0x62, 0x63}, {0x62}, {0xFF}}));
}

TEST(SourceIdentityEncoder, IntermediateBytes) {
  CanonicalEncodingLimits limits;
  limits.intermediate_bytes = 10;
  SourceIdentityEncoder encoder(limits);
  ASSERT_TRUE(charge_intermediate_bytes(encoder, 10));
  EXPECT_EQ(charge_intermediate_bytes(encoder, 1).error().message,
            "canonical source sorting exceeds the 10 intermediate byte limit");
  SourceIdentityEncoder full;
  full.intermediate_byte_count = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(charge_intermediate_bytes(full, 1).error().message,
            "intermediate source bytes overflow usize");
}

// ---- primitives ---------------------------------------------------------------

TEST(SourceIdentityPrimitives, Names) {
  EXPECT_EQ(written([](auto& b, auto& e) { return write_source_name(b, e, "x"); }),
            (Bytes{0, 0, 0, 1, 'x'}));
  const std::string longest(4096, 'n');
  EXPECT_EQ(written([&](auto& b, auto& e) { return write_source_name(b, e, longest); }).size(),
            4100u);
  EXPECT_EQ(failure([&](auto& b, auto& e) { return write_source_name(b, e, longest + "n"); }),
            "source name requires 4097 bytes, exceeding the 4096 byte limit");
  EXPECT_EQ(failure([](auto& b, auto& e) { return write_source_name(b, e, ""); }),
            "source identity name must not be empty");
  EXPECT_EQ(failure([](auto& b, auto& e) { return write_optional_name(b, e, ""); }),
            "source identity name must not be empty");
  EXPECT_EQ(written([](auto& b, auto& e) { return write_optional_name(b, e, std::nullopt); }),
            (Bytes{0}));
  EXPECT_EQ(written([](auto& b, auto& e) { return write_optional_name(b, e, "y"); }),
            (Bytes{1, 0, 0, 0, 1, 'y'}));
  EXPECT_EQ(
      written([](auto& b, auto& e) { return write_tagged_optional_name(b, e, std::nullopt); }),
      (Bytes{0, 1}));
  EXPECT_EQ(written([](auto& b, auto& e) { return write_tagged_optional_name_field(b, e, "y"); }),
            (Bytes{4, 0, 0, 0, 7, 0, 2, 0, 0, 0, 1, 'y'}));

  CanonicalEncodingLimits limits;
  limits.total_name_bytes = 5;
  EXPECT_EQ(failure(
                [](auto& b, auto& e) -> EncodeResult {
                  ZT_TRY_VOID(write_source_name(b, e, "abc"));
                  return write_source_name(b, e, "def");
                },
                limits),
            "source unit exceeds the 5 total name byte limit");
}

TEST(SourceIdentityPrimitives, SourcePaths) {
  EXPECT_EQ(written([](auto& b, auto& e) {
              return write_source_path(b, e, path_of({"a", "b"}));
            }),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 1, 0x61, 0, 0, 0, 1, 0x62}));
  std::vector<std::string> segments(256, "s");
  EXPECT_TRUE(written([&](auto& b, auto& e) {
                return write_source_path(b, e, path_of(segments));
              }).size() > 0);
  segments.push_back("s");
  EXPECT_EQ(failure([&](auto& b, auto& e) { return write_source_path(b, e, path_of(segments)); }),
            "source path has 257 segments, exceeding the 256 segment limit");
}

TEST(SourceIdentityPrimitives, TypePathsResolveThroughAliases) {
  const auto pump = path_of({"m", "Pump"});
  const Bytes plain = written([&](auto& b, auto& e) { return write_source_path(b, e, pump); });
  EXPECT_EQ(written([&](auto& b, auto& e) { return encode_type_path(b, e, pump); }), plain);

  auto with_alias = [&](std::string alias, ResolvedTarget target, const lang::NamePath& path) {
    SourceIdentityEncoder encoder({}, {{alias, std::move(target)}});
    CanonicalSourceBuffer buffer = new_source_buffer(encoder);
    auto result = encode_type_path(buffer, encoder, path);
    return result ? buffer.bytes : bytes_of("failed: " + result.error().message);
  };
  const ResolvedTarget local{std::nullopt, {"lib", "pumps"}};
  const Bytes resolved = {0x80, 0, 0, 0, 0,   1,   0,   0,   0,   2, 0, 0, 0, 3,   'l', 'i', 'b',
                          0,    0, 0, 5, 'p', 'u', 'm', 'p', 's', 0, 0, 0, 4, 'P', 'u', 'm', 'p'};
  EXPECT_EQ(with_alias("m", local, pump), resolved);
  // Another alias name reaching the same module writes the same bytes.
  EXPECT_EQ(with_alias("q", local, path_of({"q", "Pump"})), resolved);
  // One segment, or three, are never resolved.
  const auto three = path_of({"m", "pumps", "Pump"});
  EXPECT_EQ(with_alias("m", local, three),
            written([&](auto& b, auto& e) { return write_source_path(b, e, three); }));

  const std::vector<std::string> package = {"acme"};
  const std::vector<std::string> module = {"pumps"};
  const Bytes packaged = with_alias("m", package_target(package, module), pump);
  EXPECT_EQ(Bytes(packaged.begin(), packaged.begin() + 6), (Bytes{0x80, 0, 0, 0, 0, 2}));
  EXPECT_NE(packaged, resolved);

  EXPECT_EQ(with_alias("m", {std::nullopt, std::vector<std::string>(255, "s")}, pump).size(),
            4u + 2u + 4u + 255u * 5u + 8u);
  EXPECT_EQ(
      with_alias("m", {std::nullopt, std::vector<std::string>(256, "s")}, pump),
      bytes_of("failed: resolved type path has 257 segments, exceeding the 256 segment limit"));
}

TEST(SourceIdentityPrimitives, BindersAndSelectors) {
  const lang::AstFamilyBinder binder{"i", path_of({"lib", "Cells"}), {}};
  EXPECT_EQ(written([&](auto& b, auto& e) { return encode_index_binder(b, binder, e); }),
            (Bytes{1,  0, 0, 0, 5, 0,   0,   0,   1,   'i', 2,   0,   0,   0,
                   13, 0, 0, 0, 9, 'l', 'i', 'b', '.', 'C', 'e', 'l', 'l', 's'}));
  const lang::AstBoundarySelector selector{"k", "t", {}};
  EXPECT_EQ(written([&](auto& b, auto& e) { return encode_port_selector(b, selector, e); }),
            (Bytes{1, 0, 0, 0, 5, 0, 0, 0, 1, 'k', 2, 0, 0, 0, 5, 0, 0, 0, 1, 't'}));
}

TEST(SourceIdentityPrimitives, Budgets) {
  SourceIdentityEncoder encoder;
  ASSERT_TRUE(count_source_members(encoder, 65536, "component"));
  EXPECT_EQ(count_source_members(encoder, 65537, "component").error().message,
            "component has 65537 members, exceeding the 65536 member limit");
  EXPECT_TRUE(check_member_count(encoder, 65536, "Connection"));
  EXPECT_EQ(check_member_count(encoder, 65537, "boundary-family Connection").error().message,
            "boundary-family Connection has 65537 members, exceeding the 65536 member limit");
  EXPECT_EQ(count_boundary_memberships(encoder, 65537).error().message,
            "complete-exterior binding has 65537 members, exceeding the 65536 member limit");

  CanonicalEncodingLimits limits;
  limits.total_members = 10;
  limits.total_boundary_set_memberships = 3;
  SourceIdentityEncoder small(limits);
  ASSERT_TRUE(count_source_members(small, 10, "model"));
  EXPECT_EQ(count_source_members(small, 1, "model").error().message,
            "source unit exceeds the 10 total member limit");
  ASSERT_TRUE(count_boundary_memberships(small, 3));
  EXPECT_EQ(count_boundary_memberships(small, 1).error().message,
            "source unit exceeds the 3 total BoundarySet membership limit");
}

TEST(SourceIdentityPrimitives, ExpressionNodes) {
  SourceIdentityEncoder encoder;
  EXPECT_TRUE(enter_expression_node(encoder, 256));
  EXPECT_EQ(enter_expression_node(encoder, 257).error().message,
            "expression exceeds the 256 level depth limit");
  encoder.expression_node_count = 999999;
  EXPECT_TRUE(enter_expression_node(encoder, 0));  // the millionth
  EXPECT_EQ(enter_expression_node(encoder, 0).error().message,
            "source unit exceeds the 1000000 expression node limit");
  encoder.expression_node_count = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(enter_expression_node(encoder, 0).error().message,
            "expression node count overflows usize");
}

}  // namespace
}  // namespace zentar::compiler
