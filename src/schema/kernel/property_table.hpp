#pragma once
// The records that carry properties through the kernel: a property release
// (one checked implementation of a property contract, which expression
// graphs attach to nodes) and the exact property table with its source
// array, which a table-valued release holds. These are plain values; the
// checks that establish their invariants live with the release and table
// constructors, and every such value in the system has passed them.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/value_literal.hpp"
#include "core/box.hpp"
#include "schema/kernel/pure_operator/definition.hpp"

namespace zentar::schema {

// Which derivatives a release promises. The value is the stored byte.
enum class PropertyDerivativeProfile : std::uint8_t {
  ValueOnly = 0,           // values only
  FirstPartials = 1,       // the first partial derivative w.r.t. every input
  FirstOpenIntervals = 2,  // one input; first derivative on the open validity interior
};

// "value_only", "first_partials", "first_open_intervals": the form the
// language and the stored records write.
std::string_view property_derivative_profile_text(PropertyDerivativeProfile profile);
std::optional<PropertyDerivativeProfile> parse_property_derivative_profile(std::string_view text);

enum class PropertyTableProfile : std::uint8_t {
  PiecewiseAffineOpenIntervalsV1 = 0,
};

// "piecewise_affine_open_intervals_v1".
std::string_view property_table_profile_text(PropertyTableProfile profile);
std::optional<PropertyTableProfile> parse_property_table_profile(std::string_view text);

// Invariants (established by its constructor): at least one axis, every
// extent at least 1, the product of the extents fits 64 bits and equals the
// number of values, every value finite and none a negative zero.
struct ResolvedF64Array {
  std::vector<std::uint64_t> shape;  // outermost axis first
  std::vector<double> values;        // row-major, last axis fastest
  friend bool operator==(const ResolvedF64Array&, const ResolvedF64Array&) = default;
};

// An exact piecewise-affine table of one input. `array` has shape [N, 2]:
// row r holds the axis value and the sample.
struct AcceptedRealTable {
  ResolvedF64Array array;
  core::DimExponents axis_dimension;
  core::DimExponents value_dimension;
  PropertyTableProfile profile = PropertyTableProfile::PiecewiseAffineOpenIntervalsV1;
  std::array<ExactRational, 2> validity;  // closed interval [lower, upper], in axis units
  // One real scalar formal of `axis_dimension`; real scalar result of
  // `value_dimension`.
  PureOperatorDefinition value;
  // Same formal; result dimension value_dimension / axis_dimension.
  PureOperatorDefinition derivative;
  friend bool operator==(const AcceptedRealTable&, const AcceptedRealTable&) = default;
};

// What a property computes.
namespace property_meaning {
// A fixed value; the release has no inputs.
struct Constant {
  core::ValueLiteral value;
  friend bool operator==(const Constant&, const Constant&) = default;
};
// An exact calculus whose formals are the inputs, in slot order.
struct Analytic {
  PureOperatorDefinition definition;
  friend bool operator==(const Analytic&, const Analytic&) = default;
};
// Boxed: a table is large and rare, and keeps the other meanings small.
struct Table {
  core::Box<AcceptedRealTable> table;
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace property_meaning

using PropertyMeaning =
    std::variant<property_meaning::Constant, property_meaning::Analytic, property_meaning::Table>;

// The component and its property requirement that consume a release.
struct PropertyConsumer {
  std::string component;
  std::string requirement;
  friend bool operator==(const PropertyConsumer&, const PropertyConsumer&) = default;
};

// A plain value; copies are deep (texts, lists, definitions and table data).
// Identity texts are 1 to 4096 bytes of UTF-8 without control characters;
// input names are unique identifiers of at most 256 bytes.
struct PropertyRelease {
  std::string contract;
  std::string release;
  std::optional<std::string> composition;    // absent after construction
  std::optional<PropertyConsumer> consumer;  // absent after construction
  std::vector<std::string> inputs;           // one per formal slot, in slot order
  std::optional<std::string> branch;
  PropertyDerivativeProfile derivatives = PropertyDerivativeProfile::ValueOnly;
  std::string citation;
  std::string license;
  PropertyMeaning meaning;
  friend bool operator==(const PropertyRelease&, const PropertyRelease&) = default;
};

// The calculus of a release: the definition of an Analytic meaning or the
// interpolant of a Table; none for a Constant.
const PureOperatorDefinition* property_release_calculus(const PropertyRelease& release);
const PureOperatorDefinition* property_meaning_calculus(const PropertyMeaning& meaning);

// Rows of an exact property table: two at least for one segment; at most 128
// so that the interpolant's chain of selections stays within the calculus
// depth limit.
inline constexpr std::size_t kMinPropertyTableRows = 2;
inline constexpr std::size_t kMaxPropertyTableRows = 128;

// The failure of the table calculus. Its text is the variant name; a
// wrapped calculus error adds its own variant name: "Calculus(RationalOverflow)".
struct PropertyTableError {
  enum class Kind : std::uint8_t {
    Shape = 0,       // row count outside 2..128, or axis and sample counts differ
    Validity = 1,    // validity interval empty, reversed or outside [x0, x(N-1)]
    Ordering = 2,    // consecutive axis values not strictly increasing
    ExactValue = 3,  // a binary64 value without an exact rational form
    Calculus = 4,    // an error of the exact arithmetic or the calculus builder
  };
  Kind kind = Kind::Shape;
  PureCalculusError calculus;  // meaningful for Calculus only
  friend bool operator==(const PropertyTableError&, const PropertyTableError&) = default;
};

std::string property_table_error_text(const PropertyTableError& error);

// The exact value of a finite binary64 of the form n / 2^k (n signed 64-bit,
// 0 <= k <= 63); anything else is ExactValue.
std::expected<ExactRational, PropertyTableError> table_value_from_f64(double value);

// The piecewise-affine interpolant of the rows (derivative false) or its
// derivative on the open segments (derivative true), guarded by the closed
// (respectively open) validity interval. Node order is fixed: it decides the
// definition's encoding and digest.
std::expected<PureOperatorDefinition, PropertyTableError> property_table_calculus(
    const std::vector<ExactRational>& axis, const std::vector<ExactRational>& samples,
    const core::DimExponents& axis_dimension, const core::DimExponents& value_dimension,
    bool derivative, const std::array<ExactRational, 2>& validity);

// Builds the exact table of an array of shape [N, 2] (axis column, then
// sample column). ZT0901 refusals, the first failure of: the shape, the row
// count, the exact conversion of each axis value and sample in row order,
// the two calculi.
core::Expected<AcceptedRealTable> exact_property_table(
    ResolvedF64Array array, const core::DimExponents& axis_dimension,
    const core::DimExponents& value_dimension, const std::array<ExactRational, 2>& validity);

}  // namespace zentar::schema
