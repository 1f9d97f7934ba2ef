#include "schema/kernel/pure_operator/tensor.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "schema/kernel/pure_operator/builder.hpp"

namespace zentar::schema {
namespace {

using Kind = PureCalculusErrorKind;
using namespace calculus;

PureValueClass tensor_class(std::uint16_t rank, std::uint32_t extent) {
  PureValueClass cls;
  if (rank != 0) {
    cls.spatial_rank = rank;
    cls.spatial_extent = extent;
  }
  return cls;
}

PureValueClass rank_only_class(std::uint16_t rank) {
  PureValueClass cls;
  cls.spatial_rank = rank;
  return cls;
}

constexpr CalculusAxis fixed(std::uint32_t index) {
  return FixedAxis{index};
}
constexpr CalculusAxis result(std::uint16_t axis) {
  return ResultAxis{axis};
}

// Pushes the fixed node lists; the first refusal of the builder is kept and
// every later push is skipped, so a constructor reads as its node list.
class Emitter {
 public:
  explicit Emitter(PureCalculusBuilder builder) : builder_(std::move(builder)) {}

  CalculusNodeId push(CalculusNode node) {
    if (!error_) {
      auto id = push_calculus_node(builder_, std::move(node));
      if (id) return *id;
      error_ = id.error();
    }
    return 0;
  }
  CalculusNodeId component(std::uint16_t formal, std::vector<CalculusAxis> axes) {
    return push(FormalComponent{formal, std::move(axes)});
  }
  CalculusNodeId delta(CalculusAxis a, CalculusAxis b) { return push(KroneckerDelta{a, b}); }
  CalculusNodeId neg(CalculusNodeId x) { return push(Neg{x}); }
  CalculusNodeId add(CalculusNodeId a, CalculusNodeId b) { return push(Add{a, b}); }
  CalculusNodeId mul(CalculusNodeId a, CalculusNodeId b) { return push(Mul{a, b}); }

  // Adds `term` to the running sum, which the first term starts.
  void accumulate(std::optional<CalculusNodeId>& sum, CalculusNodeId term) {
    sum = sum ? add(*sum, term) : term;
  }

  // The definition rooted at the last node pushed.
  PureResult<PureOperatorDefinition> finish() && {
    if (error_) return std::unexpected(*error_);
    const auto root = static_cast<CalculusNodeId>(builder_.node_count() - 1);
    return finish_pure_operator_definition(std::move(builder_), root);
  }

 private:
  PureCalculusBuilder builder_;
  std::optional<PureCalculusError> error_;
};

PureResult<Emitter> emitter(std::vector<PureValueClass> formals, PureValueClass result_class) {
  auto operator_builder = ZT_TRY(new_pure_operator_builder(formals, std::move(result_class)));
  return Emitter(std::move(operator_builder));
}

// Sum over k of delta(R0, Fk) * term(k): the vector whose component k is
// term(k). The term nodes of each k come before its delta.
template <class Term>
void sum_of_delta_terms(Emitter& e, Term&& term) {
  std::optional<CalculusNodeId> sum;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const CalculusNodeId value = term(k);
    const CalculusNodeId d = e.delta(result(0), fixed(k));
    e.accumulate(sum, e.mul(d, value));
  }
}

// The 2-d rotation shared by the rotated gradient and the 2-d Levi-Civita
// operator: component 0 is A[1], component 1 is -A[0].
PureResult<PureOperatorDefinition> rotation_2d() {
  Emitter e = ZT_TRY(emitter({tensor_class(1, 2)}, tensor_class(1, 2)));
  const CalculusNodeId a1 = e.component(0, {fixed(1)});
  const CalculusNodeId a0 = e.component(0, {fixed(0)});
  const CalculusNodeId minus_a0 = e.neg(a0);
  const CalculusNodeId d0 = e.delta(result(0), fixed(0));
  const CalculusNodeId d1 = e.delta(result(0), fixed(1));
  const CalculusNodeId first = e.mul(d0, a1);
  const CalculusNodeId second = e.mul(d1, minus_a0);
  e.add(first, second);
  return std::move(e).finish();
}

// A[F(j), F(i)] - A[F(i), F(j)], the antisymmetric difference of a gradient.
CalculusNodeId curl_difference(Emitter& e, std::uint32_t i, std::uint32_t j) {
  const CalculusNodeId a = e.component(0, {fixed(j), fixed(i)});
  const CalculusNodeId b = e.component(0, {fixed(i), fixed(j)});
  return e.add(a, e.neg(b));
}

}  // namespace

PureResult<PureOperatorDefinition> cross_product_operator() {
  Emitter e = ZT_TRY(emitter({tensor_class(1, 3), tensor_class(1, 3)}, tensor_class(1, 3)));
  sum_of_delta_terms(e, [&](std::uint32_t k) {
    const std::uint32_t i = (k + 1) % 3;
    const std::uint32_t j = (k + 2) % 3;
    const CalculusNodeId ai = e.component(0, {fixed(i)});
    const CalculusNodeId bj = e.component(1, {fixed(j)});
    const CalculusNodeId aj = e.component(0, {fixed(j)});
    const CalculusNodeId bi = e.component(1, {fixed(i)});
    const CalculusNodeId plus = e.mul(ai, bj);
    const CalculusNodeId minus = e.mul(aj, bi);
    return e.add(plus, e.neg(minus));
  });
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> gradient_curl_operator(std::uint32_t spatial_dimension,
                                                          std::uint32_t form_degree) {
  if (spatial_dimension == 2 && form_degree == 0) return rotation_2d();
  if (spatial_dimension == 2 && form_degree == 1) {
    Emitter e = ZT_TRY(emitter({tensor_class(2, 2)}, PureValueClass{}));
    curl_difference(e, 0, 1);
    return std::move(e).finish();
  }
  if (spatial_dimension == 3 && form_degree == 1) {
    Emitter e = ZT_TRY(emitter({tensor_class(2, 3)}, tensor_class(1, 3)));
    sum_of_delta_terms(
        e, [&](std::uint32_t k) { return curl_difference(e, (k + 1) % 3, (k + 2) % 3); });
    return std::move(e).finish();
  }
  return std::unexpected(Kind::FormalTypeMismatch);
}

PureResult<PureOperatorDefinition> levi_civita_operator(std::uint32_t spatial_dimension) {
  if (spatial_dimension == 2) return rotation_2d();
  if (spatial_dimension != 3) return std::unexpected(Kind::FormalTypeMismatch);
  // Entry (r0, r1) is the sum over the cyclic (i, j, m) of
  // (delta(r0, i) delta(r1, j) - delta(r0, j) delta(r1, i)) * A[m].
  Emitter e = ZT_TRY(emitter({tensor_class(1, 3)}, tensor_class(2, 3)));
  std::optional<CalculusNodeId> sum;
  for (std::uint32_t i = 0; i < 3; ++i) {
    const std::uint32_t j = (i + 1) % 3;
    const CalculusNodeId am = e.component(0, {fixed((i + 2) % 3)});
    const CalculusNodeId d0i = e.delta(result(0), fixed(i));
    const CalculusNodeId d1j = e.delta(result(1), fixed(j));
    const CalculusNodeId d0j = e.delta(result(0), fixed(j));
    const CalculusNodeId d1i = e.delta(result(1), fixed(i));
    const CalculusNodeId plus = e.mul(d0i, d1j);
    const CalculusNodeId minus = e.mul(d0j, d1i);
    const CalculusNodeId symbol = e.add(plus, e.neg(minus));
    e.accumulate(sum, e.mul(symbol, am));
  }
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> matrix_trace_operator(std::uint32_t n) {
  if (n == 0) return std::unexpected(Kind::InvalidResultRule);
  if (n > kMaxTraceExtent) return std::unexpected(Kind::NodeLimit);
  Emitter e = ZT_TRY(emitter({tensor_class(2, n)}, PureValueClass{}));
  std::optional<CalculusNodeId> sum;
  for (std::uint32_t i = 0; i < n; ++i) e.accumulate(sum, e.component(0, {fixed(i), fixed(i)}));
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> componentwise_product_operator(std::uint32_t extent,
                                                                  std::uint16_t rank) {
  if (rank > kMaxTensorRank || extent == 0) return std::unexpected(Kind::InvalidResultRule);
  const PureValueClass cls = tensor_class(rank, extent);
  Emitter e = ZT_TRY(emitter({cls, cls}, cls));
  std::vector<CalculusAxis> axes;
  for (std::uint16_t k = 0; k < rank; ++k) axes.push_back(result(k));
  const CalculusNodeId a = e.component(0, axes);
  const CalculusNodeId b = e.component(1, std::move(axes));
  e.mul(a, b);
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> component_operator(std::uint32_t extent,
                                                      std::span<const std::uint32_t> indices) {
  if (indices.size() > kMaxTensorAxisList) return std::unexpected(Kind::InvalidResultRule);
  if (indices.empty()) return std::unexpected(Kind::FormalComponentRank);
  for (const std::uint32_t index : indices) {
    if (index >= extent) return std::unexpected(Kind::FormalComponentRank);
  }
  if (indices.size() > kMaxTensorRank || extent == 0) {
    return std::unexpected(Kind::InvalidResultRule);
  }
  const auto rank = static_cast<std::uint16_t>(indices.size());
  Emitter e = ZT_TRY(emitter({tensor_class(rank, extent)}, PureValueClass{}));
  std::vector<CalculusAxis> axes;
  for (const std::uint32_t index : indices) axes.push_back(fixed(index));
  e.component(0, std::move(axes));
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> permutation_operator(
    std::uint32_t extent, std::span<const std::uint16_t> permutation) {
  if (permutation.size() > kMaxTensorRank || extent == 0) {
    return std::unexpected(Kind::InvalidResultRule);
  }
  const auto rank = static_cast<std::uint16_t>(permutation.size());
  std::vector<CalculusAxis> axes(rank);
  std::vector<bool> used(rank, false);
  for (std::uint16_t i = 0; i < rank; ++i) {
    const std::uint16_t p = permutation[i];
    if (p >= rank || used[p]) return std::unexpected(Kind::ResultAxisOutOfRange);
    used[p] = true;
    axes[p] = result(i);
  }
  const PureValueClass cls = tensor_class(rank, extent);
  Emitter e = ZT_TRY(emitter({cls}, cls));
  e.component(0, std::move(axes));
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> contraction_operator(std::uint32_t extent,
                                                        std::uint16_t left_rank,
                                                        std::uint16_t right_rank,
                                                        std::span<const ContractedAxes> pairs) {
  if (left_rank > kMaxTensorRank || extent == 0 || right_rank > kMaxTensorRank) {
    return std::unexpected(Kind::InvalidResultRule);
  }
  // pair_of[axis]: the pair that contracts the axis, or none.
  constexpr std::size_t kFree = SIZE_MAX;
  std::vector<std::size_t> left_pair(left_rank, kFree);
  std::vector<std::size_t> right_pair(right_rank, kFree);
  for (std::size_t m = 0; m < pairs.size(); ++m) {
    const ContractedAxes& pair = pairs[m];
    if (pair.left >= left_rank || pair.right >= right_rank || left_pair[pair.left] != kFree ||
        right_pair[pair.right] != kFree) {
      return std::unexpected(Kind::ResultAxisOutOfRange);
    }
    left_pair[pair.left] = m;
    right_pair[pair.right] = m;
  }
  // Every axis is contracted at most once, so there are at most four pairs.
  const std::uint32_t result_rank =
      std::uint32_t{left_rank} + right_rank - 2 * static_cast<std::uint32_t>(pairs.size());
  if (result_rank > kMaxTensorRank) return std::unexpected(Kind::InvalidResultRule);
  std::uint64_t terms = 1;
  for (std::size_t m = 0; m < pairs.size(); ++m) {
    terms *= extent;  // at most 1024 * 2^32 before the check stops the loop
    if (terms > kMaxContractionTerms) return std::unexpected(Kind::NodeLimit);
  }

  const auto rank = static_cast<std::uint16_t>(result_rank);
  Emitter e = ZT_TRY(emitter({tensor_class(left_rank, extent), tensor_class(right_rank, extent)},
                             tensor_class(rank, extent)));
  std::vector<std::uint32_t> digits(pairs.size(), 0);
  std::optional<CalculusNodeId> sum;
  for (std::uint64_t t = 0; t < terms; ++t) {
    // The first pair is the most significant digit of t in base `extent`.
    std::uint64_t rest = t;
    for (std::size_t m = pairs.size(); m-- > 0;) {
      digits[m] = static_cast<std::uint32_t>(rest % extent);
      rest /= extent;
    }
    std::uint16_t free_axis = 0;
    const auto axes_of = [&](const std::vector<std::size_t>& pair_of) {
      std::vector<CalculusAxis> axes;
      for (const std::size_t m : pair_of) {
        axes.push_back(m == kFree ? result(free_axis++) : fixed(digits[m]));
      }
      return axes;
    };
    const CalculusNodeId a = e.component(0, axes_of(left_pair));
    const CalculusNodeId b = e.component(1, axes_of(right_pair));
    e.accumulate(sum, e.mul(a, b));
  }
  return std::move(e).finish();
}

PureResult<PureOperatorDefinition> symmetric_part_operator() {
  Emitter e = ZT_TRY(emitter({rank_only_class(2)}, rank_only_class(2)));
  const CalculusNodeId a = e.component(0, {result(0), result(1)});
  const CalculusNodeId at = e.component(0, {result(1), result(0)});
  const CalculusNodeId sum = e.add(a, at);
  const CalculusNodeId half = e.push(Rational{ExactRational{1, 2}, {}});
  e.mul(half, sum);
  return std::move(e).finish();
}

}  // namespace zentar::schema
