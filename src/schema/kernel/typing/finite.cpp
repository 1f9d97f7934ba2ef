#include "schema/kernel/typing/finite.hpp"

#include <limits>
#include <utility>
#include <variant>

#include "schema/kernel/typing/expression_type_access.hpp"
#include "schema/kernel/pure_operator/instantiation.hpp"
#include "schema/kernel/pure_operator/tensor.hpp"
#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using core::FiniteBasis;
using core::ScalarDomain;
using typing_detail::is_real_or_complex;

// Two 32-bit factors always fit 64 bits.
std::uint64_t basis_size(const FiniteBasis& basis) {
  std::uint64_t size = basis.extent;
  if (basis.second) size *= basis.second->extent;
  return size;
}

FiniteBasis flip_dual(FiniteBasis basis) {
  basis.dual = !basis.dual;
  return basis;
}

// The product basis of two atomic bases of one dual role, within 32 bits.
std::optional<FiniteBasis> product_basis(const FiniteBasis& p, const FiniteBasis& q) {
  if (p.second || q.second || p.dual != q.dual ||
      std::uint64_t{p.extent} * q.extent > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return FiniteBasis{p.space, p.extent, p.dual, core::FiniteFactor{q.space, q.extent}};
}

template <class D>
TypingResult<D> finite_result(core::ValueTypeResult<core::ValueType> value,
                              std::optional<ExpressionSupport<D>> support) {
  if (!value) return std::unexpected(Kind::FiniteBasisMismatch);
  return ExpressionType<D>{std::move(*value), std::move(support)};
}

core::ValueType scalar_of(ScalarDomain domain, const core::DimExponents& dimension) {
  core::ValueType type = core::plain_real_type(dimension);
  type.scalar_domain = domain;
  return type;
}

// MatrixTrace, Determinant and Inverse of a linear map.
template <class D>
TypingResult<D> type_map_invariant(ExpressionType<D> operand, FiniteUnaryKind kind) {
  const core::ValueType& type = operand.value_type;
  const auto* map = std::get_if<core::meaning::LinearMap>(&type.meaning);
  if (!map) return std::unexpected(Kind::FiniteBasisMismatch);
  if (kind != FiniteUnaryKind::MatrixTrace && type.scalar_domain != ScalarDomain::Real) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  const std::uint64_t n = basis_size(map->source);
  if (n != basis_size(map->target)) return std::unexpected(Kind::FiniteBasisMismatch);
  if (kind != FiniteUnaryKind::Inverse && map->source != map->target) {
    return std::unexpected(Kind::FiniteBasisMismatch);
  }
  std::int32_t exponent = 1;
  if (kind == FiniteUnaryKind::Inverse) {
    exponent = -1;
  } else if (kind == FiniteUnaryKind::Determinant) {
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
      return std::unexpected(Kind::FiniteBasisMismatch);
    }
    exponent = static_cast<std::int32_t>(n);
  }
  const auto dimension = core::dim_exponents_power(type.dimension, exponent, 1);
  if (!dimension) {
    return std::unexpected(KernelTypingError<D>::dimension_overflow("finite map invariant"));
  }
  if (kind == FiniteUnaryKind::Inverse) {
    return finite_result<D>(
        core::linear_map_value_type(map->target, map->source, ScalarDomain::Real, *dimension),
        std::move(operand.support));
  }
  return ExpressionType<D>{scalar_of(type.scalar_domain, *dimension), std::move(operand.support)};
}

}  // namespace

std::optional<FiniteBasis> permute_basis_factors(std::array<std::uint8_t, 2> permutation,
                                                 const FiniteBasis& basis) {
  if (!basis.second) return std::nullopt;
  if (permutation == std::array<std::uint8_t, 2>{0, 1}) return basis;
  if (permutation != std::array<std::uint8_t, 2>{1, 0} ||
      basis_size(basis) > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return FiniteBasis{basis.second->space, basis.second->extent, basis.dual,
                     core::FiniteFactor{basis.space, basis.extent}};
}

template <class D>
TypingResult<D> type_finite_unary(ExpressionType<D> operand, FiniteUnaryOp operation) {
  const core::ValueType& type = operand.value_type;
  if (!is_real_or_complex(type.scalar_domain)) return std::unexpected(Kind::ScalarDomainMismatch);
  switch (operation.kind) {
    case FiniteUnaryKind::MatrixTrace:
    case FiniteUnaryKind::Determinant:
    case FiniteUnaryKind::Inverse:
      return type_map_invariant(std::move(operand), operation.kind);
    case FiniteUnaryKind::Transpose:
    case FiniteUnaryKind::Adjoint: {
      const bool transpose = operation.kind == FiniteUnaryKind::Transpose;
      if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&type.meaning)) {
        return finite_result<D>(core::coordinates_value_type(flip_dual(coordinates->basis),
                                                             type.scalar_domain, type.dimension),
                                std::move(operand.support));
      }
      if (const auto* map = std::get_if<core::meaning::LinearMap>(&type.meaning)) {
        return finite_result<D>(
            core::linear_map_value_type(transpose ? flip_dual(map->target) : map->target,
                                        transpose ? flip_dual(map->source) : map->source,
                                        type.scalar_domain, type.dimension),
            std::move(operand.support));
      }
      return std::unexpected(Kind::FiniteBasisMismatch);
    }
    case FiniteUnaryKind::Permutation: {
      if (const auto* coordinates = std::get_if<core::meaning::Coordinates>(&type.meaning)) {
        const auto basis = permute_basis_factors(operation.order, coordinates->basis);
        if (!basis) return std::unexpected(Kind::FiniteBasisMismatch);
        return finite_result<D>(
            core::coordinates_value_type(*basis, type.scalar_domain, type.dimension),
            std::move(operand.support));
      }
      if (const auto* map = std::get_if<core::meaning::LinearMap>(&type.meaning)) {
        const auto source = permute_basis_factors(operation.order, map->source);
        if (!source) return std::unexpected(Kind::FiniteBasisMismatch);
        const auto target = permute_basis_factors(operation.order, map->target);
        if (!target) return std::unexpected(Kind::FiniteBasisMismatch);
        return finite_result<D>(
            core::linear_map_value_type(*source, *target, type.scalar_domain, type.dimension),
            std::move(operand.support));
      }
      return std::unexpected(Kind::FiniteBasisMismatch);
    }
  }
  return std::unexpected(Kind::FiniteBasisMismatch);
}

template <class D>
TypingResult<D> type_finite_binary(ExpressionType<D> left, FiniteBinaryOp operation,
                                   ExpressionType<D> right) {
  const core::ValueType& l = left.value_type;
  const core::ValueType& r = right.value_type;
  if (!is_real_or_complex(l.scalar_domain) || !is_real_or_complex(r.scalar_domain)) {
    return std::unexpected(Kind::ScalarDomainMismatch);
  }
  const ScalarDomain domain =
      l.scalar_domain == ScalarDomain::Real && r.scalar_domain == ScalarDomain::Real
          ? ScalarDomain::Real
          : ScalarDomain::Complex;
  const auto dimension = core::dim_exponents_product(l.dimension, r.dimension);
  if (!dimension) {
    return std::unexpected(KernelTypingError<D>::dimension_overflow("finite contraction"));
  }
  const auto* left_map = std::get_if<core::meaning::LinearMap>(&l.meaning);
  const auto* right_map = std::get_if<core::meaning::LinearMap>(&r.meaning);
  const auto* left_coordinates = std::get_if<core::meaning::Coordinates>(&l.meaning);
  const auto* right_coordinates = std::get_if<core::meaning::Coordinates>(&r.meaning);

  core::ValueTypeResult<core::ValueType> value =
      std::unexpected(core::ValueTypeError::FiniteSpaceType);
  switch (operation) {
    case FiniteBinaryOp::Apply:
      if (left_map && right_coordinates && right_coordinates->basis == left_map->source) {
        value = core::coordinates_value_type(left_map->target, domain, *dimension);
      }
      break;
    case FiniteBinaryOp::Compose:
      if (left_map && right_map && right_map->target == left_map->source) {
        value =
            core::linear_map_value_type(right_map->source, left_map->target, domain, *dimension);
      }
      break;
    case FiniteBinaryOp::Pair:
      if (left_coordinates && right_coordinates &&
          flip_dual(left_coordinates->basis) == right_coordinates->basis) {
        value = scalar_of(domain, *dimension);
      }
      break;
    case FiniteBinaryOp::TensorProduct:
      if (left_coordinates && right_coordinates) {
        if (auto basis = product_basis(left_coordinates->basis, right_coordinates->basis)) {
          value = core::coordinates_value_type(*basis, domain, *dimension);
        }
      } else if (left_map && right_map) {
        auto source = product_basis(left_map->source, right_map->source);
        auto target = product_basis(left_map->target, right_map->target);
        if (source && target) {
          value = core::linear_map_value_type(*source, *target, domain, *dimension);
        }
      }
      break;
  }
  if (!value) return std::unexpected(Kind::FiniteBasisMismatch);
  auto support = additive_support(std::move(left.support), std::move(right.support));
  if (!support) return std::unexpected(std::move(support).error());
  return ExpressionType<D>{std::move(*value), std::move(*support)};
}

template <class D>
TypingResult<D> type_finite_operation(FiniteOperationCode code,
                                      std::span<const ExpressionType<D>> operands) {
  const auto kind = static_cast<FiniteUnaryKind>(code[0]);
  const bool spatial_candidate =
      (kind == FiniteUnaryKind::Transpose || kind == FiniteUnaryKind::MatrixTrace) &&
      operands.size() == 1 && operands[0].value_type.frame == core::ValueFrame::SpatialCartesian;
  if (spatial_candidate) {
    // A spatial tensor operation, typed through its built-in pure operator.
    const auto& extents = operands[0].value_type.shape.extents;
    if (extents.size() != 2) return std::unexpected(Kind::FiniteBasisMismatch);
    static constexpr std::array<std::uint16_t, 2> kSwap = {1, 0};
    auto definition = kind == FiniteUnaryKind::MatrixTrace
                          ? matrix_trace_operator(extents[0])
                          : permutation_operator(extents[0], kSwap);
    if (!definition) return std::unexpected(Kind::FiniteBasisMismatch);
    auto instance = instantiate_pure_operator<ExpressionType<D>>(*definition, operands);
    if (!instance) return std::unexpected(Kind::FiniteBasisMismatch);
    return std::move(instance->result_type);
  }
  if (code[0] == kFiniteContractionCode) {
    if (operands.size() != 2 ||
        code[1] > static_cast<std::uint8_t>(FiniteBinaryOp::TensorProduct)) {
      return std::unexpected(Kind::FiniteBasisMismatch);
    }
    return type_finite_binary(operands[0], static_cast<FiniteBinaryOp>(code[1]), operands[1]);
  }
  if (code[0] > static_cast<std::uint8_t>(FiniteUnaryKind::Permutation) || operands.size() != 1) {
    return std::unexpected(Kind::FiniteBasisMismatch);
  }
  return type_finite_unary(operands[0], FiniteUnaryOp{kind, {code[1], code[2]}});
}

#define ZT_INSTANTIATE_FINITE(D)                                                 \
  template TypingResult<D> type_finite_unary(ExpressionType<D>, FiniteUnaryOp);  \
  template TypingResult<D> type_finite_binary(ExpressionType<D>, FiniteBinaryOp, \
                                              ExpressionType<D>);                \
  template TypingResult<D> type_finite_operation(FiniteOperationCode,            \
                                                 std::span<const ExpressionType<D>>);

ZT_INSTANTIATE_FINITE(UnnamedDomain)
ZT_INSTANTIATE_FINITE(core::RawId)
ZT_INSTANTIATE_FINITE(NamedDomain)

#undef ZT_INSTANTIATE_FINITE

}  // namespace zentar::schema
