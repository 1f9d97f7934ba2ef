#include "schema/kernel/view_requirement.hpp"

#include <algorithm>
#include <string>

#include "core/diagnostic.hpp"

namespace zentar::schema {

namespace {

constexpr std::string_view kModelViewSchema = "zentar.model/v1";
constexpr core::OntologyKind kRequiredKind = core::OntologyKind::Relation;

}  // namespace

core::Expected<void> require_view_member_kind(std::span<const core::RawId> members) {
  if (std::ranges::any_of(members,
                          [](const core::RawId& member) { return member.kind == kRequiredKind; })) {
    return {};
  }
  std::string message(kModelViewSchema);
  message += " requires at least one ";
  message += core::display_ontology_kind(kRequiredKind);
  message += " member";
  return std::unexpected(core::new_error_diagnostic("ZT0201", message));
}

}  // namespace zentar::schema
