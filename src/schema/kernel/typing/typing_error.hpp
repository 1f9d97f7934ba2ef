#pragma once
// The errors of kernel typing: one KernelTypingError per failing rule, one
// NodeTypingError per failing node of a graph. Their messages and one-line
// renderings are shown to users (callers wrap them into coded diagnostics),
// so they are fixed texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/box.hpp"
#include "core/variant.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "schema/kernel/pure_operator/definition.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

// The variant tags, in their fixed order.
enum class KernelTypingErrorKind : std::uint8_t {
  CoordinatePullbackRequiresExactMap = 0,
  ScalarDomainMismatch = 1,
  FiniteBasisMismatch = 2,
  EmptyArray = 3,
  IndexRequiresArray = 4,
  IndexOutOfBounds = 5,
  ComplexRequiresRealScalars = 6,
  AdditiveTypeMismatch = 7,  // left, right: ExpressionType
  IncompatibleSupport = 8,   // left, right: ExpressionSupport
  DimensionOverflow = 9,     // operation
  MultiplicationRequiresScalar = 10,
  IncompatibleFrame = 11,
  DivisionDenominatorNotScalar = 12,
  PowerRequiresScalar = 13,
  MathRequiresDimensionlessScalar = 14,
  CoordinateRequiresSpatialScope = 15,
  CoordinateFactorMismatch = 16,
  CoordinatePartialRequiresCoordinate = 17,
  PointEvaluationRequiresExactCoordinates = 18,
  CoordinateAxisOutOfRange = 19,  // axis, dimensions
  GradientRequiresSpatialSupport = 20,
  GradientRequiresVolume = 21,
  SpatialExtentInvalid = 22,
  DivergenceRequiresSpatialSupport = 23,
  DivergenceRequiresVolume = 24,
  DivergenceRequiresTensor = 25,
  SymmetricPartRequiresVolume = 26,
  SymmetricPartRequiresSquareSpatialTensor = 27,
  IsotropicLiftRequiresVolume = 28,
  IsotropicLiftRequiresInvariantScalar = 29,
  BoundaryOperatorRequiresBoundaryScope = 30,
  BoundaryOperandSupportMismatch = 31,
  TraceRegularityInsufficient = 32,
  WeakTraceOperationUnsupported = 33,
  NormalRequiresTensor = 34,
  PureOperatorApplication = 35,  // the wrapped PureCalculusError
  RootRequiresRealScalar = 36,
  ResidualSupportMismatch = 37,  // residual, relation: optional supports
};

inline constexpr std::size_t kKernelTypingErrorKindCount = 38;

std::string_view kernel_typing_error_kind_name(KernelTypingErrorKind kind);

// Payloads of the variants that carry data. Large ones are boxed so that a
// rule's result stays small.
template <class D>
struct AdditiveMismatchPayload {
  ExpressionType<D> left;
  ExpressionType<D> right;
  friend bool operator==(const AdditiveMismatchPayload&, const AdditiveMismatchPayload&) = default;
};
template <class D>
struct SupportPairPayload {
  ExpressionSupport<D> left;
  ExpressionSupport<D> right;
  friend bool operator==(const SupportPairPayload&, const SupportPairPayload&) = default;
};
template <class D>
struct ResidualSupportPayload {
  std::optional<ExpressionSupport<D>> residual;
  std::optional<ExpressionSupport<D>> relation;
  friend bool operator==(const ResidualSupportPayload&, const ResidualSupportPayload&) = default;
};
struct AxisPayload {
  std::uint64_t axis = 0;
  std::uint64_t dimensions = 0;
  friend constexpr bool operator==(const AxisPayload&, const AxisPayload&) = default;
};
// Always a static text naming the operation ("multiplication", ...).
struct OverflowPayload {
  std::string_view operation;
  friend constexpr bool operator==(const OverflowPayload&, const OverflowPayload&) = default;
};

// One typing error: a kind, and the payload that kind carries (monostate for
// the kinds without fields). Built through the constructors below, which
// keep kind and payload consistent.
template <class D>
class KernelTypingError {
 public:
  using Payload =
      core::Variant<std::monostate, core::Box<AdditiveMismatchPayload<D>>,
                    core::Box<SupportPairPayload<D>>, core::Box<ResidualSupportPayload<D>>,
                    AxisPayload, OverflowPayload, PureCalculusError>;

  // A kind without fields. NOLINTNEXTLINE: implicit so that rules can return a bare kind.
  // A kind that carries fields gets empty ones, so that every error renders.
  KernelTypingError(KernelTypingErrorKind kind) : kind_(kind), payload_(empty_payload(kind)) {}

  static KernelTypingError additive_type_mismatch(ExpressionType<D> left, ExpressionType<D> right) {
    return KernelTypingError(KernelTypingErrorKind::AdditiveTypeMismatch,
                             core::Box<AdditiveMismatchPayload<D>>(
                                 AdditiveMismatchPayload<D>{std::move(left), std::move(right)}));
  }
  static KernelTypingError incompatible_support(ExpressionSupport<D> left,
                                                ExpressionSupport<D> right) {
    return KernelTypingError(
        KernelTypingErrorKind::IncompatibleSupport,
        core::Box<SupportPairPayload<D>>(SupportPairPayload<D>{std::move(left), std::move(right)}));
  }
  static KernelTypingError residual_support_mismatch(std::optional<ExpressionSupport<D>> residual,
                                                     std::optional<ExpressionSupport<D>> relation) {
    return KernelTypingError(KernelTypingErrorKind::ResidualSupportMismatch,
                             core::Box<ResidualSupportPayload<D>>(ResidualSupportPayload<D>{
                                 std::move(residual), std::move(relation)}));
  }
  static KernelTypingError dimension_overflow(std::string_view operation) {
    return KernelTypingError(KernelTypingErrorKind::DimensionOverflow, OverflowPayload{operation});
  }
  static KernelTypingError coordinate_axis_out_of_range(std::uint64_t axis,
                                                        std::uint64_t dimensions) {
    return KernelTypingError(KernelTypingErrorKind::CoordinateAxisOutOfRange,
                             AxisPayload{axis, dimensions});
  }
  static KernelTypingError pure_operator_application(PureCalculusError error) {
    return KernelTypingError(KernelTypingErrorKind::PureOperatorApplication, error);
  }

  KernelTypingErrorKind kind() const { return kind_; }
  const Payload& payload() const { return payload_; }
  // The payload of its kind; null for another kind.
  const AdditiveMismatchPayload<D>* additive() const { return boxed<AdditiveMismatchPayload<D>>(); }
  const SupportPairPayload<D>* supports() const { return boxed<SupportPairPayload<D>>(); }
  const ResidualSupportPayload<D>* residual() const { return boxed<ResidualSupportPayload<D>>(); }

  friend bool operator==(const KernelTypingError&, const KernelTypingError&) = default;

 private:
  KernelTypingError(KernelTypingErrorKind kind, Payload payload)
      : kind_(kind), payload_(std::move(payload)) {}

  static Payload empty_payload(KernelTypingErrorKind kind) {
    switch (kind) {
      case KernelTypingErrorKind::AdditiveTypeMismatch:
        return core::Box<AdditiveMismatchPayload<D>>(AdditiveMismatchPayload<D>{});
      case KernelTypingErrorKind::IncompatibleSupport:
        return core::Box<SupportPairPayload<D>>(SupportPairPayload<D>{});
      case KernelTypingErrorKind::ResidualSupportMismatch:
        return core::Box<ResidualSupportPayload<D>>(ResidualSupportPayload<D>{});
      case KernelTypingErrorKind::DimensionOverflow:
        return OverflowPayload{};
      case KernelTypingErrorKind::CoordinateAxisOutOfRange:
        return AxisPayload{};
      case KernelTypingErrorKind::PureOperatorApplication:
        return PureCalculusError{};
      default:
        return std::monostate{};
    }
  }

  template <class P>
  const P* boxed() const {
    const auto* box = std::get_if<core::Box<P>>(&payload_);
    return box ? &box->get() : nullptr;
  }

  KernelTypingErrorKind kind_ = KernelTypingErrorKind::ScalarDomainMismatch;
  Payload payload_;
};

// The symbol error of contexts that say nothing about a refused symbol;
// rendered "()".
struct EmptySymbolError {
  friend constexpr bool operator==(EmptySymbolError, EmptySymbolError) { return true; }
};

// The failure of one node of a graph: its context refused its symbol, or its
// rule (or a root check) failed. `E` is the context's symbol error.
template <class D, class E>
struct NodeTypingError {
  struct Symbol {
    std::uint32_t node_index = 0;
    ExprSymbol symbol;
    E error;
    friend bool operator==(const Symbol&, const Symbol&) = default;
  };
  struct Type {
    std::uint32_t node_index = 0;
    KernelTypingError<D> error;
    friend bool operator==(const Type&, const Type&) = default;
  };
  std::variant<Symbol, Type> value;

  std::uint32_t node_index() const {
    return std::visit([](const auto& v) { return v.node_index; }, value);
  }
  friend bool operator==(const NodeTypingError&, const NodeTypingError&) = default;
};

// The user message of an error ("operation requires compatible admitted
// scalar domains", "division overflows the physical-dimension exponent
// range", ...).
template <class D>
void fmt_kernel_typing_error(const KernelTypingError<D>& error, std::string& out);
template <class D>
std::string fmt_kernel_typing_error(const KernelTypingError<D>& error);

// The structural rendering: "EmptyArray", "DimensionOverflow { operation:
// \"division\" }", "PureOperatorApplication(ArityMismatch)", ...
template <class D>
void render_kernel_typing_error(const KernelTypingError<D>& error, std::string& out);
template <class D>
std::string render_kernel_typing_error(const KernelTypingError<D>& error);

// Renderings of the symbol errors the contexts use.
void render_symbol_error(const EmptySymbolError& error, std::string& out);
void render_symbol_error(const core::Diagnostic& error, std::string& out);

// "Type { node_index: 4, error: EmptyArray }" or
// "Symbol { node_index: 0, symbol: Time, error: () }".
template <class D, class E>
void render_node_typing_error(const NodeTypingError<D, E>& error, std::string& out) {
  std::visit(
      [&out](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        out += std::is_same_v<V, typename NodeTypingError<D, E>::Symbol> ? "Symbol" : "Type";
        out += " { node_index: ";
        out += std::to_string(v.node_index);
        if constexpr (std::is_same_v<V, typename NodeTypingError<D, E>::Symbol>) {
          out += ", symbol: ";
          out += debug_expr_symbol(v.symbol);
          out += ", error: ";
          render_symbol_error(v.error, out);
        } else {
          out += ", error: ";
          render_kernel_typing_error(v.error, out);
        }
        out += " }";
      },
      error.value);
}

template <class D, class E>
std::string render_node_typing_error(const NodeTypingError<D, E>& error) {
  std::string out;
  render_node_typing_error(error, out);
  return out;
}

// "[<error>, <error>]".
template <class D, class E>
std::string render_node_typing_errors(const std::vector<NodeTypingError<D, E>>& errors) {
  std::string out = "[";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i != 0) out += ", ";
    render_node_typing_error(errors[i], out);
  }
  out += "]";
  return out;
}

}  // namespace zentar::schema

// Copy, move, destruction and == of the payloads are compiled once per
// Domain form, in typing_error.cpp.
#define ZT_TYPING_ERROR_PAYLOAD_VARIANT(D)                                         \
  core::Variant<std::monostate, core::Box<schema::AdditiveMismatchPayload<D>>,     \
                core::Box<schema::SupportPairPayload<D>>,                          \
                core::Box<schema::ResidualSupportPayload<D>>, schema::AxisPayload, \
                schema::OverflowPayload, schema::PureCalculusError>
namespace zentar {
extern template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(schema::UnnamedDomain);
extern template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(core::RawId);
extern template class ZT_TYPING_ERROR_PAYLOAD_VARIANT(schema::NamedDomain);
}  // namespace zentar
