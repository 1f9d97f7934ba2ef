#include "schema/kernel/pure_operator/dimensions.hpp"

#include <limits>

#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;
using Kind = PureCalculusErrorKind;

constexpr std::int64_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kI32Max = std::numeric_limits<std::int32_t>::max();

bool is_boolean(const CalculusNodeClass& c) {
  return c.scalar_domain == ScalarDomain::Boolean;
}
bool is_real(const CalculusNodeClass& c) {
  return c.scalar_domain == ScalarDomain::Real;
}

// Whether n/d fits the 32-bit exponent representation of DimExponents.
bool fits_dim_ratio(const ExactRational& r) {
  return r.denominator <= static_cast<std::uint64_t>(kI32Max) && r.numerator >= kI32Min &&
         r.numerator <= kI32Max;
}

// The bounds every new formal exponent must pass, in this order.
PureResult<void> check_exponent(const ExactRational& r) {
  const auto magnitude = static_cast<__int128>(
      r.numerator < 0 ? -static_cast<__int128>(r.numerator) : static_cast<__int128>(r.numerator));
  if (magnitude > static_cast<__int128>(kMaxFormalExponentMagnitude) * r.denominator) {
    return std::unexpected(Kind::FormalExponentLimit);
  }
  if (!fits_dim_ratio(r)) return std::unexpected(Kind::ResultDimensionOverflow);
  return {};
}

FormalDimensionMonomial zero_monomial(std::size_t formal_count, const core::DimExponents& fixed) {
  return FormalDimensionMonomial{fixed, std::vector<ExactRational>(formal_count)};
}

CalculusNodeClass constant_class(std::size_t formal_count, ScalarDomain domain,
                                 const core::DimExponents& fixed = {}) {
  return CalculusNodeClass{zero_monomial(formal_count, fixed), domain};
}

std::optional<ScalarDomain> join_domains(const CalculusNodeClass& a, const CalculusNodeClass& b) {
  if (a.scalar_domain == ScalarDomain::Complex || b.scalar_domain == ScalarDomain::Complex) {
    return ScalarDomain::Complex;
  }
  if (is_real(a) && is_real(b)) return ScalarDomain::Real;
  return std::nullopt;
}

// Product of two monomials: fixed parts multiplied, exponents added.
PureResult<FormalDimensionMonomial> monomial_product(const FormalDimensionMonomial& a,
                                                     const FormalDimensionMonomial& b) {
  const auto fixed = core::dim_exponents_product(a.fixed_dimension, b.fixed_dimension);
  if (!fixed) return std::unexpected(Kind::ResultDimensionOverflow);
  FormalDimensionMonomial out{*fixed, a.exponents};
  for (std::size_t i = 0; i < out.exponents.size() && i < b.exponents.size(); ++i) {
    out.exponents[i] = ZT_TRY(exact_rational_add(out.exponents[i], b.exponents[i]));
    ZT_TRY_VOID(check_exponent(out.exponents[i]));
  }
  return out;
}

// Quotient a / b: fixed parts divided, exponents subtracted.
PureResult<FormalDimensionMonomial> monomial_quotient(const FormalDimensionMonomial& a,
                                                      const FormalDimensionMonomial& b) {
  const auto fixed = core::dim_exponents_quotient(a.fixed_dimension, b.fixed_dimension);
  if (!fixed) return std::unexpected(Kind::ResultDimensionOverflow);
  FormalDimensionMonomial out{*fixed, a.exponents};
  for (std::size_t i = 0; i < out.exponents.size() && i < b.exponents.size(); ++i) {
    const ExactRational negated = ZT_TRY(exact_rational_neg(b.exponents[i]));
    out.exponents[i] = ZT_TRY(exact_rational_add(out.exponents[i], negated));
    ZT_TRY_VOID(check_exponent(out.exponents[i]));
  }
  return out;
}

// The monomial raised to p/q (1/2 for Sqrt, 2 for Abs2).
PureResult<FormalDimensionMonomial> monomial_power(const FormalDimensionMonomial& a, std::int32_t p,
                                                   std::int32_t q) {
  const auto fixed = core::dim_exponents_power(a.fixed_dimension, p, q);
  if (!fixed) return std::unexpected(Kind::ResultDimensionOverflow);
  const ExactRational factor = ZT_TRY(new_exact_rational(p, q));
  FormalDimensionMonomial out{*fixed, a.exponents};
  for (ExactRational& e : out.exponents) {
    e = ZT_TRY(exact_rational_mul(e, factor));
    ZT_TRY_VOID(check_exponent(e));
  }
  return out;
}

class Deriver {
 public:
  Deriver(std::span<const PureValueClass> formals, std::span<const CalculusNode> nodes)
      : formals_(formals), nodes_(nodes) {}

  PureResult<std::vector<CalculusNodeClass>> run() {
    classes_.reserve(nodes_.size());
    for (const CalculusNode& node : nodes_) {
      bool resolve_check = true;
      CalculusNodeClass cls =
          ZT_TRY(std::visit([&](const auto& n) { return derive(n, resolve_check); }, node));
      // The stored class stays unresolved; resolving it only proves that
      // every argument dimension the formals allow keeps it in range.
      if (resolve_check && !resolve_dimension_monomial(formals_, cls.dimension)) {
        return std::unexpected(Kind::ResultDimensionOverflow);
      }
      classes_.push_back(std::move(cls));
    }
    return std::move(classes_);
  }

 private:
  using Result = PureResult<CalculusNodeClass>;

  PureResult<const CalculusNodeClass*> operand(CalculusNodeId id) const {
    if (id >= classes_.size()) return std::unexpected(Kind::InvalidNode);
    return &classes_[id];
  }

  std::size_t formal_count() const { return formals_.size(); }

  PureResult<void> equal(const CalculusNodeClass& a, const CalculusNodeClass& b) const {
    return dimension_monomials_equal(formals_, a.dimension, b.dimension);
  }

  Result derive(const calculus::Rational& n, bool&) const {
    return constant_class(formal_count(), ScalarDomain::Real, n.dimension);
  }
  Result derive(const calculus::Boolean&, bool&) const {
    return constant_class(formal_count(), ScalarDomain::Boolean);
  }
  Result derive(const calculus::KroneckerDelta&, bool&) const {
    return constant_class(formal_count(), ScalarDomain::Real);
  }
  Result derive(const calculus::FormalComponent& n, bool&) const {
    if (n.formal >= formal_count())
      return std::unexpected(PureCalculusError::invalid_formal(n.formal));
    CalculusNodeClass cls{zero_monomial(formal_count(), {}), formals_[n.formal].scalar_domain};
    cls.dimension.exponents[n.formal] = ExactRational{1, 1};
    return cls;
  }
  Result derive(const calculus::BoundInput& n, bool&) const {
    const CalculusNodeClass* x = ZT_TRY(operand(n.operand));
    return *x;
  }
  Result derive(const calculus::Neg& n, bool&) const {
    const CalculusNodeClass* x = ZT_TRY(operand(n.operand));
    if (is_boolean(*x)) return std::unexpected(Kind::FormalTypeMismatch);
    return *x;
  }
  Result derive(const calculus::Not& n, bool&) const {
    const CalculusNodeClass* x = ZT_TRY(operand(n.operand));
    if (!is_boolean(*x)) return std::unexpected(Kind::FormalTypeMismatch);
    return *x;
  }
  Result logical(CalculusNodeId left, CalculusNodeId right) const {
    const CalculusNodeClass* a = ZT_TRY(operand(left));
    const CalculusNodeClass* b = ZT_TRY(operand(right));
    if (!is_boolean(*a) || !is_boolean(*b)) return std::unexpected(Kind::FormalTypeMismatch);
    return *a;
  }
  Result derive(const calculus::And& n, bool&) const { return logical(n.left, n.right); }
  Result derive(const calculus::Or& n, bool&) const { return logical(n.left, n.right); }
  Result derive(const calculus::Require& n, bool&) const {
    const CalculusNodeClass* condition = ZT_TRY(operand(n.condition));
    if (!is_boolean(*condition)) return std::unexpected(Kind::FormalTypeMismatch);
    auto result = ZT_TRY(operand(n.value));
    return *result;
  }
  Result derive(const calculus::Compare& n, bool&) const {
    const CalculusNodeClass* a = ZT_TRY(operand(n.left));
    const CalculusNodeClass* b = ZT_TRY(operand(n.right));
    if (is_real(*a) && is_real(*b)) {
      ZT_TRY_VOID(equal(*a, *b));
    } else if (!(is_boolean(*a) && is_boolean(*b) &&
                 (n.comparison == Comparison::Equal || n.comparison == Comparison::NotEqual))) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    return constant_class(formal_count(), ScalarDomain::Boolean);
  }
  Result derive(const calculus::Select& n, bool&) const {
    const CalculusNodeClass* condition = ZT_TRY(operand(n.condition));
    if (!is_boolean(*condition)) return std::unexpected(Kind::FormalTypeMismatch);
    const CalculusNodeClass* then_value = ZT_TRY(operand(n.then_value));
    const CalculusNodeClass* else_value = ZT_TRY(operand(n.else_value));
    if (then_value->scalar_domain != else_value->scalar_domain) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    ZT_TRY_VOID(equal(*then_value, *else_value));
    return *then_value;
  }
  Result derive(const calculus::Add& n, bool&) const {
    const CalculusNodeClass* a = ZT_TRY(operand(n.left));
    const CalculusNodeClass* b = ZT_TRY(operand(n.right));
    if (is_boolean(*a) || is_boolean(*b)) return std::unexpected(Kind::FormalTypeMismatch);
    ZT_TRY_VOID(equal(*a, *b));
    return CalculusNodeClass{a->dimension, join_domains(*a, *b)};
  }
  Result derive(const calculus::Mul& n, bool&) const {
    const CalculusNodeClass* a = ZT_TRY(operand(n.left));
    const CalculusNodeClass* b = ZT_TRY(operand(n.right));
    if (is_boolean(*a) || is_boolean(*b)) return std::unexpected(Kind::FormalTypeMismatch);
    auto product = ZT_TRY(monomial_product(a->dimension, b->dimension));
    return CalculusNodeClass{std::move(product), join_domains(*a, *b)};
  }
  Result derive(const calculus::UnaryMath& n, bool& resolve_check) const {
    const CalculusNodeClass* x = ZT_TRY(operand(n.operand));
    if (!is_real(*x)) return std::unexpected(Kind::FormalTypeMismatch);
    switch (n.function) {
      case UnaryMathFunction::Sin:
      case UnaryMathFunction::Cos:
      case UnaryMathFunction::Exp:
      case UnaryMathFunction::Log: {
        resolve_check = false;
        // Dimensionless for every argument the formals admit, not just some.
        const FormalDimensionMonomial resolved =
            ZT_TRY(resolve_dimension_monomial(formals_, x->dimension));
        if (!resolved.fixed_dimension.is_dimensionless()) {
          return std::unexpected(Kind::FormalTypeMismatch);
        }
        for (const ExactRational& e : resolved.exponents) {
          if (e.numerator != 0) return std::unexpected(Kind::FormalTypeMismatch);
        }
        return constant_class(formal_count(), ScalarDomain::Real);
      }
      case UnaryMathFunction::Sqrt: {
        auto power = ZT_TRY(monomial_power(x->dimension, 1, 2));
        return CalculusNodeClass{std::move(power), ScalarDomain::Real};
      }
      case UnaryMathFunction::Abs2: {
        auto dimension = ZT_TRY(monomial_power(x->dimension, 2, 1));
        return CalculusNodeClass{std::move(dimension), ScalarDomain::Real};
      }
      case UnaryMathFunction::Arg:
        resolve_check = false;
        return constant_class(formal_count(), ScalarDomain::Real);
      case UnaryMathFunction::Conj:
      case UnaryMathFunction::Real:
      case UnaryMathFunction::Imag:
      case UnaryMathFunction::Abs:
        resolve_check = false;
        return *x;
    }
    return std::unexpected(Kind::InvalidNode);  // a function value outside the enumeration
  }
  Result derive(const calculus::Differentiated& n, bool&) const {
    const CalculusNodeClass* value = ZT_TRY(operand(n.value));
    const CalculusNodeClass* source = ZT_TRY(operand(n.source));
    const CalculusNodeClass* wrt = ZT_TRY(operand(n.wrt));
    if (is_boolean(*value) || is_boolean(*source) || is_boolean(*wrt)) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
    const FormalDimensionMonomial expected =
        ZT_TRY(monomial_quotient(source->dimension, wrt->dimension));
    ZT_TRY_VOID(dimension_monomials_equal(formals_, value->dimension, expected));
    return *value;
  }

  std::span<const PureValueClass> formals_;
  std::span<const CalculusNode> nodes_;
  std::vector<CalculusNodeClass> classes_;
};

}  // namespace

PureResult<std::vector<CalculusNodeClass>> derive_pure_operator_dimensions(
    std::span<const PureValueClass> formals, std::span<const CalculusNode> nodes) {
  return Deriver(formals, nodes).run();
}

PureResult<CalculusNodeClass> derive_root_class(std::span<const PureValueClass> formals,
                                                std::span<const CalculusNode> nodes,
                                                CalculusNodeId root) {
  std::vector<CalculusNodeClass> classes = ZT_TRY(derive_pure_operator_dimensions(formals, nodes));
  if (root >= classes.size()) return std::unexpected(Kind::InvalidNode);
  if (is_boolean(classes[root])) return std::unexpected(Kind::FormalTypeMismatch);
  return std::move(classes[root]);
}

PureResult<std::optional<ScalarDomain>> derive_root_scalar_domain(
    std::span<const PureValueClass> formals, std::span<const CalculusNode> nodes,
    CalculusNodeId root) {
  const std::vector<CalculusNodeClass> classes =
      ZT_TRY(derive_pure_operator_dimensions(formals, nodes));
  if (root >= classes.size()) return std::unexpected(Kind::InvalidNode);
  return classes[root].scalar_domain;
}

PureResult<FormalDimensionMonomial> resolve_dimension_monomial(
    std::span<const PureValueClass> formals, const FormalDimensionMonomial& monomial) {
  FormalDimensionMonomial out = monomial;
  for (std::size_t i = 0; i < out.exponents.size() && i < formals.size(); ++i) {
    if (!formals[i].dimension) continue;
    const ExactRational e = out.exponents[i];
    if (!fits_dim_ratio(e)) return std::unexpected(Kind::ResultDimensionOverflow);
    const auto power =
        core::dim_exponents_power(*formals[i].dimension, static_cast<std::int32_t>(e.numerator),
                                  static_cast<std::int32_t>(e.denominator));
    if (!power) return std::unexpected(Kind::ResultDimensionOverflow);
    const auto product = core::dim_exponents_product(out.fixed_dimension, *power);
    if (!product) return std::unexpected(Kind::ResultDimensionOverflow);
    out.fixed_dimension = *product;
    out.exponents[i] = ExactRational{0, 1};
  }
  return out;
}

PureResult<void> dimension_monomials_equal(std::span<const PureValueClass> formals,
                                           const FormalDimensionMonomial& first,
                                           const FormalDimensionMonomial& second) {
  const FormalDimensionMonomial a = ZT_TRY(resolve_dimension_monomial(formals, first));
  const FormalDimensionMonomial b = ZT_TRY(resolve_dimension_monomial(formals, second));
  if (a != b) return std::unexpected(Kind::AdditiveDimensionMismatch);
  return {};
}

PureResult<void> check_result_dimension(std::span<const PureValueClass> formals,
                                        const PureValueClass& result,
                                        const FormalDimensionMonomial& root) {
  if (!result.dimension) return {};
  const FormalDimensionMonomial resolved = ZT_TRY(resolve_dimension_monomial(formals, root));
  if (resolved.fixed_dimension != *result.dimension) {
    return std::unexpected(Kind::AdditiveDimensionMismatch);
  }
  for (const ExactRational& e : resolved.exponents) {
    if (e.numerator != 0) return std::unexpected(Kind::AdditiveDimensionMismatch);
  }
  return {};
}

PureResult<void> check_scalar_calculus_profile(std::span<const PureValueClass> formals,
                                               const PureValueClass& result,
                                               std::span<const CalculusNode> nodes) {
  bool restricted = false;
  for (const CalculusNode& node : nodes) {
    restricted = !(std::holds_alternative<calculus::Rational>(node) ||
                   std::holds_alternative<calculus::FormalComponent>(node) ||
                   std::holds_alternative<calculus::KroneckerDelta>(node) ||
                   std::holds_alternative<calculus::BoundInput>(node) ||
                   std::holds_alternative<calculus::Neg>(node) ||
                   std::holds_alternative<calculus::Add>(node) ||
                   std::holds_alternative<calculus::Mul>(node));
    if (restricted) break;
  }
  if (!restricted) return {};
  const auto real_scalar = [](const PureValueClass& c) {
    return !c.spatial_rank && c.dimension && c.scalar_domain == ScalarDomain::Real;
  };
  for (const PureValueClass& formal : formals) {
    if (!real_scalar(formal)) return std::unexpected(Kind::FormalTypeMismatch);
  }
  if (!real_scalar(result)) return std::unexpected(Kind::FormalTypeMismatch);
  return {};
}

}  // namespace zentar::schema
