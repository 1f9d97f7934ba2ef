#include "compiler/static_eval/input_units.hpp"

#include <array>
#include <limits>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "lang/ast/decimal.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kInvalidUnit = "invalid input-unit expression";
constexpr std::string_view kUnknownSymbol = "unknown input-unit symbol";
constexpr std::string_view kDimensionBounds = "input-unit dimension exceeds exponent bounds";
constexpr std::string_view kScaleBounds = "input-unit scale exceeds exponent bounds";

struct Prefix {
  std::string_view text;
  std::int32_t power;
};
constexpr std::array<Prefix, 7> kPrefixes = {
    {{"n", -9}, {"u", -6}, {"m", -3}, {"c", -2}, {"k", 3}, {"M", 6}, {"G", 9}}};

// Input units are written in source text: their faults are language
// semantics, placed at the unit's span by the caller.
std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0603", message));
}

// An unprefixed symbol: a coherent-SI name, or the gram.
std::optional<InputUnit> unit_symbol(std::string_view symbol) {
  if (symbol == "g") return InputUnit{*core::coherent_si_dimension("kg"), -3};
  if (std::optional<core::DimExponents> dimension = core::coherent_si_dimension(symbol)) {
    return InputUnit{*dimension, 0};
  }
  return std::nullopt;
}

core::Expected<InputUnit> named_unit(std::string_view text) {
  if (std::optional<InputUnit> unit = unit_symbol(text)) return *unit;
  // A prefixed kilogram is refused: the kilogram already carries one.
  for (const Prefix& prefix : kPrefixes) {
    if (!text.starts_with(prefix.text)) continue;
    const std::string_view rest = text.substr(prefix.text.size());
    if (rest.empty() || rest == "kg") continue;
    if (std::optional<InputUnit> unit = unit_symbol(rest)) {
      return InputUnit{unit->dimension, unit->decimal_scale + prefix.power};
    }
  }
  return fail(kUnknownSymbol);
}

std::optional<std::int32_t> integer_operand(const lang::AstExpression& expression) {
  bool negate = false;
  const lang::AstExpression* literal = &expression;
  if (const auto* unary = std::get_if<lang::expr::Unary>(&expression.kind)) {
    if (unary->op != lang::AstUnaryOperator::Neg) return std::nullopt;
    negate = true;
    literal = &*unary->operand;
  }
  const auto* number = std::get_if<lang::expr::Number>(&literal->kind);
  if (number == nullptr) return std::nullopt;
  const lang::DecimalResult<std::int64_t> value = lang::decimal_to_i64(number->value);
  if (!value) return std::nullopt;
  const std::optional<std::int32_t> bounded = core::checked_cast<std::int32_t>(*value);
  if (!bounded || !negate) return bounded;
  return core::checked_sub<std::int32_t>(0, *bounded);
}

}  // namespace

std::optional<std::pair<std::int32_t, std::int32_t>> exact_rational_exponent(
    const lang::AstExpression& expression) {
  std::optional<std::int32_t> p;
  std::optional<std::int32_t> q = 1;
  if (const auto* ratio = std::get_if<lang::expr::Binary>(&expression.kind);
      ratio != nullptr && ratio->op == lang::AstBinaryOperator::Div) {
    p = integer_operand(*ratio->left);
    q = integer_operand(*ratio->right);
  } else {
    p = integer_operand(expression);
  }
  if (!p || !q || *p == std::numeric_limits<std::int32_t>::min() || *q <= 0) return std::nullopt;
  return std::pair{*p, *q};
}

core::Expected<InputUnit> parse_input_unit(const lang::AstExpression& expression,
                                           std::uint64_t depth) {
  if (depth > kMaxInputUnitDepth) return fail("input-unit expression exceeds depth 256");
  if (const auto* number = std::get_if<lang::expr::Number>(&expression.kind)) {
    const lang::DecimalResult<std::int64_t> value = lang::decimal_to_i64(number->value);
    if (!value || *value != 1) return fail(kInvalidUnit);
    return InputUnit{};
  }
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) {
    return named_unit(name->name);
  }
  const auto* binary = std::get_if<lang::expr::Binary>(&expression.kind);
  if (binary == nullptr) return fail(kInvalidUnit);
  switch (binary->op) {
    case lang::AstBinaryOperator::Mul:
    case lang::AstBinaryOperator::Div: {
      const bool product = binary->op == lang::AstBinaryOperator::Mul;
      const InputUnit left = ZT_TRY(parse_input_unit(*binary->left, depth + 1));
      const InputUnit right = ZT_TRY(parse_input_unit(*binary->right, depth + 1));
      const std::optional<core::DimExponents> dimension =
          product ? core::dim_exponents_product(left.dimension, right.dimension)
                  : core::dim_exponents_quotient(left.dimension, right.dimension);
      if (!dimension) return fail(kDimensionBounds);
      const std::optional<std::int32_t> scale =
          product ? core::checked_add(left.decimal_scale, right.decimal_scale)
                  : core::checked_sub(left.decimal_scale, right.decimal_scale);
      if (!scale) return fail(kScaleBounds);
      return InputUnit{*dimension, *scale};
    }
    case lang::AstBinaryOperator::Pow: {
      const InputUnit base = ZT_TRY(parse_input_unit(*binary->left, depth + 1));
      const auto exponent = exact_rational_exponent(*binary->right);
      if (!exponent) return fail("input-unit exponent must be an exact bounded rational");
      const auto [p, q] = *exponent;
      const std::optional<core::DimExponents> dimension =
          core::dim_exponents_power(base.dimension, p, q);
      if (!dimension) return fail(kDimensionBounds);
      const std::int64_t raised = std::int64_t{base.decimal_scale} * p;
      if (raised % q != 0) return fail("input-unit scale root is not an exact rational");
      const std::optional<std::int32_t> scale = core::checked_cast<std::int32_t>(raised / q);
      if (!scale) return fail(kScaleBounds);
      return InputUnit{*dimension, *scale};
    }
    default:
      return fail(kInvalidUnit);
  }
}

}  // namespace zentar::compiler
