#pragma once
// The one check that makes a model view describe a model: it must hold at
// least one Relation. Every construction of a model view runs it last,
// after its schema key and members have passed their own checks.

#include <span>

#include "core/expected.hpp"
#include "core/ontology.hpp"

namespace zentar::schema {

// Succeeds at the first Relation member, visiting `members` in the view's
// key order; otherwise ZT0201 "zentar.model/v1 requires at least one
// Relation member".
core::Expected<void> require_view_member_kind(std::span<const core::RawId> members);

}  // namespace zentar::schema
