#include "schema/kernel/typing/typing_error.hpp"

#include <fmt/format.h>

#include <array>

#include "schema/kernel/typing/structural_text.hpp"

namespace zentar::schema {
namespace {

constexpr std::array<std::string_view, kKernelTypingErrorKindCount> kKindNames = {
    "CoordinatePullbackRequiresExactMap",
    "ScalarDomainMismatch",
    "FiniteBasisMismatch",
    "EmptyArray",
    "IndexRequiresArray",
    "IndexOutOfBounds",
    "ComplexRequiresRealScalars",
    "AdditiveTypeMismatch",
    "IncompatibleSupport",
    "DimensionOverflow",
    "MultiplicationRequiresScalar",
    "IncompatibleFrame",
    "DivisionDenominatorNotScalar",
    "PowerRequiresScalar",
    "MathRequiresDimensionlessScalar",
    "CoordinateRequiresSpatialScope",
    "CoordinateFactorMismatch",
    "CoordinatePartialRequiresCoordinate",
    "PointEvaluationRequiresExactCoordinates",
    "CoordinateAxisOutOfRange",
    "GradientRequiresSpatialSupport",
    "GradientRequiresVolume",
    "SpatialExtentInvalid",
    "DivergenceRequiresSpatialSupport",
    "DivergenceRequiresVolume",
    "DivergenceRequiresTensor",
    "SymmetricPartRequiresVolume",
    "SymmetricPartRequiresSquareSpatialTensor",
    "IsotropicLiftRequiresVolume",
    "IsotropicLiftRequiresInvariantScalar",
    "BoundaryOperatorRequiresBoundaryScope",
    "BoundaryOperandSupportMismatch",
    "TraceRegularityInsufficient",
    "WeakTraceOperationUnsupported",
    "NormalRequiresTensor",
    "PureOperatorApplication",
    "RootRequiresRealScalar",
    "ResidualSupportMismatch",
};

// The fixed messages; empty for the composed ones.
constexpr std::array<std::string_view, kKernelTypingErrorKindCount> kFixedMessages = {
    "scalar pullback requires complete exact coordinate inventories, matching coordinate units "
    "and an invariant scalar value",
    "operation requires compatible admitted scalar domains",
    "finite operation requires matching declared basis identities and dualities",
    "array requires at least one element",
    "indexing requires an outer channel-array axis",
    "array index is outside its exact extent",
    "complex construction requires real scalar operands",
    "",
    "",
    "",
    "multiplication requires at least one scalar operand",
    "value frame is incompatible with this scalar or spatial operation",
    "division denominator must be scalar",
    "integer power requires a scalar operand",
    "mathematical function requires a dimensionless scalar operand",
    "coordinate operator requires a Cartesian Relation scope",
    "coordinate factor is outside its exact declared support",
    "coordinate partial requires an exact independent coordinate on a volume or coordinate "
    "support",
    "point evaluation requires every exact coordinate once, lumped real points with matching "
    "units, and a one-dimensional support for a side",
    "",
    "gradient operand has no spatial Domain support",
    "gradient requires a Cartesian volume Domain",
    "spatial extent is not a positive portable u32",
    "divergence operand has no spatial Domain support",
    "divergence requires a Cartesian volume Domain",
    "divergence requires a spatial tensor operand",
    "symmetric_part requires a Cartesian volume operand",
    "symmetric_part requires an exact [d,d] spatial Cartesian tensor",
    "isotropic_lift requires a Cartesian volume operand",
    "isotropic_lift requires an invariant scalar on its Cartesian volume",
    "trace/normal operator requires an AppliesOn boundary Domain",
    "boundary operator operand must be supported on its exact parent Domain",
    "boundary trace exceeds the operand's authored spatial regularity",
    "weak boundary trace requires an admitted linear operation or smooth multiplier",
    "normal component requires a spatial tensor",
    "",
    "this expression root must be a real invariant scalar",
    "",
};

void render_pure_calculus_error(const PureCalculusError& error, std::string& out) {
  out += pure_calculus_error_kind_name(error.kind);
  if (error.kind == PureCalculusErrorKind::InvalidFormal) {
    out += fmt::format("({})", error.formal);
  }
}

}  // namespace

std::string_view kernel_typing_error_kind_name(KernelTypingErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < kKindNames.size() ? kKindNames[index] : std::string_view("?");
}

template <class D>
void fmt_kernel_typing_error(const KernelTypingError<D>& error, std::string& out) {
  switch (error.kind()) {
    case KernelTypingErrorKind::AdditiveTypeMismatch:
      out += "addition/subtraction combines incompatible types ";
      render_expression_type(error.additive()->left, out);
      out += " and ";
      render_expression_type(error.additive()->right, out);
      return;
    case KernelTypingErrorKind::IncompatibleSupport:
      out += "expression combines incompatible supports ";
      render_expression_support(error.supports()->left, out);
      out += " and ";
      render_expression_support(error.supports()->right, out);
      return;
    case KernelTypingErrorKind::DimensionOverflow:
      out += std::get<OverflowPayload>(error.payload()).operation;
      out += " overflows the physical-dimension exponent range";
      return;
    case KernelTypingErrorKind::CoordinateAxisOutOfRange: {
      const auto& axis = std::get<AxisPayload>(error.payload());
      out += fmt::format("coordinate axis {} is outside Domain dimension {}", axis.axis,
                         axis.dimensions);
      return;
    }
    case KernelTypingErrorKind::PureOperatorApplication:
      out += "pure operator application is invalid: ";
      fmt_pure_calculus_error(std::get<PureCalculusError>(error.payload()), out);
      return;
    case KernelTypingErrorKind::ResidualSupportMismatch:
      out += "residual support ";
      render_optional_support(error.residual()->residual, out);
      out += " differs from Relation scope ";
      render_optional_support(error.residual()->relation, out);
      return;
    default:
      out += kFixedMessages[static_cast<std::size_t>(error.kind())];
      return;
  }
}

template <class D>
std::string fmt_kernel_typing_error(const KernelTypingError<D>& error) {
  std::string out;
  fmt_kernel_typing_error(error, out);
  return out;
}

template <class D>
void render_kernel_typing_error(const KernelTypingError<D>& error, std::string& out) {
  out += kernel_typing_error_kind_name(error.kind());
  switch (error.kind()) {
    case KernelTypingErrorKind::AdditiveTypeMismatch:
      out += " { left: ";
      render_expression_type(error.additive()->left, out);
      out += ", right: ";
      render_expression_type(error.additive()->right, out);
      out += " }";
      return;
    case KernelTypingErrorKind::IncompatibleSupport:
      out += " { left: ";
      render_expression_support(error.supports()->left, out);
      out += ", right: ";
      render_expression_support(error.supports()->right, out);
      out += " }";
      return;
    case KernelTypingErrorKind::DimensionOverflow:
      out += " { operation: ";
      structural::append_quoted(std::get<OverflowPayload>(error.payload()).operation, out);
      out += " }";
      return;
    case KernelTypingErrorKind::CoordinateAxisOutOfRange: {
      const auto& axis = std::get<AxisPayload>(error.payload());
      out += fmt::format(" {{ axis: {}, dimensions: {} }}", axis.axis, axis.dimensions);
      return;
    }
    case KernelTypingErrorKind::PureOperatorApplication:
      out += "(";
      render_pure_calculus_error(std::get<PureCalculusError>(error.payload()), out);
      out += ")";
      return;
    case KernelTypingErrorKind::ResidualSupportMismatch:
      out += " { residual: ";
      render_optional_support(error.residual()->residual, out);
      out += ", relation: ";
      render_optional_support(error.residual()->relation, out);
      out += " }";
      return;
    default:
      return;
  }
}

template <class D>
std::string render_kernel_typing_error(const KernelTypingError<D>& error) {
  std::string out;
  render_kernel_typing_error(error, out);
  return out;
}

void render_symbol_error(const EmptySymbolError&, std::string& out) {
  out += "()";
}

void render_symbol_error(const core::Diagnostic& error, std::string& out) {
  structural::append_diagnostic(error, out);
}

#define ZT_INSTANTIATE_TYPING_ERROR(D)                                                 \
  template void fmt_kernel_typing_error(const KernelTypingError<D>&, std::string&);    \
  template std::string fmt_kernel_typing_error(const KernelTypingError<D>&);           \
  template void render_kernel_typing_error(const KernelTypingError<D>&, std::string&); \
  template std::string render_kernel_typing_error(const KernelTypingError<D>&);

ZT_INSTANTIATE_TYPING_ERROR(UnnamedDomain)
ZT_INSTANTIATE_TYPING_ERROR(core::RawId)
ZT_INSTANTIATE_TYPING_ERROR(NamedDomain)

#undef ZT_INSTANTIATE_TYPING_ERROR

}  // namespace zentar::schema

namespace zentar {
template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(schema::UnnamedDomain);
template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(core::RawId);
template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(schema::NamedDomain);
}  // namespace zentar

// The supports' members are compiled here rather than in expression_type.cpp,
// where inlining them into the typing rules draws false maybe-uninitialized
// warnings.
namespace zentar {
template class ZT_EXPRESSION_SUPPORT_VARIANT(schema::UnnamedDomain);
template class ZT_EXPRESSION_SUPPORT_VARIANT(core::RawId);
template class ZT_EXPRESSION_SUPPORT_VARIANT(schema::NamedDomain);
}  // namespace zentar
