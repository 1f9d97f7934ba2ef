#include "schema/kernel/property_table.hpp"

#include <limits>
#include <utility>

#include "core/diagnostic.hpp"
#include "schema/kernel/pure_operator/builder.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {

namespace {

using TableKind = PropertyTableError::Kind;

constexpr std::array<std::string_view, 5> kTableErrorNames = {"Shape", "Validity", "Ordering",
                                                              "ExactValue", "Calculus"};

std::unexpected<PropertyTableError> table_error(TableKind kind) {
  return std::unexpected(PropertyTableError{kind, {}});
}

std::unexpected<PropertyTableError> calculus_error(PureCalculusError error) {
  return std::unexpected(PropertyTableError{TableKind::Calculus, error});
}

// a < b over reduced or unreduced values: both cross products stay below
// 2^127 in magnitude.
bool rational_less(const ExactRational& a, const ExactRational& b) {
  const auto left = static_cast<__int128>(a.numerator) * static_cast<__int128>(b.denominator);
  const auto right = static_cast<__int128>(b.numerator) * static_cast<__int128>(a.denominator);
  return left < right;
}

PureResult<ExactRational> rational_difference(const ExactRational& upper,
                                              const ExactRational& lower) {
  const ExactRational negated = ZT_TRY(exact_rational_neg(lower));
  return exact_rational_add(upper, negated);
}

// (y1 - y0) / (x1 - x0) for x0 < x1.
PureResult<ExactRational> segment_slope(const ExactRational& x0, const ExactRational& x1,
                                        const ExactRational& y0, const ExactRational& y1) {
  const ExactRational dy = ZT_TRY(rational_difference(y1, y0));
  const ExactRational dx = ZT_TRY(rational_difference(x1, x0));
  // dx > 0 and reduced, so its reciprocal is reduced once the denominator fits.
  if (dx.denominator > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::unexpected(PureCalculusErrorKind::RationalOverflow);
  }
  const ExactRational reciprocal{static_cast<std::int64_t>(dx.denominator),
                                 static_cast<std::uint64_t>(dx.numerator)};
  return exact_rational_mul(dy, reciprocal);
}

PureValueClass real_scalar_class(const core::DimExponents& dimension) {
  return PureValueClass{std::nullopt, std::nullopt, dimension, core::ScalarDomain::Real};
}

// Steps 5 to 7 of the table calculus, over checked rows and slopes.
PureResult<PureOperatorDefinition> build_table_calculus(
    const std::vector<ExactRational>& axis, const std::vector<ExactRational>& samples,
    const std::vector<ExactRational>& slopes, const core::DimExponents& axis_dimension,
    const core::DimExponents& value_dimension, const core::DimExponents& slope_dimension,
    bool derivative, const std::array<ExactRational, 2>& validity) {
  const std::size_t n = axis.size();
  PureCalculusBuilder builder = ZT_TRY(
      new_pure_operator_builder(real_scalar_class(axis_dimension),
                                real_scalar_class(derivative ? slope_dimension : value_dimension)));
  const auto push = [&builder](CalculusNode node) {
    return push_calculus_node(builder, std::move(node));
  };

  const CalculusNodeId x = ZT_TRY(push(calculus::FormalComponent{0, {}}));
  std::vector<CalculusNodeId> knots;
  knots.reserve(n);
  for (const ExactRational& knot : axis) {
    auto knot_id = ZT_TRY(push(calculus::Rational{knot, axis_dimension}));
    knots.push_back(knot_id);
  }
  const CalculusNodeId lower = ZT_TRY(push(calculus::Rational{validity[0], axis_dimension}));
  const CalculusNodeId upper = ZT_TRY(push(calculus::Rational{validity[1], axis_dimension}));
  const CalculusNodeId above = ZT_TRY(push(
      calculus::Compare{derivative ? Comparison::Greater : Comparison::GreaterEqual, x, lower}));
  const CalculusNodeId below = ZT_TRY(
      push(calculus::Compare{derivative ? Comparison::Less : Comparison::LessEqual, x, upper}));
  CalculusNodeId guard = ZT_TRY(push(calculus::And{above, below}));
  if (derivative) {
    // The derivative is undefined at interior knots, where the slope jumps.
    for (std::size_t i = 1; i + 1 < n; ++i) {
      const CalculusNodeId off_knot =
          ZT_TRY(push(calculus::Compare{Comparison::NotEqual, x, knots[i]}));
      guard = ZT_TRY(push(calculus::And{guard, off_knot}));
    }
  }
  std::vector<CalculusNodeId> segments;
  segments.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const CalculusNodeId slope = ZT_TRY(push(calculus::Rational{slopes[i], slope_dimension}));
    if (derivative) {
      segments.push_back(slope);
      continue;
    }
    const CalculusNodeId minus_knot = ZT_TRY(push(calculus::Neg{knots[i]}));
    const CalculusNodeId offset = ZT_TRY(push(calculus::Add{x, minus_knot}));
    const CalculusNodeId rise = ZT_TRY(push(calculus::Mul{offset, slope}));
    const CalculusNodeId start = ZT_TRY(push(calculus::Rational{samples[i], value_dimension}));
    auto segment = ZT_TRY(push(calculus::Add{start, rise}));
    segments.push_back(segment);
  }
  CalculusNodeId expr = segments[n - 2];
  for (std::size_t i = n - 2; i-- > 0;) {
    const CalculusNodeId in_segment =
        ZT_TRY(push(calculus::Compare{Comparison::Less, x, knots[i + 1]}));
    expr = ZT_TRY(push(calculus::Select{in_segment, segments[i], expr}));
  }
  const CalculusNodeId root = ZT_TRY(push(calculus::Require{guard, expr}));
  return finish_pure_operator_definition(std::move(builder), root);
}

std::unexpected<core::Diagnostic> table_refusal(std::string_view message) {
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

std::unexpected<core::Diagnostic> table_refusal(std::string_view prefix,
                                                const PropertyTableError& error) {
  std::string message(prefix);
  message += property_table_error_text(error);
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

constexpr std::array<std::string_view, 3> kDerivativeProfileTexts = {"value_only", "first_partials",
                                                                     "first_open_intervals"};
constexpr std::string_view kTableProfileText = "piecewise_affine_open_intervals_v1";

}  // namespace

std::string_view property_derivative_profile_text(PropertyDerivativeProfile profile) {
  const auto index = static_cast<std::size_t>(profile);
  return index < kDerivativeProfileTexts.size() ? kDerivativeProfileTexts[index] : "value_only";
}

std::optional<PropertyDerivativeProfile> parse_property_derivative_profile(std::string_view text) {
  for (std::size_t i = 0; i < kDerivativeProfileTexts.size(); ++i) {
    if (kDerivativeProfileTexts[i] == text) return static_cast<PropertyDerivativeProfile>(i);
  }
  return std::nullopt;
}

std::string_view property_table_profile_text(PropertyTableProfile /*profile*/) {
  return kTableProfileText;
}

std::optional<PropertyTableProfile> parse_property_table_profile(std::string_view text) {
  if (text == kTableProfileText) return PropertyTableProfile::PiecewiseAffineOpenIntervalsV1;
  return std::nullopt;
}

const PureOperatorDefinition* property_release_calculus(const PropertyRelease& release) {
  return property_meaning_calculus(release.meaning);
}

const PureOperatorDefinition* property_meaning_calculus(const PropertyMeaning& meaning) {
  if (const auto* analytic = std::get_if<property_meaning::Analytic>(&meaning)) {
    return &analytic->definition;
  }
  if (const auto* table = std::get_if<property_meaning::Table>(&meaning)) {
    return &table->table->value;
  }
  return nullptr;
}

std::string property_table_error_text(const PropertyTableError& error) {
  const auto index = static_cast<std::size_t>(error.kind);
  std::string text(index < kTableErrorNames.size() ? kTableErrorNames[index] : "?");
  if (error.kind == TableKind::Calculus) {
    text += '(';
    text += pure_calculus_error_kind_name(error.calculus.kind);
    text += ')';
  }
  return text;
}

std::expected<ExactRational, PropertyTableError> table_value_from_f64(double value) {
  const std::optional<ExactRational> exact = exact_rational_from_f64(value);
  if (!exact) return table_error(TableKind::ExactValue);
  return *exact;
}

std::expected<PureOperatorDefinition, PropertyTableError> property_table_calculus(
    const std::vector<ExactRational>& axis, const std::vector<ExactRational>& samples,
    const core::DimExponents& axis_dimension, const core::DimExponents& value_dimension,
    bool derivative, const std::array<ExactRational, 2>& validity) {
  const std::size_t n = axis.size();
  if (n < kMinPropertyTableRows || n > kMaxPropertyTableRows || samples.size() != n) {
    return table_error(TableKind::Shape);
  }
  const auto slope_dimension = core::dim_exponents_quotient(value_dimension, axis_dimension);
  if (!slope_dimension) return calculus_error(PureCalculusErrorKind::ResultDimensionOverflow);
  std::vector<ExactRational> slopes;
  slopes.reserve(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!rational_less(axis[i], axis[i + 1])) return table_error(TableKind::Ordering);
    const auto slope = segment_slope(axis[i], axis[i + 1], samples[i], samples[i + 1]);
    if (!slope) return calculus_error(slope.error());
    slopes.push_back(*slope);
  }
  const auto& [lower, upper] = validity;
  if (!rational_less(lower, upper) || rational_less(lower, axis.front()) ||
      rational_less(axis.back(), upper)) {
    return table_error(TableKind::Validity);
  }
  auto definition = build_table_calculus(axis, samples, slopes, axis_dimension, value_dimension,
                                         *slope_dimension, derivative, validity);
  if (!definition) return calculus_error(definition.error());
  return std::move(*definition);
}

core::Expected<AcceptedRealTable> exact_property_table(
    ResolvedF64Array array, const core::DimExponents& axis_dimension,
    const core::DimExponents& value_dimension, const std::array<ExactRational, 2>& validity) {
  if (array.shape.size() != 2 || array.shape[1] != 2) {
    return table_refusal("property table requires shape [N,2] with axis then value columns");
  }
  const std::uint64_t rows = array.shape[0];
  if (rows < kMinPropertyTableRows || rows > kMaxPropertyTableRows ||
      array.values.size() != rows * 2) {
    return table_refusal("property table row count is outside its exact calculus bounds");
  }
  std::vector<ExactRational> axis;
  std::vector<ExactRational> samples;
  axis.reserve(rows);
  samples.reserve(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    const auto x = table_value_from_f64(array.values[2 * r]);
    if (!x) return table_refusal("property table axis cannot be represented exactly: ", x.error());
    const auto y = table_value_from_f64(array.values[2 * r + 1]);
    if (!y) {
      return table_refusal("property table sample cannot be represented exactly: ", y.error());
    }
    axis.push_back(*x);
    samples.push_back(*y);
  }
  auto value =
      property_table_calculus(axis, samples, axis_dimension, value_dimension, false, validity);
  if (!value) return table_refusal("invalid exact property table: ", value.error());
  auto derivative =
      property_table_calculus(axis, samples, axis_dimension, value_dimension, true, validity);
  if (!derivative) return table_refusal("invalid exact property table: ", derivative.error());
  return AcceptedRealTable{std::move(array),
                           axis_dimension,
                           value_dimension,
                           PropertyTableProfile::PiecewiseAffineOpenIntervalsV1,
                           validity,
                           std::move(*value),
                           std::move(*derivative)};
}

}  // namespace zentar::schema
