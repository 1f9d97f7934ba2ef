#pragma once
// Exact proofs that one scalar kernel expression is the first time
// derivative of another. A node of an expression graph is projected into an
// exact polynomial over time-derivative atoms (states and their rates,
// Parameters, model time, coordinates, coordinate-map factors and their
// rates, coordinate partials, Fields seen through a map); such a polynomial
// is differentiated in time by the chain rule, and polynomials compare
// exactly, term by term. No floating-point arithmetic takes part: a literal
// that is not exactly a binary fraction is refused.
//
// Every proof works within a fixed budget of work units so that a hostile
// graph cannot make it run long; the same budget is shared by all
// projections and derivatives of one proof.

#include <compare>
#include <cstdint>
#include <expected>
#include <string_view>

#include "core/ulid.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/pure_operator/polynomial.hpp"

namespace zentar::schema {

// A proof refuses graphs larger than this before projecting anything.
inline constexpr std::size_t kMaxTimeDerivativeProofNodes = 4096;
// Work units of one proof: node values, map interning and comparison,
// admissibility walks, each arithmetic product and sum, each differentiated
// atom.
inline constexpr std::uint64_t kTimeDerivativeProofBudget = std::uint64_t{1} << 18;

// One variable of a projected polynomial. Atoms sort by kind first, then by
// their payload fields in order (node ids as unsigned 128-bit integers).
struct TimeDerivativeAtom {
  enum class Kind : std::uint8_t {
    State = 0,              // a continuous Field's value; `node` is the Field
    Rate = 1,               // that Field's first time derivative
    Parameter = 2,          // a fixed Parameter; `node` is the Parameter
    Time = 3,               // model time
    Coordinate = 4,         // `node` support, `factor`, `number` axis
    MapFactor = 5,          // `number` indexes the proof's map-factor records
    MapFactorRate = 6,      // the time derivative of that map factor
    CoordinatePartial = 7,  // `number` indexes the coordinate-partial records
    MappedField = 8,        // `number` indexes the mapped-field records
  };
  Kind kind = Kind::Time;
  SemanticNodeId node;
  SemanticNodeId factor;
  std::uint64_t number = 0;

  friend auto operator<=>(const TimeDerivativeAtom&, const TimeDerivativeAtom&) = default;
  friend bool operator==(const TimeDerivativeAtom&, const TimeDerivativeAtom&) = default;
};

TimeDerivativeAtom state_atom(const SemanticNodeId& field);
TimeDerivativeAtom rate_atom(const SemanticNodeId& field);
TimeDerivativeAtom parameter_atom(const SemanticNodeId& parameter);
TimeDerivativeAtom time_atom();
TimeDerivativeAtom coordinate_atom(const symbol::Coordinate& coordinate);
TimeDerivativeAtom indexed_atom(TimeDerivativeAtom::Kind kind, std::uint64_t index);

using TimeDerivativePolynomial = ExactPolynomial<TimeDerivativeAtom>;

// A refusal: kinds 0 to 17 are the exact polynomial codes (the calculus
// errors, then the size limit), carried through; 18 to 24 are the proof's
// own. The detail never shows in a text.
struct TimeDerivativeProofError {
  static constexpr std::uint16_t kInvalidExpression = 18;
  static constexpr std::uint16_t kNotRealScalarPolynomial = 19;
  static constexpr std::uint16_t kUnsupportedStorageSymbol = 20;
  static constexpr std::uint16_t kLiteralOutOfRange = 21;
  static constexpr std::uint16_t kArithmeticFailed = 22;
  static constexpr std::uint16_t kWorkBoundExceeded = 23;
  static constexpr std::uint16_t kNotTimeDerivative = 24;

  std::uint16_t kind = kArithmeticFailed;
  std::uint16_t detail = 0;

  static TimeDerivativeProofError from(const PolynomialError& error);
  friend bool operator==(const TimeDerivativeProofError&,
                         const TimeDerivativeProofError&) = default;
};

template <class T>
using TimeDerivativeResult = std::expected<T, TimeDerivativeProofError>;

// The text of a kind; every kind outside 18 to 24 reads as kind 22.
std::string_view proof_error_text(std::uint16_t kind);

// The work units left to one proof. A charge larger than what is left fails
// with kind 23 and leaves the count unchanged.
struct TimeDerivativeBudget {
  std::uint64_t remaining = kTimeDerivativeProofBudget;

  TimeDerivativeResult<void> charge(std::uint64_t units);
  // 1 + term count + factor count: the measure of every polynomial charge.
  TimeDerivativeResult<void> charge(const TimeDerivativePolynomial& polynomial);
};

std::uint64_t polynomial_work_size(const TimeDerivativePolynomial& polynomial);

// Only the accumulation side may mention rates (Derivative symbols of order
// 1), coordinate partials and map-factor actions.
enum class ProjectionSide : std::uint8_t { Storage = 0, Accumulation = 1 };

struct TimeDerivativeMaps;  // projection_maps.hpp

// The polynomial of node `root` of `dag`. Only nodes reachable from the root
// are projected, in id order; each projected value is charged to the budget.
TimeDerivativeResult<TimeDerivativePolynomial> project_time_derivative_polynomial(
    const ExprDag& dag, ExprId root, ProjectionSide side, TimeDerivativeBudget& budget,
    TimeDerivativeMaps& maps);

// The first time derivative by the chain rule: states become rates, time
// becomes 1, moving map factors become their rates, Fields seen through a
// moving map follow it; everything else is constant in time.
TimeDerivativeResult<TimeDerivativePolynomial> polynomial_time_derivative(
    const TimeDerivativePolynomial& polynomial, TimeDerivativeMaps& maps,
    TimeDerivativeBudget& budget);

// Succeeds when the accumulation projects to exactly the time derivative of
// the storage's projection (kind 24 otherwise). One budget and one map
// context serve the storage, the accumulation and the derivative, in that
// order; the first error is the result.
TimeDerivativeResult<void> prove_storage_accumulation(const ExprDag& dag, ExprId storage,
                                                      ExprId accumulation);

}  // namespace zentar::schema
