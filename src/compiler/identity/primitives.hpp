#pragma once
// The pieces every source-identity record writes the same way: names,
// optional names, dotted paths, type references (alias-qualified ones written
// as the module they resolve to), index family binders and boundary Port
// selectors; and the running budgets of a pass for members, expression
// nodes, names and BoundarySet memberships.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/identity/encoder.hpp"

namespace zentar::lang {
struct NamePath;
struct AstFamilyBinder;
struct AstBoundarySelector;
}  // namespace zentar::lang

namespace zentar::compiler {

// ---- budgets (update the encoder, write nothing) -----------------------------

// Non-empty, within `name_bytes`, and charged to `total_name_bytes`.
EncodeResult check_source_name(SourceIdentityEncoder& encoder, std::string_view text);
// Members of one container (`members_per_container`), charged to
// `total_members`. `label` names the container in the message.
EncodeResult count_source_members(SourceIdentityEncoder& encoder, std::uint64_t count,
                                  std::string_view label);
// Members of one Connection (`members_per_connection`); charges nothing.
EncodeResult check_member_count(const SourceIdentityEncoder& encoder, std::uint64_t count,
                                std::string_view label);
// Members of one complete-exterior binding, charged to the pass total.
EncodeResult count_boundary_memberships(SourceIdentityEncoder& encoder, std::uint64_t count);
// Admits one expression or type node at `depth`.
EncodeResult enter_expression_node(SourceIdentityEncoder& encoder, std::uint64_t depth);

// ---- writers -----------------------------------------------------------------

// check_source_name, then the canonical string.
EncodeResult write_source_name(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                               std::string_view text);
// 00 when absent; 01 and the name when present.
EncodeResult write_optional_name(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                                 std::optional<std::string_view> text);
// 00 01 when absent; 00 02 and the name when present.
EncodeResult write_tagged_optional_name(CanonicalSourceBuffer& buffer,
                                        SourceIdentityEncoder& encoder,
                                        std::optional<std::string_view> text);
// Field 4 holding write_tagged_optional_name.
EncodeResult write_tagged_optional_name_field(CanonicalSourceBuffer& buffer,
                                              SourceIdentityEncoder& encoder,
                                              std::optional<std::string_view> text);
// Segment count (at most `path_segments`), then each segment as a name.
EncodeResult write_source_path(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                               const lang::NamePath& path);
// One segment list of a resolved target: its count, then each segment.
EncodeResult write_target_segments(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                                   std::span<const std::string> segments);
// A type reference: a two-segment path whose first segment is a module alias
// is written as the module it names and the referenced name; any other path
// as a source path.
EncodeResult encode_type_path(CanonicalSourceBuffer& buffer, SourceIdentityEncoder& encoder,
                              const lang::NamePath& path);
// Field 1 the member name, field 2 the set's written text as one name.
EncodeResult encode_index_binder(CanonicalSourceBuffer& buffer, const lang::AstFamilyBinder& binder,
                                 SourceIdentityEncoder& encoder);
// Field 1 `member`, field 2 `target`, each as a name.
EncodeResult encode_port_selector(CanonicalSourceBuffer& buffer,
                                  const lang::AstBoundarySelector& selector,
                                  SourceIdentityEncoder& encoder);

// The package form of a resolved target, holding copies of both lists.
ResolvedTarget package_target(std::span<const std::string> package,
                              std::span<const std::string> module);

}  // namespace zentar::compiler
