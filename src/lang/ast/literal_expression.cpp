#include "lang/ast/literal_expression.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "lang/ast/decimal.hpp"
#include "lang/ast/dimension_units.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kMissingComponent =
    "value literal lacks a numeric component for a position of its shape";
// The message validation gives the tree such a shape would produce.
constexpr std::string_view kTooDeep = "expression tree exceeds the 256-level limit";

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

// The one canonical form of a signed literal: the unsigned node, wrapped in
// `Neg` when negative, both at the same range.
AstExpression signed_node(bool negative, AstExpression unsigned_node) {
  if (!negative) return unsigned_node;
  const TextRange range = unsigned_node.range;
  return make_expression(expr::Unary{AstUnaryOperator::Neg, std::move(unsigned_node)}, range);
}

AstExpression integer_component_expression(std::int64_t value, TextRange range) {
  // Unsigned arithmetic gives the full magnitude of the smallest value.
  const std::uint64_t bits = static_cast<std::uint64_t>(value);
  const std::uint64_t magnitude = value < 0 ? ~bits + 1 : bits;
  // The decimal text of a 64-bit magnitude always parses.
  DecimalLiteral literal = *parse_exact_decimal(std::to_string(magnitude));
  return signed_node(value < 0, make_expression(expr::Number{std::move(literal)}, range));
}

AstResult<AstExpression> scalar_component(const core::ValueLiteral& value, std::uint64_t& counter,
                                          TextRange range) {
  const std::uint64_t index = counter;
  switch (value.value_type.scalar_domain) {
    case core::ScalarDomain::Integer: {
      const std::optional<std::int64_t> component = core::literal_integer_component(value, index);
      if (!component) return fail(kMissingComponent);
      ++counter;
      return integer_component_expression(*component, range);
    }
    case core::ScalarDomain::Real: {
      const std::optional<core::ComponentPair> component =
          core::literal_floating_component(value, index);
      if (!component) return fail(kMissingComponent);
      ++counter;
      return real_component_expression(value.value_type, component->first, range);
    }
    case core::ScalarDomain::Complex: {
      const std::optional<core::ComponentPair> component =
          core::literal_floating_component(value, index);
      if (!component) return fail(kMissingComponent);
      ++counter;
      std::vector<AstExpression> parts;
      auto component_expression =
          ZT_TRY(real_component_expression(value.value_type, component->first, range));
      parts.push_back(std::move(component_expression));
      auto expression =
          ZT_TRY(real_component_expression(value.value_type, component->second, range));
      parts.push_back(std::move(expression));
      return make_expression(expr::Call{name_path_from_segments("math", "complex", range),
                                        call_args::Positional{std::move(parts)}},
                             range);
    }
    default:
      return fail(kMissingComponent);
  }
}

}  // namespace

AstExpression tensor_value_call(NamePath frame, AstExpression components, TextRange range) {
  AstExpression frame_node = frame.segment_count() == 1
                                 ? make_expression(expr::Name{std::move(frame.text)}, range)
                                 : make_expression(expr::Path{std::move(frame)}, range);
  std::vector<AstNamedArgument> arguments;
  arguments.push_back(AstNamedArgument{AstComments{}, "frame", std::move(frame_node), range});
  arguments.push_back(AstNamedArgument{AstComments{}, "components", std::move(components), range});
  return make_expression(expr::Call{name_path_from_segment("tensor_value", range),
                                    call_args::Named{std::move(arguments)}},
                         range);
}

AstResult<AstExpression> real_component_expression(const core::ValueType& type, double value,
                                                   TextRange range) {
  DecimalResult<DecimalLiteral> decimal = decimal_from_f64(value);
  if (!decimal) return fail(decimal_error_text(decimal.error()));
  const bool negative = decimal->negative;
  decimal->negative = false;
  if (type.dimension.is_dimensionless()) {
    return signed_node(negative, make_expression(expr::Number{std::move(*decimal)}, range));
  }
  AstExpression unit = shared_range_dimension_expression(type.dimension, range);
  return signed_node(negative,
                     make_expression(expr::Quantity{std::move(*decimal), std::move(unit)}, range));
}

AstResult<AstExpression> literal_expression_from_value(const core::ValueLiteral& value,
                                                       std::uint64_t level, std::uint64_t& counter,
                                                       TextRange range, const NamePath* frame) {
  const std::vector<std::uint32_t>& extents = value.value_type.extents();
  // Each extent nests one level; refusing early keeps the recursion shallow.
  if (extents.size() > kMaxExpressionLevels) return fail(kTooDeep);

  if (frame != nullptr && level == value.value_type.array_rank) {
    AstExpression components =
        ZT_TRY(literal_expression_from_value(value, level, counter, range, nullptr));
    return tensor_value_call(*frame, std::move(components), range);
  }
  if (level < extents.size()) {
    // The size is bounded by the callers, which count the nodes first.
    std::vector<AstExpression> elements;
    for (std::uint32_t i = 0; i < extents[level]; ++i) {
      auto from_value =
          ZT_TRY(literal_expression_from_value(value, level + 1, counter, range, frame));
      elements.push_back(std::move(from_value));
    }
    return make_expression(expr::Array{std::move(elements)}, range);
  }
  return scalar_component(value, counter, range);
}

}  // namespace zentar::lang
