#include "schema/kernel/pure_operator/builder.hpp"

#include <algorithm>
#include <limits>

#include "core/sha256.hpp"
#include "schema/kernel/pure_operator/derivative.hpp"
#include "schema/kernel/pure_operator/dimensions.hpp"
#include "schema/kernel/pure_operator/encoding.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {
namespace {

using core::ScalarDomain;
using Kind = PureCalculusErrorKind;

// Reduced form is what the dimension operations return; a hand-made value in
// another form would compare unequal to an equal dimension and encode
// differently.
bool dimension_is_normal(const core::DimExponents& dim) {
  std::array<std::array<std::int32_t, 2>, core::kBaseDimensionCount> ratios{};
  for (std::size_t i = 0; i < core::kBaseDimensionCount; ++i) {
    ratios[i] = {dim.values[i].num, dim.values[i].den};
  }
  const auto normal = core::dim_exponents_from_ratios(ratios);
  return normal && *normal == dim;
}

bool class_is_portable(const PureValueClass& cls) {
  if (cls.spatial_rank == std::uint16_t{0}) return false;
  if (cls.spatial_extent == std::uint32_t{0}) return false;
  if (cls.spatial_extent && !cls.spatial_rank) return false;
  if (cls.scalar_domain && *cls.scalar_domain != ScalarDomain::Real &&
      *cls.scalar_domain != ScalarDomain::Complex) {
    return false;
  }
  return !cls.dimension || dimension_is_normal(*cls.dimension);
}

std::uint32_t rank_of(const PureValueClass& cls) {
  return cls.spatial_rank.value_or(0);
}

PureResult<void> check_result_axis(const CalculusAxis& axis, std::uint32_t result_rank) {
  if (const auto* r = std::get_if<ResultAxis>(&axis); r && r->axis >= result_rank) {
    return std::unexpected(Kind::ResultAxisOutOfRange);
  }
  return {};
}

PureResult<void> check_fields(const PureCalculusBuilder& b, const calculus::FormalComponent& n) {
  if (n.formal >= b.formals().size()) {
    return std::unexpected(PureCalculusError::invalid_formal(n.formal));
  }
  const PureValueClass& formal = b.formals()[n.formal];
  if (n.axes.size() != rank_of(formal)) return std::unexpected(Kind::FormalComponentRank);
  for (const CalculusAxis& axis : n.axes) ZT_TRY_VOID(check_result_axis(axis, rank_of(b.result())));
  for (const CalculusAxis& axis : n.axes) {
    const auto* fixed = std::get_if<FixedAxis>(&axis);
    if (fixed && formal.spatial_extent && fixed->index >= *formal.spatial_extent) {
      return std::unexpected(Kind::FormalTypeMismatch);
    }
  }
  return {};
}

PureResult<void> check_fields(const PureCalculusBuilder& b, const calculus::KroneckerDelta& n) {
  ZT_TRY_VOID(check_result_axis(n.first, rank_of(b.result())));
  return check_result_axis(n.second, rank_of(b.result()));
}

// Constants are stored and hashed as given, so only the reduced form (the
// one exact arithmetic produces) is admitted; a zero denominator would make
// every later operation on the constant meaningless.
PureResult<void> check_fields(const PureCalculusBuilder&, const calculus::Rational& n) {
  if (n.value.denominator == 0) return std::unexpected(Kind::InvalidRational);
  if (!exact_rational_is_reduced(n.value) || !dimension_is_normal(n.dimension)) {
    return std::unexpected(Kind::InvalidNode);
  }
  return {};
}

PureResult<void> check_fields(const PureCalculusBuilder&, const calculus::Compare& n) {
  if (static_cast<std::uint8_t>(n.comparison) >
      static_cast<std::uint8_t>(Comparison::GreaterEqual)) {
    return std::unexpected(Kind::InvalidNode);
  }
  return {};
}

PureResult<void> check_fields(const PureCalculusBuilder&, const calculus::UnaryMath& n) {
  if (static_cast<std::uint8_t>(n.function) > static_cast<std::uint8_t>(UnaryMathFunction::Arg)) {
    return std::unexpected(Kind::InvalidNode);
  }
  return {};
}

template <class T>
PureResult<void> check_fields(const PureCalculusBuilder&, const T&) {
  return {};
}

// Operand ids in field order.
struct Operands {
  std::array<CalculusNodeId, 3> ids{};
  std::size_t count = 0;
};

Operands operands_of(const CalculusNode& node) {
  return std::visit(
      [](const auto& n) -> Operands {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, calculus::Require>) {
          return {{n.condition, n.value}, 2};
        } else if constexpr (std::is_same_v<T, calculus::Compare> ||
                             std::is_same_v<T, calculus::And> || std::is_same_v<T, calculus::Or> ||
                             std::is_same_v<T, calculus::Add> || std::is_same_v<T, calculus::Mul>) {
          return {{n.left, n.right}, 2};
        } else if constexpr (std::is_same_v<T, calculus::Select>) {
          return {{n.condition, n.then_value, n.else_value}, 3};
        } else if constexpr (std::is_same_v<T, calculus::Differentiated>) {
          return {{n.value, n.source, n.wrt}, 3};
        } else if constexpr (std::is_same_v<T, calculus::Not> ||
                             std::is_same_v<T, calculus::UnaryMath> ||
                             std::is_same_v<T, calculus::BoundInput> ||
                             std::is_same_v<T, calculus::Neg>) {
          return {{n.operand}, 1};
        } else {
          return {};
        }
      },
      node);
}

bool is_real_domain(ScalarDomain d) {
  return d == ScalarDomain::Real;
}

// The derivative check of a Differentiated push: the recorded value must be,
// structurally, the derivative the builder itself would build.
PureResult<void> prove_derivative(const PureCalculusBuilder& builder,
                                  const calculus::Differentiated& n) {
  const std::vector<CalculusNodeClass> classes =
      ZT_TRY(derive_pure_operator_dimensions(builder.formals(), builder.nodes()));
  const auto [wrt_domain, wrt_dim] =
      ZT_TRY(calculus_node_value_class(builder.formals(), classes, n.wrt));
  const auto [source_domain, source_dim] =
      ZT_TRY(calculus_node_value_class(builder.formals(), classes, n.source));
  const CalculusNode& wrt_node = builder.nodes()[n.wrt];
  DerivativeInput input;
  if (std::holds_alternative<calculus::BoundInput>(wrt_node)) {
    input = BoundInputSelection{n.wrt};
  } else if (const auto* fc = std::get_if<calculus::FormalComponent>(&wrt_node);
             fc && fc->axes.empty()) {
    input = FormalSelection{fc->formal};
  } else {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  if (!is_real_domain(wrt_domain) || !is_real_domain(source_domain)) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  const auto derivative_dim = core::dim_exponents_quotient(source_dim, wrt_dim);
  if (!derivative_dim) return std::unexpected(Kind::ResultDimensionOverflow);
  const std::size_t shared = static_cast<std::size_t>(n.source) + 1;
  const PureDerivative rebuilt = ZT_TRY(
      pure_operator_derivative(builder.prefix(shared), n.source, input, wrt_dim, *derivative_dim));
  if (!derivative_graphs_equal(builder.nodes(), n.value, rebuilt.builder.nodes(), rebuilt.root,
                               static_cast<CalculusNodeId>(shared))) {
    return std::unexpected(Kind::DerivativeMismatch);
  }
  return {};
}

// Complex when any formal is Complex, Real when all are Real, else none.
std::optional<ScalarDomain> common_formal_domain(std::span<const PureValueClass> formals) {
  bool all_real = true;
  for (const PureValueClass& f : formals) {
    if (f.scalar_domain == ScalarDomain::Complex) return ScalarDomain::Complex;
    if (f.scalar_domain != ScalarDomain::Real) all_real = false;
  }
  if (all_real) return ScalarDomain::Real;
  return std::nullopt;
}

}  // namespace

PureCalculusBuilder PureCalculusBuilder::prefix(std::size_t count) const {
  PureCalculusBuilder out;
  out.formals_ = formals_;
  out.result_ = result_;
  const std::size_t n = std::min(count, nodes_.size());
  out.nodes_.assign(nodes_.begin(), nodes_.begin() + static_cast<std::ptrdiff_t>(n));
  out.depths_.assign(depths_.begin(), depths_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

PureResult<PureCalculusBuilder> new_pure_operator_builder(std::span<const PureValueClass> formals,
                                                          PureValueClass result) {
  if (formals.empty() || formals.size() > kMaxPureFormals) {
    return std::unexpected(Kind::FormalLimit);
  }
  for (const PureValueClass& formal : formals) {
    if (!class_is_portable(formal)) return std::unexpected(Kind::InvalidResultRule);
  }
  if (!class_is_portable(result)) return std::unexpected(Kind::InvalidResultRule);
  PureCalculusBuilder builder;
  builder.formals_.assign(formals.begin(), formals.end());
  builder.result_ = std::move(result);
  return builder;
}

PureResult<PureCalculusBuilder> new_pure_operator_builder(
    const std::vector<PureValueClass>& formals, PureValueClass result) {
  return new_pure_operator_builder(std::span<const PureValueClass>(formals), std::move(result));
}

PureResult<PureCalculusBuilder> new_pure_operator_builder(const PureValueClass& formal,
                                                          PureValueClass result) {
  return new_pure_operator_builder(std::span<const PureValueClass>(&formal, 1), std::move(result));
}

PureResult<CalculusNodeId> push_calculus_node(PureCalculusBuilder& builder, CalculusNode node) {
  if (builder.nodes_.size() >= kMaxCalculusNodes) return std::unexpected(Kind::NodeLimit);
  ZT_TRY_VOID(std::visit([&](const auto& n) { return check_fields(builder, n); }, node));
  const Operands operands = operands_of(node);
  std::uint64_t depth = 1;
  for (std::size_t i = 0; i < operands.count; ++i) {
    const CalculusNodeId id = operands.ids[i];
    if (id >= builder.nodes_.size()) return std::unexpected(Kind::InvalidNode);
    depth = std::max(depth, builder.depths_[id] + 1);
  }
  if (depth > kMaxCalculusDepth) return std::unexpected(Kind::DepthLimit);
  if (const auto* d = std::get_if<calculus::Differentiated>(&node)) {
    ZT_TRY_VOID(prove_derivative(builder, *d));
  }
  const auto id = static_cast<CalculusNodeId>(builder.nodes_.size());
  builder.nodes_.push_back(std::move(node));
  builder.depths_.push_back(depth);
  return id;
}

PureResult<PureOperatorDefinition> finish_pure_operator_definition(PureCalculusBuilder builder,
                                                                   CalculusNodeId root) {
  if (root >= builder.nodes_.size()) return std::unexpected(Kind::InvalidNode);
  ZT_TRY_VOID(check_scalar_calculus_profile(builder.formals_, builder.result_, builder.nodes_));
  CalculusNodeClass root_class = ZT_TRY(derive_root_class(builder.formals_, builder.nodes_, root));
  ZT_TRY_VOID(check_result_dimension(builder.formals_, builder.result_, root_class.dimension));
  if (builder.result_.scalar_domain &&
      common_formal_domain(builder.formals_) != builder.result_.scalar_domain) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  PureOperatorDefinition definition;
  definition.formals_ = std::move(builder.formals_);
  definition.result_ = std::move(builder.result_);
  definition.nodes_ = std::move(builder.nodes_);
  definition.root_ = root;
  definition.dimension_ = std::move(root_class.dimension);
  // Hashed once here so that every graph applying the definition reuses it.
  // Should the digest library fail, the digest is computed on request.
  if (auto digest = core::sha256(encode_pure_operator_definition(definition))) {
    definition.digest_ = *digest;
  }
  return definition;
}

PureResult<std::pair<ScalarDomain, core::DimExponents>> calculus_node_value_class(
    const PureCalculusBuilder& builder, CalculusNodeId node) {
  const std::vector<CalculusNodeClass> classes =
      ZT_TRY(derive_pure_operator_dimensions(builder.formals(), builder.nodes()));
  return calculus_node_value_class(builder.formals(), classes, node);
}

PureResult<std::pair<ScalarDomain, core::DimExponents>> calculus_node_value_class(
    std::span<const PureValueClass> formals, std::span<const CalculusNodeClass> classes,
    CalculusNodeId node) {
  if (node >= classes.size()) return std::unexpected(Kind::InvalidNode);
  const CalculusNodeClass& cls = classes[node];
  if (!cls.scalar_domain) return std::unexpected(Kind::FormalTypeMismatch);
  const FormalDimensionMonomial resolved =
      ZT_TRY(resolve_dimension_monomial(formals, cls.dimension));
  for (const ExactRational& e : resolved.exponents) {
    if (e.numerator != 0) return std::unexpected(Kind::FormalTypeMismatch);
  }
  if (*cls.scalar_domain == ScalarDomain::Enum) return std::unexpected(Kind::FormalTypeMismatch);
  if (*cls.scalar_domain == ScalarDomain::Boolean && !resolved.fixed_dimension.is_dimensionless()) {
    return std::unexpected(Kind::FormalTypeMismatch);
  }
  return std::pair{*cls.scalar_domain, resolved.fixed_dimension};
}

}  // namespace zentar::schema
