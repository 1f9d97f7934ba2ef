#include "compiler/identity/primitives.hpp"

#include <fmt/format.h>

#include <limits>

#include "core/checked.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

// A plain source path starts with its segment count, at most `path_segments`;
// this prefix is never a count, so the two forms never begin alike.
constexpr std::uint32_t kResolvedTypePathMarker = 0x8000'0000;
constexpr std::uint16_t kPackageTargetForm = 2;
constexpr std::uint16_t kLocalTargetForm = 1;

}  // namespace

EncodeResult check_source_name(SourceIdentityEncoder& encoder, std::string_view text) {
  if (text.empty()) return fail("source identity name must not be empty");
  if (text.size() > encoder.limits.name_bytes) {
    return fail(fmt::format("source name requires {} bytes, exceeding the {} byte limit",
                            text.size(), encoder.limits.name_bytes));
  }
  const auto total = core::checked_add<std::uint64_t>(encoder.name_byte_count, text.size());
  if (!total) return fail("source name bytes overflow usize");
  encoder.name_byte_count = *total;
  if (*total > encoder.limits.total_name_bytes) {
    return fail(fmt::format("source unit exceeds the {} total name byte limit",
                            encoder.limits.total_name_bytes));
  }
  return {};
}

EncodeResult count_source_members(SourceIdentityEncoder& encoder, std::uint64_t count,
                                  std::string_view label) {
  if (count > encoder.limits.members_per_container) {
    return fail(fmt::format("{} has {} members, exceeding the {} member limit", label, count,
                            encoder.limits.members_per_container));
  }
  const auto total = core::checked_add(encoder.member_count, count);
  if (!total) return fail("source member count overflows usize");
  encoder.member_count = *total;
  if (*total > encoder.limits.total_members) {
    return fail(
        fmt::format("source unit exceeds the {} total member limit", encoder.limits.total_members));
  }
  return {};
}

EncodeResult check_member_count(const SourceIdentityEncoder& encoder, std::uint64_t count,
                                std::string_view label) {
  if (count > encoder.limits.members_per_connection) {
    return fail(fmt::format("{} has {} members, exceeding the {} member limit", label, count,
                            encoder.limits.members_per_connection));
  }
  return {};
}

EncodeResult count_boundary_memberships(SourceIdentityEncoder& encoder, std::uint64_t count) {
  if (count > encoder.limits.members_per_exterior_binding) {
    return fail(
        fmt::format("complete-exterior binding has {} members, exceeding the {} member limit",
                    count, encoder.limits.members_per_exterior_binding));
  }
  const auto total = core::checked_add(encoder.boundary_set_membership_count, count);
  if (!total) return fail("BoundarySet membership count overflows usize");
  encoder.boundary_set_membership_count = *total;
  if (*total > encoder.limits.total_boundary_set_memberships) {
    return fail(fmt::format("source unit exceeds the {} total BoundarySet membership limit",
                            encoder.limits.total_boundary_set_memberships));
  }
  return {};
}

EncodeResult enter_expression_node(SourceIdentityEncoder& encoder, std::uint64_t depth) {
  if (depth > encoder.limits.expression_depth) {
    return fail(fmt::format("expression exceeds the {} level depth limit",
                            encoder.limits.expression_depth));
  }
  if (encoder.expression_node_count == std::numeric_limits<std::uint64_t>::max()) {
    return fail("expression node count overflows usize");
  }
  const std::uint64_t before = encoder.expression_node_count++;
  if (before >= encoder.limits.total_expression_nodes) {
    return fail(fmt::format("source unit exceeds the {} expression node limit",
                            encoder.limits.total_expression_nodes));
  }
  return {};
}

EncodeResult write_source_name(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                               std::string_view text) {
  ZT_TRY_VOID(check_source_name(encoder, text));
  return encode_canonical_string(buffer, text);
}

EncodeResult write_optional_name(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                                 std::optional<std::string_view> text) {
  if (!text) return append_canonical_u8(buffer, 0);
  ZT_TRY_VOID(append_canonical_u8(buffer, 1));
  return write_source_name(buffer, encoder, *text);
}

EncodeResult write_tagged_optional_name(CanonicalSourceBuffer& buffer,
                                        SourceIdentityEncoder& encoder,
                                        std::optional<std::string_view> text) {
  if (!text) return append_canonical_u16(buffer, 1);
  ZT_TRY_VOID(append_canonical_u16(buffer, 2));
  return write_source_name(buffer, encoder, *text);
}

EncodeResult write_tagged_optional_name_field(CanonicalSourceBuffer& buffer,
                                              SourceIdentityEncoder& encoder,
                                              std::optional<std::string_view> text) {
  return write_canonical_field(buffer, 4,
                               [&] { return write_tagged_optional_name(buffer, encoder, text); });
}

EncodeResult write_source_path(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                               const lang::NamePath& path) {
  const std::size_t count = path.segment_count();
  if (count > encoder.limits.path_segments) {
    return fail(fmt::format("source path has {} segments, exceeding the {} segment limit", count,
                            encoder.limits.path_segments));
  }
  const std::uint32_t written = ZT_TRY(canonical_u32_length(count, "source path segment count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, written));
  for (std::size_t i = 0; i < count; ++i) {
    ZT_TRY_VOID(write_source_name(buffer, encoder, path.segment(i)));
  }
  return {};
}

EncodeResult write_target_segments(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                                   std::span<const std::string> segments) {
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(segments.size(), "resolved target segment count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  for (const std::string& segment : segments) {
    ZT_TRY_VOID(write_source_name(buffer, encoder, segment));
  }
  return {};
}

EncodeResult encode_type_path(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                              const lang::NamePath& path) {
  if (path.segment_count() != 2) return write_source_path(buffer, encoder, path);
  const auto alias = encoder.module_aliases.find(path.segment(0));
  if (alias == encoder.module_aliases.end()) return write_source_path(buffer, encoder, path);
  const ResolvedTarget& target = alias->second;

  std::optional<std::uint64_t> segments = target.module.size();
  if (target.package) {
    segments = core::checked_add<std::uint64_t>(*segments, target.package->size());
  }
  const auto with_name =
      segments ? core::checked_add<std::uint64_t>(*segments, 1) : std::optional<std::uint64_t>{};
  if (!with_name) return fail("resolved type path segment count overflows usize");
  if (*segments >= encoder.limits.path_segments) {
    return fail(fmt::format("resolved type path has {} segments, exceeding the {} segment limit",
                            *with_name, encoder.limits.path_segments));
  }

  ZT_TRY_VOID(append_canonical_u32(buffer, kResolvedTypePathMarker));
  if (target.package) {
    ZT_TRY_VOID(append_canonical_u16(buffer, kPackageTargetForm));
    ZT_TRY_VOID(write_target_segments(buffer, encoder, *target.package));
  } else {
    ZT_TRY_VOID(append_canonical_u16(buffer, kLocalTargetForm));
  }
  ZT_TRY_VOID(write_target_segments(buffer, encoder, target.module));
  return write_source_name(buffer, encoder, path.segment(1));
}

EncodeResult encode_index_binder(CanonicalSourceBuffer& buffer, const lang::AstFamilyBinder& binder,
                                 SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, binder.member); }));
  return write_canonical_field(buffer, 2,
                               [&] { return write_source_name(buffer, encoder, binder.set.text); });
}

EncodeResult encode_port_selector(CanonicalSourceBuffer& buffer,
                                  const lang::AstBoundarySelector& selector,
                                  SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, selector.member); }));
  return write_canonical_field(buffer, 2,
                               [&] { return write_source_name(buffer, encoder, selector.target); });
}

ResolvedTarget package_target(std::span<const std::string> package,
                              std::span<const std::string> module) {
  return ResolvedTarget{std::vector<std::string>(package.begin(), package.end()),
                        std::vector<std::string>(module.begin(), module.end())};
}

}  // namespace zentar::compiler
