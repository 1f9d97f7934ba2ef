#include "lang/ast/nominal.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>

#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::lang {

namespace {

std::unexpected<AstConstructionError> refuse(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(TextRange range) {
  if (auto checked = check_text_range(range.start, range.end); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return {};
}

bool has_named_arguments(const AstCallArguments& arguments) {
  if (const auto* named = std::get_if<call_args::Named>(&arguments)) {
    return !named->arguments.empty();
  }
  if (const auto* mixed = std::get_if<call_args::Mixed>(&arguments)) return !mixed->named.empty();
  return false;
}

std::span<const AstExpression> positional_of(const AstCallArguments& arguments) {
  if (const auto* positional = std::get_if<call_args::Positional>(&arguments)) {
    return positional->values;
  }
  if (const auto* mixed = std::get_if<call_args::Mixed>(&arguments)) return mixed->positional;
  return {};
}

// A call with a one-segment callee and positional arguments only, every node
// at the declaration's range.
AstExpression constructor_call(std::string callee, std::vector<AstExpression> arguments,
                               TextRange range) {
  return make_expression(expr::Call{name_path_from_segment(std::move(callee), range),
                                    call_args::Positional{std::move(arguments)}},
                         range);
}

AstLet nominal_let(std::string name, AstExpression value, TextRange range, bool is_public) {
  return AstLet{AstComments{},    std::move(name), std::nullopt, std::nullopt, std::nullopt,
                std::move(value), range,           std::nullopt, is_public};
}

AstCheck check_enum_tags(const std::vector<NamePath>& tags) {
  if (tags.empty() || tags.size() > kMaxEnumTags) {
    return refuse("enum requires between 1 and 65536 tags");
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(tags.size());
  for (const NamePath& tag : tags) {
    ZT_TRY_VOID(validate_name_path(tag));
    if (tag.segment_count() != 1 || tag.text == "_") {
      return refuse("enum tag requires one non-wildcard identifier");
    }
    if (!seen.insert(tag.text).second) return refuse("duplicate enum tag");
  }
  return {};
}

AstCheck check_record_member(const std::string& name, TextRange range) {
  ZT_TRY_VOID(check_identifier(name, "record member"));
  if (name == "_") return refuse("record member cannot be a wildcard");
  return check_range(range);
}

AstCheck check_finite_space_labels(const std::vector<std::string>& labels) {
  if (labels.empty()) return refuse("a finite space requires at least one basis label");
  std::unordered_set<std::string_view> seen;
  seen.reserve(labels.size());
  for (const std::string& label : labels) {
    ZT_TRY_VOID(check_identifier(label, "finite space basis label"));
    if (!seen.insert(label).second) return refuse("finite space basis labels must be distinct");
  }
  return {};
}

AstExpression orthonormal_call(std::vector<std::string> labels, TextRange range) {
  std::vector<AstExpression> arguments;
  arguments.reserve(labels.size());
  for (std::string& label : labels) {
    arguments.push_back(make_expression(expr::Name{std::move(label)}, range));
  }
  return constructor_call("orthonormal", std::move(arguments), range);
}

// The constructors a nominal value is written with, and the bases each takes.
struct ConstructorRole {
  std::size_t bases = 0;
  std::array<bool, 2> dual{};  // the expected dual flag of each basis argument
  std::size_t arguments = 0;   // positional arguments: the bases, then the value
};

std::optional<ConstructorRole> constructor_role(std::string_view callee,
                                                const core::ValueType& type) {
  const core::ValueMeaning& meaning = type.meaning;
  if (callee == "index" && std::holds_alternative<core::meaning::Index>(meaning)) {
    return ConstructorRole{1, {false, false}, 2};
  }
  if (callee == "counts" && std::holds_alternative<core::meaning::Counts>(meaning)) {
    return ConstructorRole{1, {false, false}, 2};
  }
  if (const auto* c = std::get_if<core::meaning::Coordinates>(&meaning);
      c != nullptr && callee == "coordinates") {
    return ConstructorRole{1, {c->basis.dual, false}, 2};
  }
  const auto* map = std::get_if<core::meaning::LinearMap>(&meaning);
  if (map == nullptr) return std::nullopt;
  if (callee == "linear_map") return ConstructorRole{2, {map->source.dual, map->target.dual}, 3};
  if (callee == "identity") {
    bool dimensionless = true;
    for (const core::DimRatio& exponent : type.dimension.values) {
      dimensionless = dimensionless && exponent.num == 0;
    }
    const bool field = type.scalar_domain == core::ScalarDomain::Real ||
                       type.scalar_domain == core::ScalarDomain::Complex;
    if (map->source == map->target && dimensionless && field) {
      return ConstructorRole{1, {map->source.dual, false}, 1};
    }
  }
  return std::nullopt;
}

bool type_role_agrees(const AstType& type, const core::ValueType& value_type) {
  const core::ValueMeaning& meaning = value_type.meaning;
  switch (type.tag()) {
    case AstTypeTag::Named:
      return std::holds_alternative<core::meaning::Enum>(meaning);
    case AstTypeTag::Coordinates: {
      const auto* m = std::get_if<core::meaning::Coordinates>(&meaning);
      return m != nullptr &&
             m->basis.dual == std::get<type_kind::Coordinates>(type.kind).basis.dual;
    }
    case AstTypeTag::Map: {
      const auto* m = std::get_if<core::meaning::LinearMap>(&meaning);
      const auto& map = std::get<type_kind::Map>(type.kind);
      return m != nullptr && m->source.dual == map.source.dual && m->target.dual == map.target.dual;
    }
    case AstTypeTag::Counts:
      return std::holds_alternative<core::meaning::Counts>(meaning);
    case AstTypeTag::Index:
      return std::holds_alternative<core::meaning::Index>(meaning);
    default:
      return false;
  }
}

}  // namespace

// --- enum members and case patterns -----------------------------------------

AstCheck check_case_pattern(const NamePath& pattern) {
  ZT_TRY_VOID(validate_name_path(pattern));
  bool wildcard = false;
  for (std::size_t i = 0; i < pattern.segment_count(); ++i) {
    wildcard = wildcard || pattern.segment(i) == "_";
  }
  if (pattern.segment_count() < 2 || wildcard) {
    return refuse("case pattern requires a qualified enum tag without wildcards");
  }
  return {};
}

AstResult<core::ValueLiteral> enum_member_literal(const NamePath& member,
                                                  const NamePath& declaration,
                                                  const schema::EnumDefinition& enumeration) {
  ZT_TRY_VOID(validate_name_path(member));
  ZT_TRY_VOID(validate_name_path(declaration));
  const std::size_t prefix = declaration.segment_count();
  if (member.segment_count() < prefix) {
    return refuse("enum member path has a different declaration prefix");
  }
  for (std::size_t i = 0; i < prefix; ++i) {
    if (member.segment(i) != declaration.segment(i)) {
      return refuse("enum member path has a different declaration prefix");
    }
  }
  if (member.segment_count() == prefix) return refuse("enum member path is missing its tag");
  if (member.segment_count() > prefix + 1) return refuse("enum member path has extra segments");
  const std::string_view tag = member.segment(prefix);
  for (std::size_t index = 0; index < enumeration.members.size(); ++index) {
    if (enumeration.members[index] != tag) continue;
    // Tags are positions below 65536 in any enumeration the kernel builds;
    // a larger position is left to the kernel to refuse.
    const std::int32_t position =
        index > schema::kMaxEnumMembers ? -1 : static_cast<std::int32_t>(index);
    core::Expected<core::ValueLiteral> literal = schema::enum_value_literal(enumeration, position);
    if (!literal) return refuse(literal.error().message);
    return std::move(*literal);
  }
  return refuse("unknown enum tag");
}

// --- declaration factories --------------------------------------------------

AstResult<AstEnum> new_enum(std::string name, std::vector<NamePath> tags, TextRange range,
                            bool is_public) {
  ZT_TRY_VOID(check_enum_tags(tags));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "enum name"));
  ZT_TRY_VOID(check_range(range));
  return AstEnum{AstComments{}, std::move(checked), std::move(tags), range, is_public};
}

AstResult<AstEnum> new_enum_from_str(std::string_view name, std::vector<NamePath> tags,
                                     TextRange range, bool is_public) {
  ZT_TRY_VOID(check_enum_tags(tags));
  ZT_TRY_VOID(check_identifier(name, "enum name"));
  ZT_TRY_VOID(check_range(range));
  return AstEnum{AstComments{}, std::string(name), std::move(tags), range, is_public};
}

AstResult<AstRecordMember> new_record_member(std::string name, AstType type, TextRange range) {
  ZT_TRY_VOID(check_record_member(name, range));
  return AstRecordMember{AstComments{}, std::move(name), std::move(type), range};
}

AstResult<AstRecord> new_record(std::string name, std::vector<AstRecordMember> members,
                                TextRange range, bool is_public) {
  for (const AstRecordMember& member : members) {
    ZT_TRY_VOID(check_record_member(member.name, member.range));
  }
  if (members.empty() || members.size() > kMaxRecordMembers) {
    return refuse("record requires between 1 and 65536 members");
  }
  std::unordered_set<std::string_view> seen;
  seen.reserve(members.size());
  for (const AstRecordMember& member : members) {
    if (!seen.insert(member.name).second) return refuse("duplicate record member");
  }
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "record name"));
  ZT_TRY_VOID(check_range(range));
  return AstRecord{AstComments{}, std::move(checked), std::move(members), range, is_public};
}

AstResult<AstLet> new_finite_space(std::string name, std::vector<std::string> labels,
                                   TextRange range, bool is_public) {
  ZT_TRY_VOID(check_finite_space_labels(labels));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "finite space"));
  ZT_TRY_VOID(check_range(range));
  return nominal_let(std::move(checked), orthonormal_call(std::move(labels), range), range,
                     is_public);
}

AstResult<AstLet> new_finite_space_from_str(std::string_view name, std::vector<std::string> labels,
                                            TextRange range, bool is_public) {
  ZT_TRY_VOID(check_finite_space_labels(labels));
  ZT_TRY_VOID(check_identifier(name, "finite space"));
  ZT_TRY_VOID(check_range(range));
  return nominal_let(std::string(name), orthonormal_call(std::move(labels), range), range,
                     is_public);
}

AstResult<AstLet> new_finite_product(std::string name, NamePath left, NamePath right,
                                     TextRange range, bool is_public) {
  ZT_TRY_VOID(validate_name_path(left));
  ZT_TRY_VOID(validate_name_path(right));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "finite product"));
  ZT_TRY_VOID(check_range(range));
  std::vector<AstExpression> factors;
  factors.reserve(2);
  factors.push_back(make_expression(expr::Path{std::move(left)}, range));
  factors.push_back(make_expression(expr::Path{std::move(right)}, range));
  return nominal_let(std::move(checked), constructor_call("product", std::move(factors), range),
                     range, is_public);
}

AstResult<AstLet> new_index_set(std::string name, AstExpression extent, TextRange range) {
  ZT_TRY_VOID(validate_ast_expression(extent));
  std::string checked = ZT_TRY(checked_identifier(std::move(name), "index set"));
  ZT_TRY_VOID(check_range(range));
  std::vector<AstExpression> arguments;
  arguments.push_back(std::move(extent));
  return nominal_let(std::move(checked), constructor_call("range", std::move(arguments), range),
                     range, false);
}

AstResult<AstDocument> add_space(AstDocument document, AstLet space) {
  const auto* call = std::get_if<expr::Call>(&space.value.kind);
  const bool product = call != nullptr && call->callee.text == "product";
  ZT_TRY_VOID(check_nominal_definition(space, product ? "product" : "orthonormal"));
  document.spaces.push_back(std::move(space));
  return document;
}

AstCheck check_nominal_definition(const AstLet& let, std::string_view constructor) {
  if (let.kind || let.support || let.clock) {
    return refuse("nominal definitions cannot carry let type, support or activation assertions");
  }
  const bool product = constructor == "product";
  // A product call is refused by the general expression rule (it reads as a
  // reduction without bindings), so only its factors are validated.
  if (!product) ZT_TRY_VOID(validate_ast_expression(let.value));
  const auto* call = std::get_if<expr::Call>(&let.value.kind);
  if (call == nullptr) return refuse("nominal definition requires its closed constructor");
  if (has_named_arguments(call->arguments)) {
    return refuse("nominal constructor requires positional arguments");
  }
  const std::span<const AstExpression> arguments = positional_of(call->arguments);
  const bool arity = constructor == "range"     ? arguments.size() == 1
                     : constructor == "product" ? arguments.size() == 2
                                                : !arguments.empty();
  if (call->callee.text != constructor || !arity) {
    return refuse("nominal definition has a different constructor or arity");
  }
  if (constructor == "orthonormal") {
    std::unordered_set<std::string_view> seen;
    seen.reserve(arguments.size());
    for (const AstExpression& argument : arguments) {
      const auto* label = std::get_if<expr::Name>(&argument.kind);
      if (label == nullptr || !seen.insert(label->name).second) {
        return refuse("finite space basis requires distinct labels");
      }
    }
    return {};
  }
  if (product) {
    for (const AstExpression& argument : arguments) {
      ZT_TRY_VOID(validate_ast_expression(argument));
      const std::optional<AstNominalReference> factor = nominal_reference_from_expression(argument);
      if (!factor || factor->dual) return refuse("product factors require primal space names");
    }
    return {};
  }
  if (let.is_public) return refuse("index sets are private body definitions");
  return {};
}

// --- bindings ---------------------------------------------------------------

AstCheck bind_nominal_type(AstType& type, const core::ValueType& value_type) {
  ZT_TRY_VOID(check_source_type_limits(value_type));
  if (!type_role_agrees(type, value_type)) {
    return refuse("nominal type binding has a different declaration role");
  }
  if (type.value_type && !core::value_types_equal(**type.value_type, value_type)) {
    return refuse("nominal type cannot be rebound to a foreign declaration");
  }
  type.value_type = core::Box<core::ValueType>(value_type);
  return {};
}

AstCheck bind_nominal_expression(AstExpression& expression, std::span<const NamePath> bases,
                                 const core::ValueType& value_type) {
  ZT_TRY_VOID(validate_ast_expression(expression));
  ZT_TRY_VOID(check_source_type_limits(value_type));
  const auto* call = std::get_if<expr::Call>(&expression.kind);
  if (call == nullptr) return refuse("nominal binding requires a constructor call");
  if (has_named_arguments(call->arguments)) {
    return refuse("nominal constructor requires positional arguments");
  }
  const std::optional<ConstructorRole> role = constructor_role(call->callee.text, value_type);
  if (!role) return refuse("nominal constructor has a different value role");
  const std::span<const AstExpression> arguments = positional_of(call->arguments);
  if (bases.size() != role->bases || arguments.size() != role->arguments) {
    return refuse("nominal constructor has a different basis arity");
  }
  for (std::size_t i = 0; i < bases.size(); ++i) {
    const std::optional<AstNominalReference> reference =
        nominal_reference_from_expression(arguments[i]);
    if (!reference) return refuse("nominal constructor requires exact declaration arguments");
    if (reference->path.text != bases[i].text || reference->dual != role->dual[i]) {
      return refuse("nominal constructor binding requires its exact declaration name and duality");
    }
  }
  if (expression.value_type && !core::value_types_equal(**expression.value_type, value_type)) {
    return refuse("nominal expression cannot be rebound to a foreign declaration");
  }
  expression.value_type = core::Box<core::ValueType>(value_type);
  return {};
}

AstCheck bind_enum_member(AstExpression& expression, const NamePath& declaration,
                          const schema::EnumDefinition& enumeration) {
  const auto* path = std::get_if<expr::Path>(&expression.kind);
  if (path == nullptr) return refuse("enum member requires its qualified declaration path");
  core::ValueLiteral literal = ZT_TRY(enum_member_literal(path->path, declaration, enumeration));
  // ValueLiteral equality compares components as doubles, so a NaN never
  // matches and such a binding is never taken as agreeing.
  const bool agrees =
      expression.nominal_value
          ? **expression.nominal_value == literal
          : !expression.value_type ||
                core::value_types_equal(**expression.value_type, literal.value_type);
  if (!agrees) return refuse("enum member cannot be rebound to another declaration or tag");
  expression.value_type.reset();
  expression.nominal_value = core::Box<core::ValueLiteral>(std::move(literal));
  return {};
}

AstResult<AstCaseArm> new_case_arm(NamePath pattern, AstExpression value, TextRange range) {
  ZT_TRY_VOID(check_case_pattern(pattern));
  ZT_TRY_VOID(validate_ast_expression(value));
  ZT_TRY_VOID(check_range(range));
  return AstCaseArm{std::move(pattern), core::Box<AstExpression>(std::move(value)), std::nullopt, range};
}

AstResult<AstCaseArm> with_case_arm_value(AstCaseArm arm, AstExpression value) {
  ZT_TRY_VOID(validate_ast_expression(value));
  ZT_TRY_VOID(check_range(arm.range));
  arm.value = core::Box<AstExpression>(std::move(value));
  return arm;
}

AstCheck bind_case_pattern(AstCaseArm& arm, const NamePath& declaration,
                           const schema::EnumDefinition& enumeration) {
  core::ValueLiteral literal = ZT_TRY(enum_member_literal(arm.pattern, declaration, enumeration));
  if (arm.literal && !(**arm.literal == literal)) {
    return refuse("case pattern cannot be rebound to another declaration or tag");
  }
  arm.literal = core::Box<core::ValueLiteral>(std::move(literal));
  return {};
}

}  // namespace zentar::lang
