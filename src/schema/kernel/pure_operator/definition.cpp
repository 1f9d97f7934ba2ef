#include "schema/kernel/pure_operator/definition.hpp"

#include <fmt/format.h>

#include <iterator>
#include <string_view>

#include "core/core_debug.hpp"

namespace zentar::schema {
namespace {

// In declared order.
constexpr std::string_view kErrorKindNames[] = {
    "InvalidRational",
    "RationalOverflow",
    "FormalLimit",
    "NodeLimit",
    "DepthLimit",
    "DerivativeMismatch",
    "InvalidFormal",
    "InvalidResultRule",
    "InvalidNode",
    "ResultAxisOutOfRange",
    "FormalComponentRank",
    "AdditiveDimensionMismatch",
    "FormalExponentLimit",
    "ArityMismatch",
    "FormalTypeMismatch",
    "CommonSupportMismatch",
    "ResultDimensionOverflow",
};

constexpr std::string_view kErrorTexts[] = {
    "exact rational denominator is zero",
    "exact rational exceeds the bounded representation",
    "pure operator formal count is outside limits",
    "pure operator node count exceeds its limit",
    "pure operator depth exceeds its limit",
    "retained derivative value differs from its source and selected input",
    "",  // InvalidFormal carries its index
    "pure operator value class is outside portable limits",
    "pure calculus node is invalid or forward-referenced",
    "pure calculus result axis is out of range",
    "pure calculus formal component has the wrong rank",
    "pure calculus adds unequal dimensions",
    "pure calculus formal exponent exceeds its limit",
    "pure operator argument count differs from its formals",
    "pure operator argument violates its exact type rule",
    "pure operator arguments do not share one exact spatial support",
    "pure operator result SI dimension overflows",
};

}  // namespace

std::string_view pure_calculus_error_kind_name(PureCalculusErrorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kErrorKindNames) ? kErrorKindNames[index] : std::string_view("?");
}

void fmt_pure_calculus_error(const PureCalculusError& error, std::string& out) {
  if (error.kind == PureCalculusErrorKind::InvalidFormal) {
    fmt::format_to(std::back_inserter(out), "pure operator formal {} is invalid", error.formal);
    return;
  }
  const auto index = static_cast<std::size_t>(error.kind);
  if (index < std::size(kErrorTexts)) out += kErrorTexts[index];
}

std::string fmt_pure_calculus_error(const PureCalculusError& error) {
  std::string out;
  fmt_pure_calculus_error(error, out);
  return out;
}

std::string_view debug_name(PureCalculusErrorKind kind) {
  return pure_calculus_error_kind_name(kind);
}

std::string_view debug_name(Comparison value) {
  switch (value) {
    case Comparison::Equal:
      return "Equal";
    case Comparison::NotEqual:
      return "NotEqual";
    case Comparison::Less:
      return "Less";
    case Comparison::LessEqual:
      return "LessEqual";
    case Comparison::Greater:
      return "Greater";
    case Comparison::GreaterEqual:
      return "GreaterEqual";
  }
  return "?";
}

std::string_view debug_name(UnaryMathFunction value) {
  constexpr std::string_view kNames[] = {"Sin",  "Sqrt", "Cos", "Exp",  "Log", "Conj",
                                         "Real", "Imag", "Abs", "Abs2", "Arg"};
  const auto index = static_cast<std::size_t>(value);
  return index < std::size(kNames) ? kNames[index] : std::string_view("?");
}

void debug_write(core::DebugOut& out, const PureCalculusError& value) {
  if (value.kind != PureCalculusErrorKind::InvalidFormal) {
    debug_write(out, value.kind);
    return;
  }
  out.begin_tuple("InvalidFormal");
  debug_write(out, value.formal);
  out.end_tuple();
}

ZT_DEBUG_RECORD(ExactRational, numerator, denominator)
ZT_DEBUG_RECORD(PureValueClass, spatial_rank, spatial_extent, dimension, scalar_domain)
ZT_DEBUG_RECORD(FormalDimensionMonomial, fixed_dimension, exponents)

void debug_write(core::DebugOut& out, const ResultAxis& value) {
  out.begin_tuple("Result");
  debug_write(out, value.axis);
  out.end_tuple();
}

void debug_write(core::DebugOut& out, const FixedAxis& value) {
  out.begin_tuple("Fixed");
  debug_write(out, value.index);
  out.end_tuple();
}

// The digest is derived from the fields and is not rendered.
void debug_write(core::DebugOut& out, const PureOperatorDefinition& value) {
  out.begin_record("PureOperatorDefinition");
  out.field("formals");
  debug_write(out, value.formals());
  out.field("result");
  debug_write(out, value.result());
  out.field("nodes");
  debug_write(out, value.nodes());
  out.field("root");
  debug_write(out, value.root());
  out.field("dimension");
  debug_write(out, value.dimension());
  out.end_record();
}

namespace calculus {
ZT_DEBUG_RECORD(Require, condition, value)
ZT_DEBUG_RECORD(Rational, value, dimension)
ZT_DEBUG_TUPLE(Boolean, value)
ZT_DEBUG_RECORD(Compare, comparison, left, right)
ZT_DEBUG_RECORD(Not, operand)
ZT_DEBUG_RECORD(And, left, right)
ZT_DEBUG_RECORD(Or, left, right)
ZT_DEBUG_RECORD(Select, condition, then_value, else_value)
ZT_DEBUG_RECORD(UnaryMath, function, operand)
ZT_DEBUG_RECORD(FormalComponent, formal, axes)
ZT_DEBUG_RECORD(KroneckerDelta, first, second)
ZT_DEBUG_RECORD(BoundInput, operand)
ZT_DEBUG_RECORD(Differentiated, value, source, wrt)
ZT_DEBUG_RECORD(Neg, operand)
ZT_DEBUG_RECORD(Add, left, right)
ZT_DEBUG_RECORD(Mul, left, right)
}  // namespace calculus

}  // namespace zentar::schema

namespace zentar {
template class core::Variant<schema::calculus::Require, schema::calculus::Rational,
                             schema::calculus::Boolean, schema::calculus::Compare,
                             schema::calculus::Not, schema::calculus::And, schema::calculus::Or,
                             schema::calculus::Select, schema::calculus::UnaryMath,
                             schema::calculus::FormalComponent, schema::calculus::KroneckerDelta,
                             schema::calculus::BoundInput, schema::calculus::Differentiated,
                             schema::calculus::Neg, schema::calculus::Add, schema::calculus::Mul>;
}  // namespace zentar
