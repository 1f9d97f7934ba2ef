#include "lang/ast/dimension_units.hpp"

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "lang/ast/decimal.hpp"

namespace zentar::lang {
namespace {

constexpr std::array<std::string_view, core::kBaseDimensionCount> kBaseUnits = {
    "kg", "m", "s", "A", "K", "mol", "cd"};

// The decimal text of a nonnegative 64-bit value always parses.
DecimalLiteral unsigned_decimal(std::uint64_t magnitude) {
  return *parse_exact_decimal(std::to_string(magnitude));
}

// A signed exponent as the parser writes it: the numeral, and a `Neg`
// around it when negative. The numeral's range is drawn first.
AstExpression exponent_literal(std::int32_t value, UnitRangePolicy& policy) {
  // Widened before negation: the normal form never stores INT32_MIN, but a
  // hand-built value might.
  const std::int64_t wide = value;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  AstExpression numeral = make_expression(expr::Number{unsigned_decimal(magnitude)}, policy.take());
  if (wide >= 0) return numeral;
  return make_expression(expr::Unary{AstUnaryOperator::Neg, std::move(numeral)}, policy.take());
}

AstExpression binary(AstBinaryOperator op, AstExpression left, AstExpression right,
                     TextRange range) {
  return make_expression(expr::Binary{op, std::move(left), std::move(right)}, range);
}

}  // namespace

UnitRangePolicy UnitRangePolicy::shared(TextRange range) {
  UnitRangePolicy policy;
  policy.kind_ = Kind::Shared;
  policy.range_ = range;
  return policy;
}

UnitRangePolicy UnitRangePolicy::counting(std::uint64_t& nodes) {
  UnitRangePolicy policy;
  policy.kind_ = Kind::Counting;
  policy.nodes_ = &nodes;
  return policy;
}

UnitRangePolicy UnitRangePolicy::synthetic(
    std::uint32_t& next, const core::GraphPath& labels,
    std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths) {
  UnitRangePolicy policy;
  policy.kind_ = Kind::Synthetic;
  policy.next_ = &next;
  policy.labels_ = &labels;
  policy.paths_ = &paths;
  return policy;
}

TextRange UnitRangePolicy::take() {
  switch (kind_) {
    case Kind::Shared:
      return range_;
    case Kind::Counting:
      if (*nodes_ != std::numeric_limits<std::uint64_t>::max()) ++*nodes_;
      return TextRange{0, 0};
    case Kind::Synthetic:
      return assign_synthetic_range(*next_, *labels_, *paths_);
  }
  return range_;
}

std::optional<AstExpression> DimensionUnitFactors::next() {
  while (base_ < core::kBaseDimensionCount) {
    const std::size_t base = base_++;
    const core::DimRatio exponent = dimension_.values[base];
    if (exponent.num == 0) continue;
    // Ranges are drawn children first, each node as it is made.
    AstExpression unit = make_expression(expr::Name{std::string(kBaseUnits[base])}, policy_.take());
    if (exponent.num == 1 && exponent.den == 1) return unit;
    AstExpression power = exponent_literal(exponent.num, policy_);
    if (exponent.den != 1) {
      AstExpression denominator = exponent_literal(exponent.den, policy_);
      power =
          binary(AstBinaryOperator::Div, std::move(power), std::move(denominator), policy_.take());
    }
    return binary(AstBinaryOperator::Pow, std::move(unit), std::move(power), policy_.take());
  }
  return std::nullopt;
}

DimensionUnitFactors dimension_unit_factors(const core::DimExponents& dimension,
                                            UnitRangePolicy& policy) {
  return DimensionUnitFactors(dimension, policy);
}

AstExpression dimension_unit_expression(const core::DimExponents& dimension,
                                        UnitRangePolicy& policy) {
  DimensionUnitFactors factors(dimension, policy);
  std::optional<AstExpression> product = factors.next();
  if (!product) {
    return make_expression(expr::Number{*parse_exact_decimal("1.0")}, policy.take());
  }
  while (std::optional<AstExpression> factor = factors.next()) {
    product =
        binary(AstBinaryOperator::Mul, std::move(*product), std::move(*factor), policy.take());
  }
  return std::move(*product);
}

AstExpression format_dimension_expression(
    const core::DimExponents& dimension, std::uint32_t& next, const core::GraphPath& labels,
    std::unordered_map<TextRange, core::GraphPath, TextRangeHash>& paths) {
  UnitRangePolicy policy = UnitRangePolicy::synthetic(next, labels, paths);
  return dimension_unit_expression(dimension, policy);
}

AstExpression shared_range_dimension_expression(const core::DimExponents& dimension,
                                                TextRange range) {
  UnitRangePolicy policy = UnitRangePolicy::shared(range);
  return dimension_unit_expression(dimension, policy);
}

void count_dimension_expression_nodes(const core::DimExponents& dimension, std::uint64_t& nodes) {
  UnitRangePolicy policy = UnitRangePolicy::counting(nodes);
  dimension_unit_expression(dimension, policy);
}

}  // namespace zentar::lang
