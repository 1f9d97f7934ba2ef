#include "lang/ast/value_projection.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/checked.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/dimension_units.hpp"
#include "lang/ast/literal_expression.hpp"
#include "lang/ast/nominal.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kCountOverflow = "value projection node count overflows";
constexpr std::string_view kCardinalityOverflow = "value projection cardinality overflows";
constexpr std::string_view kNodeLimit = "value projection exceeds the shared expression node limit";

std::unexpected<AstConstructionError> refuse(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

std::vector<const core::FiniteBasis*> meaning_bases(const core::ValueMeaning& meaning) {
  if (const auto* c = std::get_if<core::meaning::Coordinates>(&meaning)) return {&c->basis};
  if (const auto* c = std::get_if<core::meaning::Counts>(&meaning)) return {&c->basis};
  if (const auto* m = std::get_if<core::meaning::LinearMap>(&meaning)) {
    return {&m->source, &m->target};
  }
  return {};
}

// Negative numbers are written as `Neg` around the unsigned numeral, one more
// node each; the payload tells how many there are.
std::uint64_t negative_parts(const core::LiteralPayload& payload, core::ScalarDomain domain) {
  std::uint64_t count = 0;
  if (const auto* components = std::get_if<core::payload::Components>(&payload)) {
    for (const core::ComponentPair& pair : components->pairs) {
      count += pair.first < 0.0 ? 1 : 0;
      if (domain == core::ScalarDomain::Complex) count += pair.second < 0.0 ? 1 : 0;
    }
  } else if (const auto* integers = std::get_if<core::payload::Integers>(&payload)) {
    for (const std::int64_t value : integers->values) count += value < 0 ? 1 : 0;
  }
  return count;
}

bool is_zero(const core::ValueLiteral& value) {
  return std::holds_alternative<core::payload::Zero>(value.payload);
}

std::string_view constructor_name(AstTypeTag tag) {
  switch (tag) {
    case AstTypeTag::Coordinates:
      return "coordinates";
    case AstTypeTag::Map:
      return "linear_map";
    case AstTypeTag::Counts:
      return "counts";
    case AstTypeTag::Index:
      return "index";
    default:
      return {};
  }
}

// The basis references of a nominal source type, in argument order.
std::vector<AstNominalReference> type_bases(const AstType& type) {
  switch (type.tag()) {
    case AstTypeTag::Coordinates:
      return {std::get<type_kind::Coordinates>(type.kind).basis};
    case AstTypeTag::Map: {
      const auto& map = std::get<type_kind::Map>(type.kind);
      return {map.source, map.target};
    }
    case AstTypeTag::Counts:
      return {AstNominalReference{std::get<type_kind::Counts>(type.kind).path, false}};
    case AstTypeTag::Index:
      return {AstNominalReference{std::get<type_kind::Index>(type.kind).path, false}};
    default:
      return {};
  }
}

AstResult<AstExpression> project_enum(const core::ValueLiteral& value, std::uint32_t tag,
                                      const NamePath* frame, TextRange range,
                                      const NominalDeclarationScope& nominal,
                                      const EnumRegistry& registry) {
  if (frame != nullptr) return refuse("enum values cannot supply a spatial frame");
  const auto* meaning = std::get_if<core::meaning::Enum>(&value.value_type.meaning);
  if (meaning == nullptr) return refuse("enum literal requires exact declaration identity");
  std::optional<schema::EnumDefinition> declaration =
      registry.enum_declaration(meaning->definition.ulid);
  if (!declaration)
    return refuse("enum member projection requires its exact registered declaration");

  bool matches = declaration->id == meaning->definition;
  if (matches) {
    core::ValueTypeResult<core::ValueType> type = schema::enum_value_type(*declaration);
    matches = type && core::value_types_equal(*type, value.value_type);
  }
  // A tag beyond the declaration has no member literal to compare; it is
  // reported below as out of bounds, the more precise of the two faults.
  if (matches && tag < declaration->members.size()) {
    core::Expected<core::ValueLiteral> member =
        schema::enum_value_literal(*declaration, static_cast<std::int32_t>(tag));
    matches = member && *member == value;
  }
  if (!matches) return refuse("enum literal does not match its registered declaration");

  std::optional<NamePath> scope_path =
      nominal.nominal_name(declaration->id.ulid, NominalKind::Enum);
  if (!scope_path) return refuse("enum declaration is absent from lexical scope");
  if (tag >= declaration->members.size()) return refuse("enum tag is outside declaration bounds");

  std::vector<std::string_view> segments;
  segments.reserve(scope_path->segment_count() + 1);
  for (std::size_t i = 0; i < scope_path->segment_count(); ++i) {
    segments.push_back(scope_path->segment(i));
  }
  segments.push_back(declaration->members[tag]);
  NamePath member = ZT_TRY(checked_name_path(segments, range));
  AstExpression expression =
      ZT_TRY(new_checked_expression(expr::Path{std::move(member)}, range.start, range.end));
  ZT_TRY_VOID(bind_enum_member(expression, *scope_path, *declaration));
  return expression;
}

}  // namespace

AstResult<std::uint64_t> value_projection_node_count(const core::ValueLiteral& value,
                                                     bool with_frame) {
  const core::ValueType& type = value.value_type;
  ZT_TRY_VOID(check_source_type_limits(type));
  if (std::holds_alternative<core::payload::Boolean>(value.payload) ||
      std::holds_alternative<core::payload::Enum>(value.payload)) {
    return 1;
  }
  const std::vector<const core::FiniteBasis*> bases = meaning_bases(type.meaning);
  const bool is_index = std::holds_alternative<core::meaning::Index>(type.meaning);
  const bool constructed = !bases.empty() || is_index;
  if (!with_frame && !constructed && is_zero(value) && !type.is_scalar()) return 1;

  std::uint64_t per_element = 1;
  if (type.scalar_domain != core::ScalarDomain::Integer && !type.dimension.is_dimensionless()) {
    // Quantity node, then the nodes of its unit.
    count_dimension_expression_nodes(type.dimension, per_element);
  }
  // A unit has at most a few dozen nodes, so this cannot overflow.
  if (type.scalar_domain == core::ScalarDomain::Complex) per_element = 2 * per_element + 1;

  std::uint64_t count = 0;
  if (is_index) {
    count = 2;
  } else if (constructed) {
    count = 1;
    for (const core::FiniteBasis* basis : bases) count += 1 + (basis->dual ? 1 : 0);
  }

  const std::vector<std::uint32_t>& extents = type.extents();
  std::uint64_t outer = 1;
  for (std::size_t axis = 0; axis < extents.size(); ++axis) {
    if (with_frame && axis == type.array_rank) {
      std::optional<std::uint64_t> frame_nodes = core::checked_mul<std::uint64_t>(outer, 2);
      std::optional<std::uint64_t> sum =
          frame_nodes ? core::checked_add(count, *frame_nodes) : std::nullopt;
      if (!sum) return refuse(kCountOverflow);
      count = *sum;
    }
    std::optional<std::uint64_t> sum = core::checked_add(count, outer);
    if (!sum) return refuse(kCountOverflow);
    count = *sum;
    std::optional<std::uint64_t> product = core::checked_mul<std::uint64_t>(outer, extents[axis]);
    if (!product) return refuse(kCardinalityOverflow);
    outer = *product;
  }

  std::optional<std::uint64_t> elements = core::checked_mul(outer, per_element);
  std::optional<std::uint64_t> total =
      elements ? core::checked_add(count, *elements) : std::nullopt;
  if (total) total = core::checked_add(*total, negative_parts(value.payload, type.scalar_domain));
  if (!total || *total > kMaxExpressionNodes) return refuse(kNodeLimit);
  return *total;
}

AstResult<AstExpression> project_value_literal(const core::ValueLiteral& value,
                                               const NamePath* frame, TextRange range,
                                               const NominalDeclarationScope& nominal,
                                               const FiniteProductScope& products,
                                               const EnumRegistry& registry) {
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  ZT_TRY_VOID(value_projection_node_count(value, frame != nullptr));
  if (const auto* tag = std::get_if<core::payload::Enum>(&value.payload)) {
    return project_enum(value, tag->tag, frame, range, nominal, registry);
  }

  const core::ValueType& type = value.value_type;
  if (frame != nullptr) {
    if (type.frame == core::ValueFrame::Invariant) {
      return refuse("invariant values cannot supply a spatial frame");
    }
    ZT_TRY_VOID(validate_name_path(*frame));
  }
  const AstType source_type = ZT_TRY(value_type_to_ast_type_in_scope(type, nominal, products));
  if (const auto* truth = std::get_if<core::payload::Boolean>(&value.payload)) {
    return new_checked_expression(expr::Boolean{truth->value}, range.start, range.end);
  }
  const std::string_view constructor = constructor_name(source_type.tag());
  if (frame == nullptr) {
    if (constructor.empty() && is_zero(value) && !type.is_scalar()) {
      return new_checked_expression(expr::Number{*parse_exact_decimal("0.0")}, range.start,
                                    range.end);
    }
    if (type.frame == core::ValueFrame::SpatialCartesian) {
      return refuse("nonzero spatial values require an explicit frame-bearing source constructor");
    }
  }
  std::uint64_t counter = 0;
  AstExpression literal = ZT_TRY(literal_expression_from_value(value, 0, counter, range, frame));
  if (constructor.empty()) {
    return new_checked_expression(std::move(literal.kind), range.start, range.end);
  }

  std::vector<AstNominalReference> bases = type_bases(source_type);
  std::vector<NamePath> basis_paths;
  std::vector<AstExpression> arguments;
  for (AstNominalReference& basis : bases) {
    basis_paths.push_back(basis.path);
    auto to_expression = ZT_TRY(nominal_reference_to_expression(std::move(basis), range));
    arguments.push_back(std::move(to_expression));
  }
  arguments.push_back(std::move(literal));
  AstExpression call = ZT_TRY(
      new_checked_expression(expr::Call{name_path_from_segment(std::string(constructor), range),
                                        call_args::Positional{std::move(arguments)}},
                             range.start, range.end));
  ZT_TRY_VOID(bind_nominal_expression(call, basis_paths, type));
  return call;
}

}  // namespace zentar::lang
