#pragma once
// Exact multivariate polynomials over a caller-chosen variable type, and the
// evaluation of a pure-operator definition over one polynomial per formal.
// Terms live in an ordered map so that like terms merge as they are produced
// and iteration order is deterministic. Size limits make every operation
// bounded; a product that could exceed them is refused before it starts.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/checked.hpp"
#include "schema/kernel/pure_operator/definition.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {

inline constexpr std::size_t kMaxPolynomialTerms = 16384;
inline constexpr std::size_t kMaxPolynomialFactors = 65536;

// A failed exact operation (RationalOverflow, InvalidRational) or a size
// limit. Its compact code numbers the calculus errors 0 to 16 as they are
// declared and LimitExceeded 17, so that layers above can continue the
// numbering.
struct PolynomialError {
  enum class Kind : std::uint8_t { Calculus = 0, LimitExceeded = 1 };
  Kind kind = Kind::LimitExceeded;
  PureCalculusError calculus;  // meaningful for Calculus only

  static constexpr std::uint16_t kLimitExceededCode = 17;
  static PolynomialError limit_exceeded() { return PolynomialError{Kind::LimitExceeded, {}}; }
  static PolynomialError from(PureCalculusError error) {
    return PolynomialError{Kind::Calculus, error};
  }
  std::uint16_t code() const {
    return kind == Kind::Calculus ? static_cast<std::uint16_t>(calculus.kind) : kLimitExceededCode;
  }
  friend bool operator==(const PolynomialError&, const PolynomialError&) = default;
};

template <class T>
using PolynomialResult = std::expected<T, PolynomialError>;

// V needs a total order (operator<) and copies.
template <class V>
class ExactPolynomial {
 public:
  // Variables sorted ascending; a variable occurring k times is its k-th
  // power; the empty monomial is the constant term.
  using Monomial = std::vector<V>;
  // Lexicographic order of monomials, a proper prefix first; coefficients
  // are never zero.
  using Terms = std::map<Monomial, ExactRational>;

  const Terms& terms() const { return terms_; }
  std::size_t term_count() const { return terms_.size(); }
  // The number of variable occurrences over all terms.
  std::size_t factor_count() const { return factor_count_; }
  bool is_zero() const { return terms_.empty(); }

  friend bool operator==(const ExactPolynomial& a, const ExactPolynomial& b) {
    return a.terms_ == b.terms_;
  }

  // Adds `coefficient` to the term of `monomial` (sorted first). A zero sum
  // removes the term; a new term beyond the limits is LimitExceeded. On
  // error the polynomial is unchanged.
  PolynomialResult<void> add_term(Monomial monomial, const ExactRational& coefficient) {
    if (!std::is_sorted(monomial.begin(), monomial.end()))
      std::sort(monomial.begin(), monomial.end());
    const auto found = terms_.find(monomial);
    ExactRational sum = coefficient;
    if (found != terms_.end()) {
      auto added = exact_rational_add(found->second, coefficient);
      if (!added) return std::unexpected(PolynomialError::from(added.error()));
      sum = *added;
    }
    if (sum.numerator == 0) {
      if (found != terms_.end()) {
        factor_count_ -= found->first.size();
        terms_.erase(found);
      }
      return {};
    }
    if (found != terms_.end()) {
      found->second = sum;
      return {};
    }
    if (terms_.size() >= kMaxPolynomialTerms ||
        monomial.size() > kMaxPolynomialFactors - factor_count_) {
      return std::unexpected(PolynomialError::limit_exceeded());
    }
    factor_count_ += monomial.size();
    terms_.emplace(std::move(monomial), sum);
    return {};
  }

 private:
  Terms terms_;
  std::size_t factor_count_ = 0;
};

template <class V>
ExactPolynomial<V> constant_polynomial(const ExactRational& coefficient) {
  ExactPolynomial<V> p;
  if (coefficient.numerator != 0) (void)p.add_term({}, coefficient);  // one term cannot fail
  return p;
}

template <class V>
ExactPolynomial<V> variable_polynomial(const V& variable) {
  ExactPolynomial<V> p;
  (void)p.add_term({variable}, ExactRational{1, 1});  // one term cannot fail
  return p;
}

template <class V>
PolynomialResult<void> add_polynomial_term(ExactPolynomial<V>& polynomial,
                                           typename ExactPolynomial<V>::Monomial monomial,
                                           const ExactRational& coefficient) {
  return polynomial.add_term(std::move(monomial), coefficient);
}

template <class V>
PolynomialResult<ExactPolynomial<V>> negate_polynomial(const ExactPolynomial<V>& p) {
  ExactPolynomial<V> out;
  for (const auto& [monomial, coefficient] : p.terms()) {
    auto negated = exact_rational_neg(coefficient);
    if (!negated) return std::unexpected(PolynomialError::from(negated.error()));
    ZT_TRY_VOID(out.add_term(monomial, *negated));  // same monomials: within the limits
  }
  return out;
}

template <class V>
PolynomialResult<ExactPolynomial<V>> add_polynomials(const ExactPolynomial<V>& a,
                                                     const ExactPolynomial<V>& b) {
  ExactPolynomial<V> out = a;
  for (const auto& [monomial, coefficient] : b.terms())
    ZT_TRY_VOID(out.add_term(monomial, coefficient));
  return out;
}

template <class V>
PolynomialResult<ExactPolynomial<V>> multiply_polynomials(const ExactPolynomial<V>& a,
                                                          const ExactPolynomial<V>& b) {
  // Before any work: the pair count, and the factor count of all pairwise
  // products before like terms merge.
  const auto pairs = core::checked_mul(a.term_count(), b.term_count());
  const auto left = core::checked_mul(b.term_count(), a.factor_count());
  const auto right = core::checked_mul(a.term_count(), b.factor_count());
  const auto factors = left && right ? core::checked_add(*left, *right) : std::nullopt;
  if (!pairs || *pairs > kMaxPolynomialTerms || !factors || *factors > kMaxPolynomialFactors) {
    return std::unexpected(PolynomialError::limit_exceeded());
  }
  ExactPolynomial<V> out;
  for (const auto& [ma, ca] : a.terms()) {
    for (const auto& [mb, cb] : b.terms()) {
      auto coefficient = exact_rational_mul(ca, cb);
      if (!coefficient) return std::unexpected(PolynomialError::from(coefficient.error()));
      typename ExactPolynomial<V>::Monomial monomial;
      monomial.reserve(ma.size() + mb.size());
      std::merge(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(monomial));
      ZT_TRY_VOID(out.add_term(std::move(monomial), *coefficient));
    }
  }
  return out;
}

// Evaluates a definition over one input polynomial per formal. `charge` is
// called with each node's polynomial right after it is formed and may end
// the evaluation with its own error (callers bound the total work with it).
// Outcome: a polynomial; nothing when the definition is not polynomial (a
// tensor formal or result, a wrong input count, an indexed component, or a
// Require, Boolean, Compare, Not, And, Or, Select, UnaryMath or
// KroneckerDelta node anywhere up to the first such node); or an error.
template <class V, class Charge>
PolynomialResult<std::optional<ExactPolynomial<V>>> evaluate_pure_polynomial(
    const PureOperatorDefinition& definition, std::span<const ExactPolynomial<V>> inputs,
    Charge&& charge) {
  using Poly = ExactPolynomial<V>;
  using Outcome = std::optional<Poly>;
  if (inputs.size() != definition.formals().size() || definition.result().spatial_rank) {
    return Outcome{};
  }
  for (const PureValueClass& formal : definition.formals()) {
    if (formal.spatial_rank) return Outcome{};
  }
  std::vector<Poly> values;
  values.reserve(definition.nodes().size());
  for (const CalculusNode& node : definition.nodes()) {
    // Operands name earlier nodes in a finished definition.
    const auto at = [&](CalculusNodeId id) -> const Poly& { return values[id]; };
    std::optional<PolynomialResult<Poly>> formed = std::visit(
        [&](const auto& n) -> std::optional<PolynomialResult<Poly>> {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, calculus::Rational>) {
            return constant_polynomial<V>(n.value);
          } else if constexpr (std::is_same_v<T, calculus::FormalComponent>) {
            if (!n.axes.empty()) return std::nullopt;
            return inputs[n.formal];
          } else if constexpr (std::is_same_v<T, calculus::BoundInput>) {
            return at(n.operand);
          } else if constexpr (std::is_same_v<T, calculus::Differentiated>) {
            return at(n.value);
          } else if constexpr (std::is_same_v<T, calculus::Neg>) {
            return negate_polynomial(at(n.operand));
          } else if constexpr (std::is_same_v<T, calculus::Add>) {
            return add_polynomials(at(n.left), at(n.right));
          } else if constexpr (std::is_same_v<T, calculus::Mul>) {
            return multiply_polynomials(at(n.left), at(n.right));
          } else {
            return std::nullopt;
          }
        },
        node);
    if (!formed) return Outcome{};
    if (!*formed) return std::unexpected(formed->error());
    ZT_TRY_VOID(charge(static_cast<const Poly&>(**formed)));
    values.push_back(std::move(**formed));
  }
  if (definition.root() >= values.size()) return Outcome{};
  return Outcome{values[definition.root()]};
}

}  // namespace zentar::schema
