#include "lang/ast/static_evaluation.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>

#include "core/checked.hpp"
#include "core/si_dimensions.hpp"
#include "lang/ast/decimal.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kDimensionForm =
    "dimension must use `1`, SI base symbols, `*`, `/`, and exact rational powers";
constexpr std::string_view kDimensionPower =
    "dimension power must be a bounded integer or a ratio of integers with positive denominator";
constexpr std::string_view kDimensionOverflow =
    "physical-dimension arithmetic exceeds rational exponent bounds";
constexpr std::string_view kChannelExact = "channel index requires an exact static integer value";
constexpr std::string_view kChannelBounds =
    "structural index requires a nonnegative exact integer within u32 bounds";

// An exact integer numeral, optionally negated.
std::optional<std::int64_t> exact_integer(const AstExpression& expression) {
  if (const auto* unary = std::get_if<expr::Unary>(&expression.kind)) {
    if (unary->op != AstUnaryOperator::Neg) return std::nullopt;
    std::optional<std::int64_t> inner = exact_integer(*unary->operand);
    if (!inner) return std::nullopt;
    return core::checked_sub<std::int64_t>(0, *inner);
  }
  const auto* number = std::get_if<expr::Number>(&expression.kind);
  if (number == nullptr) return std::nullopt;
  DecimalResult<std::int64_t> value = decimal_to_i64(number->value);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<std::int32_t> bounded(std::optional<std::int64_t> value) {
  if (!value) return std::nullopt;
  return core::checked_cast<std::int32_t>(*value);
}

class DimensionEvaluator {
 public:
  explicit DimensionEvaluator(std::string_view source_path) : source_path_(source_path) {}

  core::Expected<core::DimExponents> evaluate(const AstExpression& e) {
    if (const auto* number = std::get_if<expr::Number>(&e.kind)) {
      DecimalResult<std::int64_t> value = decimal_to_i64(number->value);
      if (!value || *value != 1) return fail(e, std::string(kDimensionForm));
      return core::DimExponents{};
    }
    if (const auto* name = std::get_if<expr::Name>(&e.kind)) return symbol(e, name->name);
    if (const auto* path = std::get_if<expr::Path>(&e.kind)) return symbol(e, path->path.text);
    const auto* binary = std::get_if<expr::Binary>(&e.kind);
    if (binary == nullptr) return fail(e, std::string(kDimensionForm));
    switch (binary->op) {
      case AstBinaryOperator::Mul:
      case AstBinaryOperator::Div: {
        core::DimExponents left = ZT_TRY(evaluate(*binary->left));
        core::DimExponents right = ZT_TRY(evaluate(*binary->right));
        std::optional<core::DimExponents> combined =
            binary->op == AstBinaryOperator::Mul ? core::dim_exponents_product(left, right)
                                                 : core::dim_exponents_quotient(left, right);
        if (!combined) return fail(e, std::string(kDimensionOverflow));
        return *combined;
      }
      case AstBinaryOperator::Pow: {
        core::DimExponents base = ZT_TRY(evaluate(*binary->left));
        std::optional<std::pair<std::int32_t, std::int32_t>> power = exponent(*binary->right);
        if (!power) return fail(e, std::string(kDimensionPower));
        std::optional<core::DimExponents> raised =
            core::dim_exponents_power(base, power->first, power->second);
        if (!raised) return fail(e, std::string(kDimensionOverflow));
        return *raised;
      }
      default:
        return fail(e, std::string(kDimensionForm));
    }
  }

 private:
  core::Expected<core::DimExponents> symbol(const AstExpression& e, std::string_view text) {
    if (std::optional<core::DimExponents> unit = core::coherent_si_dimension(text)) return *unit;
    return fail(e, fmt::format("unknown or private dimension alias `{}`; imports require one "
                               "direct alias-qualified name",
                               text));
  }

  // p or p/q with q positive.
  static std::optional<std::pair<std::int32_t, std::int32_t>> exponent(const AstExpression& e) {
    if (const auto* ratio = std::get_if<expr::Binary>(&e.kind)) {
      if (ratio->op != AstBinaryOperator::Div) return std::nullopt;
      std::optional<std::int32_t> p = bounded(exact_integer(*ratio->left));
      std::optional<std::int32_t> q = bounded(exact_integer(*ratio->right));
      if (!p || !q || *q <= 0) return std::nullopt;
      return std::pair{*p, *q};
    }
    std::optional<std::int32_t> p = bounded(exact_integer(e));
    if (!p) return std::nullopt;
    return std::pair{*p, std::int32_t{1}};
  }

  std::unexpected<core::Diagnostic> fail(const AstExpression& e, std::string message) const {
    return std::unexpected(
        make_diagnostic("ZT0603", source_path_, e.range.start, e.range.end, std::move(message)));
  }

  std::string_view source_path_;
};

std::unexpected<core::Diagnostic> channel_failure(const AstExpression& e,
                                                  std::string_view message) {
  return std::unexpected(
      make_diagnostic("ZT0603", "", e.range.start, e.range.end, std::string(message)));
}

core::Expected<std::int64_t> channel_value(const AstExpression& e) {
  if (const auto* number = std::get_if<expr::Number>(&e.kind)) {
    DecimalResult<std::int64_t> value = decimal_to_i64(number->value);
    if (!value) return channel_failure(e, kChannelExact);
    return *value;
  }
  if (const auto* unary = std::get_if<expr::Unary>(&e.kind);
      unary != nullptr && unary->op == AstUnaryOperator::Neg) {
    const std::int64_t inner = ZT_TRY(channel_value(*unary->operand));
    std::optional<std::int64_t> negated = core::checked_sub<std::int64_t>(0, inner);
    if (!negated) return channel_failure(e, kChannelExact);
    return *negated;
  }
  const auto* binary = std::get_if<expr::Binary>(&e.kind);
  if (binary == nullptr) return channel_failure(e, kChannelExact);
  std::optional<std::int64_t> result;
  switch (binary->op) {
    case AstBinaryOperator::Add:
    case AstBinaryOperator::Sub:
    case AstBinaryOperator::Mul: {
      const std::int64_t left = ZT_TRY(channel_value(*binary->left));
      const std::int64_t right = ZT_TRY(channel_value(*binary->right));
      result = binary->op == AstBinaryOperator::Add   ? core::checked_add(left, right)
               : binary->op == AstBinaryOperator::Sub ? core::checked_sub(left, right)
                                                      : core::checked_mul(left, right);
      break;
    }
    default:
      return channel_failure(e, kChannelExact);
  }
  if (!result) return channel_failure(e, kChannelExact);
  return *result;
}

}  // namespace

core::Diagnostic make_diagnostic(core::Code code, std::string_view source_path, std::uint32_t start,
                                 std::uint32_t end, std::string message) {
  core::Diagnostic diagnostic(core::Severity::Error, code, std::move(message));
  return core::diagnostic_with_source_span(std::move(diagnostic),
                                           core::Span{std::string(source_path), start, end});
}

core::Expected<core::DimExponents> evaluate_dimension_expression(std::string_view source_path,
                                                                 const AstExpression& expression) {
  return DimensionEvaluator(source_path).evaluate(expression);
}

core::Expected<std::uint32_t> evaluate_channel_index(const AstExpression& expression) {
  const std::int64_t value = ZT_TRY(channel_value(expression));
  std::optional<std::uint32_t> index = core::checked_cast<std::uint32_t>(value);
  if (!index) return channel_failure(expression, kChannelBounds);
  return *index;
}

}  // namespace zentar::lang
