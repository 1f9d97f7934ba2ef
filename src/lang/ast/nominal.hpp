#pragma once
// Nominal declarations: enumerations, records, finite spaces, finite
// products and index sets, the rule every nominal definition satisfies, and
// the write-once bindings through which the compiler records which exact
// core type or value a nominal node denotes. A second binding must agree
// with the first; a failed binding leaves the node unchanged.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/compile_time.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/top_level.hpp"
#include "lang/ast/type.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::lang {

struct AstDocument;

// Enumerations have 1 to this many tags, records 1 to this many members.
inline constexpr std::size_t kMaxEnumTags = 65'536;
inline constexpr std::size_t kMaxRecordMembers = 65'536;

// --- enum members and case patterns -----------------------------------------

// A valid path of at least two segments, none of them "_".
AstCheck check_case_pattern(const NamePath& pattern);
// The literal of the member `member` names: the declaration path followed by
// exactly one tag of `enumeration`.
AstResult<core::ValueLiteral> enum_member_literal(const NamePath& member,
                                                  const NamePath& declaration,
                                                  const schema::EnumDefinition& enumeration);

// --- declaration factories --------------------------------------------------

AstResult<AstEnum> new_enum(std::string name, std::vector<NamePath> tags, TextRange range,
                            bool is_public);
// Validates like new_enum without taking the name; for callers that only
// check and discard.
AstResult<AstEnum> new_enum_from_str(std::string_view name, std::vector<NamePath> tags,
                                     TextRange range, bool is_public);

AstResult<AstRecordMember> new_record_member(std::string name, AstType type, TextRange range);
// Every member passes the member checks again, so a member assembled by hand
// is refused exactly as new_record_member would refuse it.
AstResult<AstRecord> new_record(std::string name, std::vector<AstRecordMember> members,
                                TextRange range, bool is_public);

// A `space` whose value calls "orthonormal" with one name per label.
AstResult<AstLet> new_finite_space(std::string name, std::vector<std::string> labels,
                                   TextRange range, bool is_public);
AstResult<AstLet> new_finite_space_from_str(std::string_view name, std::vector<std::string> labels,
                                            TextRange range, bool is_public);
// A `space` whose value calls "product" with the two factor paths.
AstResult<AstLet> new_finite_product(std::string name, NamePath left, NamePath right,
                                     TextRange range, bool is_public);
// An `indexset` body item whose value calls "range" with the extent; never
// public.
AstResult<AstLet> new_index_set(std::string name, AstExpression extent, TextRange range);

// Checks the space against its closed constructor ("product" when its value
// calls exactly "product", else "orthonormal") and appends it to `spaces`.
AstResult<AstDocument> add_space(AstDocument document, AstLet space);

// The rule of a nominal definition whose closed constructor is
// "orthonormal", "product" or "range".
AstCheck check_nominal_definition(const AstLet& let, std::string_view constructor);

// --- bindings ---------------------------------------------------------------

AstCheck bind_nominal_type(AstType& type, const core::ValueType& value_type);
// `bases` are the declarations the constructor's basis arguments must name,
// in argument order.
AstCheck bind_nominal_expression(AstExpression& expression, std::span<const NamePath> bases,
                                 const core::ValueType& value_type);
AstCheck bind_enum_member(AstExpression& expression, const NamePath& declaration,
                          const schema::EnumDefinition& enumeration);

AstResult<AstCaseArm> new_case_arm(NamePath pattern, AstExpression value, TextRange range);
// The same pattern, bound literal and range with another value.
AstResult<AstCaseArm> with_case_arm_value(AstCaseArm arm, AstExpression value);
AstCheck bind_case_pattern(AstCaseArm& arm, const NamePath& declaration,
                           const schema::EnumDefinition& enumeration);

}  // namespace zentar::lang
