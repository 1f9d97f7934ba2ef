#pragma once
// Pure-operator definitions: closed, typed pieces of exact scalar or tensor
// calculus that expression graphs apply. A definition is a list of formal
// classes, a result class and an acyclic list of calculus nodes whose root
// computes the result. Definitions are made only by PureCalculusBuilder
// (builder.hpp) and are immutable afterwards, so every definition in the
// system has passed the builder's checks.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/debug.hpp"
#include "core/dimension.hpp"
#include "core/sha256.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"

namespace zentar::schema {

// Limits of a definition; exceeding one is an error, never a truncation.
inline constexpr std::size_t kMaxPureFormals = 64;
inline constexpr std::size_t kMaxCalculusNodes = 4096;
inline constexpr std::uint64_t kMaxCalculusDepth = 256;

// The one error of every pure-calculus operation. Only InvalidFormal carries
// a value (the formal index). Callers outside the calculus wrap the display
// text into their own coded diagnostics.
enum class PureCalculusErrorKind : std::uint8_t {
  InvalidRational = 0,
  RationalOverflow = 1,
  FormalLimit = 2,
  NodeLimit = 3,
  DepthLimit = 4,
  DerivativeMismatch = 5,
  InvalidFormal = 6,
  InvalidResultRule = 7,
  InvalidNode = 8,
  ResultAxisOutOfRange = 9,
  FormalComponentRank = 10,
  AdditiveDimensionMismatch = 11,
  FormalExponentLimit = 12,
  ArityMismatch = 13,
  FormalTypeMismatch = 14,
  CommonSupportMismatch = 15,
  ResultDimensionOverflow = 16,
};

// The variant name, e.g. "InvalidFormal"; "?" for a value outside the enum.
std::string_view pure_calculus_error_kind_name(PureCalculusErrorKind kind);
std::string_view debug_name(PureCalculusErrorKind kind);

struct PureCalculusError {
  PureCalculusErrorKind kind = PureCalculusErrorKind::InvalidNode;
  std::uint16_t formal = 0;  // meaningful for InvalidFormal only; 0 otherwise

  static constexpr PureCalculusError invalid_formal(std::uint16_t index) {
    return PureCalculusError{PureCalculusErrorKind::InvalidFormal, index};
  }
  constexpr PureCalculusError() = default;
  constexpr PureCalculusError(PureCalculusErrorKind k) : kind(k) {}  // NOLINT: implicit on purpose
  constexpr PureCalculusError(PureCalculusErrorKind k, std::uint16_t f) : kind(k), formal(f) {}
  friend constexpr bool operator==(const PureCalculusError&, const PureCalculusError&) = default;
};

// Lower case, no final period: "pure operator formal 3 is invalid".
std::string fmt_pure_calculus_error(const PureCalculusError& error);
void fmt_pure_calculus_error(const PureCalculusError& error, std::string& out);

template <class T>
using PureResult = std::expected<T, PureCalculusError>;

// The exact constant of the calculus: always reduced, the sign in the
// numerator, the denominator at least 1, zero written 0/1. Made and combined
// by exact_rational.hpp.
struct ExactRational {
  std::int64_t numerator = 0;
  std::uint64_t denominator = 1;
  friend constexpr bool operator==(const ExactRational&, const ExactRational&) = default;
};

// The class of a formal or of the result. An absent field leaves that
// property open, which is how dimension- and extent-polymorphic operators are
// written. A class with every field absent accepts anything.
struct PureValueClass {
  std::optional<std::uint16_t> spatial_rank;    // never 0; absent: invariant scalar
  std::optional<std::uint32_t> spatial_extent;  // never 0; absent: any extent
  std::optional<core::DimExponents> dimension;
  std::optional<core::ScalarDomain> scalar_domain;  // only Real or Complex in a definition
  friend bool operator==(const PureValueClass&, const PureValueClass&) = default;
};

// The dimension rule of a node: fixed_dimension times the product over the
// formals of dim(formal i) raised to exponents[i].
struct FormalDimensionMonomial {
  core::DimExponents fixed_dimension;
  std::vector<ExactRational> exponents;  // one per formal, zero written 0/1
  friend bool operator==(const FormalDimensionMonomial&, const FormalDimensionMonomial&) = default;
};

using CalculusNodeId = std::uint32_t;

// The k-th index of the result component being defined.
struct ResultAxis {
  std::uint16_t axis = 0;
  friend constexpr bool operator==(const ResultAxis&, const ResultAxis&) = default;
};
// A fixed index.
struct FixedAxis {
  std::uint32_t index = 0;
  friend constexpr bool operator==(const FixedAxis&, const FixedAxis&) = default;
};
using CalculusAxis = std::variant<ResultAxis, FixedAxis>;

// Shared with the expression graph's Compare nodes.
enum class Comparison : std::uint8_t {
  Equal = 0,
  NotEqual = 1,
  Less = 2,
  LessEqual = 3,
  Greater = 4,
  GreaterEqual = 5,
};

// Shared with the expression graph's UnaryMath nodes, in declared order.
enum class UnaryMathFunction : std::uint8_t {
  Sin = 0,
  Sqrt = 1,
  Cos = 2,
  Exp = 3,
  Log = 4,
  Conj = 5,
  Real = 6,
  Imag = 7,
  Abs = 8,
  Abs2 = 9,
  Arg = 10,
};

// The sixteen node kinds; every operand names a node with a smaller index.
namespace calculus {
// `value`, admitted only where the Boolean `condition` holds.
struct Require {
  CalculusNodeId condition = 0;
  CalculusNodeId value = 0;
  friend bool operator==(const Require&, const Require&) = default;
};
struct Rational {
  ExactRational value;
  core::DimExponents dimension;
  friend bool operator==(const Rational&, const Rational&) = default;
};
struct Boolean {
  bool value = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};
struct Compare {
  Comparison comparison = Comparison::Equal;
  CalculusNodeId left = 0;
  CalculusNodeId right = 0;
  friend bool operator==(const Compare&, const Compare&) = default;
};
struct Not {
  CalculusNodeId operand = 0;
  friend bool operator==(const Not&, const Not&) = default;
};
struct And {
  CalculusNodeId left = 0;
  CalculusNodeId right = 0;
  friend bool operator==(const And&, const And&) = default;
};
struct Or {
  CalculusNodeId left = 0;
  CalculusNodeId right = 0;
  friend bool operator==(const Or&, const Or&) = default;
};
struct Select {
  CalculusNodeId condition = 0;
  CalculusNodeId then_value = 0;
  CalculusNodeId else_value = 0;
  friend bool operator==(const Select&, const Select&) = default;
};
struct UnaryMath {
  UnaryMathFunction function = UnaryMathFunction::Sin;
  CalculusNodeId operand = 0;
  friend bool operator==(const UnaryMath&, const UnaryMath&) = default;
};
// One component of a formal: exactly the formal's spatial rank axes.
struct FormalComponent {
  std::uint16_t formal = 0;
  std::vector<CalculusAxis> axes;
  friend bool operator==(const FormalComponent&, const FormalComponent&) = default;
};
// 1 where the two axis values are equal, 0 elsewhere; dimensionless.
struct KroneckerDelta {
  CalculusAxis first;
  CalculusAxis second;
  friend bool operator==(const KroneckerDelta&, const KroneckerDelta&) = default;
};
// The operand's value as an independent input: derivatives stop at it.
struct BoundInput {
  CalculusNodeId operand = 0;
  friend bool operator==(const BoundInput&, const BoundInput&) = default;
};
// `value`, proved by the builder to be the exact derivative of `source` with
// respect to the input node `wrt`.
struct Differentiated {
  CalculusNodeId value = 0;
  CalculusNodeId source = 0;
  CalculusNodeId wrt = 0;
  friend bool operator==(const Differentiated&, const Differentiated&) = default;
};
struct Neg {
  CalculusNodeId operand = 0;
  friend bool operator==(const Neg&, const Neg&) = default;
};
struct Add {
  CalculusNodeId left = 0;
  CalculusNodeId right = 0;
  friend bool operator==(const Add&, const Add&) = default;
};
struct Mul {
  CalculusNodeId left = 0;
  CalculusNodeId right = 0;
  friend bool operator==(const Mul&, const Mul&) = default;
};
}  // namespace calculus

// The variant index is the declared kind order (not the encoding's tags).
using CalculusNode =
    core::Variant<calculus::Require, calculus::Rational, calculus::Boolean, calculus::Compare,
                  calculus::Not, calculus::And, calculus::Or, calculus::Select, calculus::UnaryMath,
                  calculus::FormalComponent, calculus::KroneckerDelta, calculus::BoundInput,
                  calculus::Differentiated, calculus::Neg, calculus::Add, calculus::Mul>;

// The identity of a definition: SHA-256 of its tagged canonical encoding.
using PureOperatorDigest = core::Sha256Digest;

class PureCalculusBuilder;

// An immutable value, made only by finish_pure_operator_definition. It
// carries its digest, computed once when it was finished, so that graphs
// interning it by digest never encode it again.
class PureOperatorDefinition {
 public:
  const std::vector<PureValueClass>& formals() const { return formals_; }
  const PureValueClass& result() const { return result_; }
  const std::vector<CalculusNode>& nodes() const { return nodes_; }
  CalculusNodeId root() const { return root_; }
  // The root's dimension rule, unresolved; derived, and not encoded.
  const FormalDimensionMonomial& dimension() const { return dimension_; }

  // Field-by-field equality; the digest follows from the fields.
  friend bool operator==(const PureOperatorDefinition& a, const PureOperatorDefinition& b) {
    return a.formals_ == b.formals_ && a.result_ == b.result_ && a.nodes_ == b.nodes_ &&
           a.root_ == b.root_ && a.dimension_ == b.dimension_;
  }

 private:
  friend PureResult<PureOperatorDefinition> finish_pure_operator_definition(
      PureCalculusBuilder builder, CalculusNodeId root);
  friend core::Expected<PureOperatorDigest> pure_operator_definition_digest(
      const PureOperatorDefinition& definition);

  PureOperatorDefinition() = default;

  std::vector<PureValueClass> formals_;
  PureValueClass result_;
  std::vector<CalculusNode> nodes_;
  CalculusNodeId root_ = 0;
  FormalDimensionMonomial dimension_;
  // Absent only when hashing failed at finishing (the digest library could
  // not run); the digest is then computed on request.
  std::optional<PureOperatorDigest> digest_;
};

// Debug renderings, in the type, field and variant names above: an axis is
// "Result(k)" or "Fixed(i)", an error "InvalidFormal(3)" or its variant name.
std::string_view debug_name(Comparison value);
std::string_view debug_name(UnaryMathFunction value);
void debug_write(core::DebugOut& out, const PureCalculusError& value);
void debug_write(core::DebugOut& out, const ExactRational& value);
void debug_write(core::DebugOut& out, const PureValueClass& value);
void debug_write(core::DebugOut& out, const FormalDimensionMonomial& value);
void debug_write(core::DebugOut& out, const ResultAxis& value);
void debug_write(core::DebugOut& out, const FixedAxis& value);
void debug_write(core::DebugOut& out, const PureOperatorDefinition& value);
namespace calculus {
void debug_write(core::DebugOut& out, const Require& value);
void debug_write(core::DebugOut& out, const Rational& value);
void debug_write(core::DebugOut& out, const Boolean& value);
void debug_write(core::DebugOut& out, const Compare& value);
void debug_write(core::DebugOut& out, const Not& value);
void debug_write(core::DebugOut& out, const And& value);
void debug_write(core::DebugOut& out, const Or& value);
void debug_write(core::DebugOut& out, const Select& value);
void debug_write(core::DebugOut& out, const UnaryMath& value);
void debug_write(core::DebugOut& out, const FormalComponent& value);
void debug_write(core::DebugOut& out, const KroneckerDelta& value);
void debug_write(core::DebugOut& out, const BoundInput& value);
void debug_write(core::DebugOut& out, const Differentiated& value);
void debug_write(core::DebugOut& out, const Neg& value);
void debug_write(core::DebugOut& out, const Add& value);
void debug_write(core::DebugOut& out, const Mul& value);
}  // namespace calculus

}  // namespace zentar::schema

// Copy, move, destruction and == of these kinds are compiled once, in
// definition.cpp.
namespace zentar {
extern template class core::Variant<
    schema::calculus::Require, schema::calculus::Rational, schema::calculus::Boolean,
    schema::calculus::Compare, schema::calculus::Not, schema::calculus::And, schema::calculus::Or,
    schema::calculus::Select, schema::calculus::UnaryMath, schema::calculus::FormalComponent,
    schema::calculus::KroneckerDelta, schema::calculus::BoundInput,
    schema::calculus::Differentiated, schema::calculus::Neg, schema::calculus::Add,
    schema::calculus::Mul>;
}  // namespace zentar
