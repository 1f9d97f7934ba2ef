#include "core/value_literal.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "core/checked.hpp"
#include "core/value_literal_construct.hpp"

namespace zentar::core {

namespace {

using Error = ValueLiteralError;

// Enumerations have between 1 and this many members.
constexpr std::uint32_t kMaxEnumMembers = 65536;

std::unexpected<Error> fail(Error error) {
  return std::unexpected(error);
}

bool is_floating(ScalarDomain domain) {
  return domain == ScalarDomain::Real || domain == ScalarDomain::Complex;
}

bool is_zero(const ValueLiteral& literal) {
  return std::holds_alternative<payload::Zero>(literal.payload);
}

template <class M>
bool has_meaning(const ValueType& type) {
  return std::holds_alternative<M>(type.meaning);
}

// The stored components of a Real or Complex literal: empty for `Zero`,
// absent when the payload does not hold exactly `count` pairs.
std::optional<std::span<const ComponentPair>> floating_storage(const ValueLiteral& literal,
                                                               std::uint64_t count) {
  if (!is_floating(literal.value_type.scalar_domain)) return std::nullopt;
  if (is_zero(literal)) return std::span<const ComponentPair>();
  const auto* stored = std::get_if<payload::Components>(&literal.payload);
  if (!stored || stored->pairs.size() != count) return std::nullopt;
  return std::span<const ComponentPair>(stored->pairs);
}

std::optional<std::span<const std::int64_t>> integer_storage(const ValueLiteral& literal,
                                                             std::uint64_t count) {
  if (literal.value_type.scalar_domain != ScalarDomain::Integer) return std::nullopt;
  if (is_zero(literal)) return std::span<const std::int64_t>();
  const auto* stored = std::get_if<payload::Integers>(&literal.payload);
  if (!stored || stored->values.size() != count) return std::nullopt;
  return std::span<const std::int64_t>(stored->values);
}

template <class T>
std::optional<std::span<const T>> storage(const ValueLiteral& literal, std::uint64_t count) {
  if constexpr (std::is_same_v<T, ComponentPair>) {
    return floating_storage(literal, count);
  } else {
    return integer_storage(literal, count);
  }
}

// The first component of an Integer literal: 0 for `Zero`, else the first
// stored entry.
std::optional<std::int64_t> first_integer(const ValueLiteral& literal) {
  if (literal.value_type.scalar_domain != ScalarDomain::Integer) return std::nullopt;
  if (is_zero(literal)) return 0;
  const auto* stored = std::get_if<payload::Integers>(&literal.payload);
  if (!stored || stored->values.empty()) return std::nullopt;
  return stored->values.front();
}

std::optional<ComponentPair> first_pair(const ValueLiteral& literal) {
  if (!is_floating(literal.value_type.scalar_domain)) return std::nullopt;
  if (is_zero(literal)) return ComponentPair{0.0, 0.0};
  const auto* stored = std::get_if<payload::Components>(&literal.payload);
  if (!stored || stored->pairs.empty()) return std::nullopt;
  return stored->pairs.front();
}

// The zero of a Real, Complex or Integer type.
LiteralResult<ValueLiteral> zero_of(ValueType type) {
  if (type.scalar_domain == ScalarDomain::Integer) {
    return value_literal_from_integer(std::move(type), 0);
  }
  return value_literal_from_real(std::move(type), 0.0);
}

// Every component of a list of equally shaped element literals, one element
// after another. An element whose payload cannot be read ends the source
// early, which the constructor reports as a count mismatch.
template <class T>
class ElementsSource {
 public:
  ElementsSource(std::span<const ValueLiteral> elements, std::uint64_t per_element,
                 std::uint64_t total)
      : elements_(elements), per_element_(per_element), total_(total) {}

  SourceBounds bounds() const { return SourceBounds::exactly(total_); }

  std::optional<T> next() {
    while (position_ == per_element_ || !loaded_) {
      if (loaded_) {
        ++element_;
        position_ = 0;
        loaded_ = false;
      }
      if (element_ == elements_.size() || per_element_ == 0) return std::nullopt;
      std::optional<std::span<const T>> stored = storage<T>(elements_[element_], per_element_);
      if (!stored) return std::nullopt;
      stored_ = *stored;
      loaded_ = true;
    }
    const T value = stored_.empty() ? T{} : stored_[position_];
    ++position_;
    return value;
  }

 private:
  std::span<const ValueLiteral> elements_;
  std::uint64_t per_element_;
  std::uint64_t total_;
  std::size_t element_ = 0;
  std::uint64_t position_ = 0;
  bool loaded_ = false;
  std::span<const T> stored_;
};

// `count` consecutive components of stored entries starting at `start`;
// empty storage reads as zeros.
template <class T>
class WindowSource {
 public:
  WindowSource(std::span<const T> stored, std::uint64_t start, std::uint64_t count)
      : stored_(stored), start_(start), count_(count) {}

  SourceBounds bounds() const { return SourceBounds::exactly(count_); }

  std::optional<T> next() {
    if (taken_ == count_) return std::nullopt;
    const std::uint64_t position = start_ + taken_;
    if (!stored_.empty() && position >= stored_.size()) return std::nullopt;
    ++taken_;
    return stored_.empty() ? T{} : stored_[position];
  }

 private:
  std::span<const T> stored_;
  std::uint64_t start_;
  std::uint64_t count_;
  std::uint64_t taken_ = 0;
};

template <class T>
std::optional<std::vector<T>> single(T value) {
  try {
    return std::vector<T>{value};
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

// Component-wise integer operation over one or two operands of equal count,
// computing the whole result list before it is checked against the type.
template <class Op>
LiteralResult<ValueLiteral> integer_elementwise(const ValueLiteral& a, const ValueLiteral* b,
                                                Op op) {
  if (is_zero(a) && (b == nullptr || is_zero(*b))) return a;
  const std::optional<IntegerComponents> left = literal_integer_components(a);
  const std::optional<IntegerComponents> right = b ? literal_integer_components(*b) : left;
  if (!left || !right || left->size() != right->size()) return fail(Error::ScalarDomain);
  const std::uint64_t n = left->size();
  std::vector<std::int64_t> results;
  try {
    results.reserve(n);
  } catch (const std::bad_alloc&) {
    return fail(Error::Allocation);
  } catch (const std::length_error&) {
    return fail(Error::Allocation);
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::optional<std::int64_t> r = op((*left)[i], (*right)[i]);
    if (!r) return fail(Error::IntegerOverflow);
    results.push_back(*r);
  }
  return value_literal_from_integers(a.value_type, std::span<const std::int64_t>(results));
}

bool same_scalar_frame(const ValueLiteral& a, const ValueLiteral& b) {
  return a.value_type.is_scalar() && b.value_type.is_scalar() &&
         a.value_type.dimension == b.value_type.dimension &&
         a.value_type.frame == b.value_type.frame;
}

}  // namespace

bool operator==(const ValueLiteral& a, const ValueLiteral& b) {
  return value_types_equal(a.value_type, b.value_type) && a.payload == b.payload;
}

std::string_view value_literal_error_text(ValueLiteralError error) {
  static constexpr std::array<std::string_view, 10> kTexts = {
      "operation requires the exact admitted scalar domain, dimension and shape",
      "count or index is outside its exact nonnegative range",
      "exact integer arithmetic overflow",
      "integer divisor must be nonzero",
      "real-to-integer conversion requires an in-range integral value",
      "mathematical components must be finite",
      "a shaped value requires contextual zero or complete components",
      "component count must exactly match the mathematical type",
      "a real mathematical type requires zero imaginary components",
      "mathematical component storage cannot be allocated",
  };
  const auto index = static_cast<std::size_t>(error);
  return index < kTexts.size() ? kTexts[index] : std::string_view();
}

// --- Construction -----------------------------------------------------------

LiteralResult<ValueLiteral> value_literal_from_real(ValueType type, double x) {
  if (!is_floating(type.scalar_domain)) return fail(Error::ScalarDomain);
  if (!std::isfinite(x)) return fail(Error::NonFinite);
  if (x == 0.0) return ValueLiteral{std::move(type), payload::Zero{}};
  if (!type.is_scalar()) return fail(Error::NonzeroShape);
  std::optional<std::vector<ComponentPair>> pairs = single(ComponentPair{x, 0.0});
  if (!pairs) return fail(Error::Allocation);
  return ValueLiteral{std::move(type), payload::Components{std::move(*pairs)}};
}

LiteralResult<ValueLiteral> value_literal_from_integer(ValueType type, std::int64_t n) {
  if (type.scalar_domain != ScalarDomain::Integer || !type.dimension.is_dimensionless() ||
      type.frame != ValueFrame::Invariant) {
    return fail(Error::ScalarDomain);
  }
  if (n == 0) return ValueLiteral{std::move(type), payload::Zero{}};
  if (!type.is_scalar()) return fail(Error::NonzeroShape);
  const auto* index = std::get_if<meaning::Index>(&type.meaning);
  if ((has_meaning<meaning::Counts>(type) && n < 0) ||
      (index && static_cast<std::uint64_t>(n) >= index->extent)) {
    return fail(Error::NominalRange);
  }
  std::optional<std::vector<std::int64_t>> values = single(n);
  if (!values) return fail(Error::Allocation);
  return ValueLiteral{std::move(type), payload::Integers{std::move(*values)}};
}

LiteralResult<ValueLiteral> value_literal_from_enum(ValueType type, std::uint32_t tag) {
  const auto* enumeration = std::get_if<meaning::Enum>(&type.meaning);
  if (!enumeration || enumeration->members < 1 || enumeration->members > kMaxEnumMembers ||
      type.scalar_domain != ScalarDomain::Enum || !type.dimension.is_dimensionless() ||
      !type.is_scalar() || type.array_rank != 0 || type.frame != ValueFrame::Invariant) {
    return fail(Error::ScalarDomain);
  }
  if (tag >= enumeration->members) return fail(Error::NominalRange);
  return ValueLiteral{std::move(type), payload::Enum{tag}};
}

LiteralResult<ValueLiteral> value_literal_from_quantity(const DynQuantity& q) {
  return value_literal_from_real(plain_real_type(q.dim), q.value);
}

ValueLiteral value_literal_from_boolean(bool value) {
  return ValueLiteral{plain_boolean_type(), payload::Boolean{value}};
}

LiteralResult<ValueLiteral> array_value_literal(std::span<const ValueLiteral> elements) {
  if (elements.empty()) return fail(Error::ComponentCount);
  ValueType running = elements.front().value_type;
  for (const ValueLiteral& element : elements.subspan(1)) {
    const ValueType& type = element.value_type;
    if (type.dimension != running.dimension || type.extents() != running.extents() ||
        type.frame != running.frame || type.array_rank != running.array_rank) {
      return fail(Error::ScalarDomain);
    }
    std::optional<ValueType> common = common_value_type(std::move(running), type);
    if (!common) return fail(Error::ScalarDomain);
    running = std::move(*common);
  }
  if (elements.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(Error::ComponentCount);
  }
  const auto outer = static_cast<std::uint32_t>(elements.size());
  const std::optional<std::uint64_t> per_element = detail::literal_component_count(running);
  ValueTypeResult<ValueType> array_type = array_value_type(std::move(running), outer);
  if (!array_type || !per_element) return fail(Error::ComponentCount);

  bool all_zero = true;
  for (const ValueLiteral& element : elements) all_zero = all_zero && is_zero(element);
  if (all_zero) return zero_of(std::move(*array_type));

  const std::optional<std::uint64_t> total = detail::literal_component_count(*array_type);
  if (!total) return fail(Error::ComponentCount);
  if (is_floating(array_type->scalar_domain)) {
    ElementsSource<ComponentPair> source(elements, *per_element, *total);
    return value_literal_from_components(std::move(*array_type), source);
  }
  if (array_type->scalar_domain == ScalarDomain::Integer) {
    ElementsSource<std::int64_t> source(elements, *per_element, *total);
    return value_literal_from_integers(std::move(*array_type), source);
  }
  return fail(Error::ScalarDomain);
}

LiteralResult<ValueLiteral> array_element_literal(const ValueLiteral& array, std::uint32_t index) {
  const ValueType& type = array.value_type;
  const std::vector<std::uint32_t>& extents = type.extents();
  if (type.array_rank == 0 || type.array_rank > extents.size() || index >= extents.front()) {
    return fail(Error::ComponentCount);
  }
  std::vector<std::uint32_t> inner(extents.begin() + static_cast<std::ptrdiff_t>(type.array_rank),
                                   extents.end());
  ValueTypeResult<ValueType> element =
      new_value_type(type.scalar_domain, type.dimension, std::move(inner),
                     type.frame == ValueFrame::SpatialCartesian);
  if (!element) return fail(Error::ScalarDomain);
  for (std::size_t axis = type.array_rank - 1; axis >= 1; --axis) {
    element = array_value_type(std::move(*element), extents[axis]);
    if (!element) return fail(Error::ComponentCount);
  }
  const std::optional<std::uint64_t> m = detail::literal_component_count(*element);
  if (!m) return fail(Error::ComponentCount);
  const std::optional<std::uint64_t> start = checked_mul(std::uint64_t{index}, *m);
  if (!start) return fail(Error::ComponentCount);
  if (is_zero(array)) return zero_of(std::move(*element));

  const std::optional<std::uint64_t> count = detail::literal_component_count(type);
  if (!count) return fail(Error::ComponentCount);
  if (is_floating(type.scalar_domain)) {
    const auto stored = floating_storage(array, *count);
    if (!stored) return fail(Error::ComponentCount);
    WindowSource<ComponentPair> source(*stored, *start, *m);
    return value_literal_from_components(std::move(*element), source);
  }
  if (type.scalar_domain == ScalarDomain::Integer) {
    const auto stored = integer_storage(array, *count);
    if (!stored) return fail(Error::ComponentCount);
    WindowSource<std::int64_t> source(*stored, *start, *m);
    return value_literal_from_integers(std::move(*element), source);
  }
  return fail(Error::ScalarDomain);
}

// --- Access -----------------------------------------------------------------

std::optional<FloatingComponents> literal_floating_components(const ValueLiteral& literal) {
  const std::optional<std::uint64_t> count = detail::literal_component_count(literal.value_type);
  if (!count) return std::nullopt;
  const auto stored = floating_storage(literal, *count);
  if (!stored) return std::nullopt;
  return FloatingComponents(*stored, *count);
}

std::optional<ComponentPair> literal_floating_component(const ValueLiteral& literal,
                                                        std::uint64_t index) {
  const std::optional<FloatingComponents> view = literal_floating_components(literal);
  if (!view || index >= view->size()) return std::nullopt;
  return (*view)[index];
}

std::optional<IntegerComponents> literal_integer_components(const ValueLiteral& literal) {
  const std::optional<std::uint64_t> count = detail::literal_component_count(literal.value_type);
  if (!count) return std::nullopt;
  const auto stored = integer_storage(literal, *count);
  if (!stored) return std::nullopt;
  return IntegerComponents(*stored, *count);
}

std::optional<std::int64_t> literal_integer_component(const ValueLiteral& literal,
                                                      std::uint64_t index) {
  const std::optional<IntegerComponents> view = literal_integer_components(literal);
  if (!view || index >= view->size()) return std::nullopt;
  return (*view)[index];
}

std::optional<std::int64_t> literal_integer_scalar(const ValueLiteral& literal) {
  if (!literal.value_type.is_scalar() || has_meaning<meaning::Index>(literal.value_type)) {
    return std::nullopt;
  }
  return first_integer(literal);
}

std::optional<DynQuantity> literal_real_quantity(const ValueLiteral& literal) {
  if (!literal.value_type.is_scalar() || literal.value_type.scalar_domain != ScalarDomain::Real) {
    return std::nullopt;
  }
  const std::optional<ComponentPair> pair = first_pair(literal);
  if (!pair) return std::nullopt;
  return DynQuantity{pair->first, literal.value_type.dimension};
}

// --- Comparison -------------------------------------------------------------

std::optional<bool> scalar_literals_equal(const ValueLiteral& a, const ValueLiteral& b) {
  if (!same_scalar_frame(a, b)) return std::nullopt;
  const ScalarDomain da = a.value_type.scalar_domain;
  const ScalarDomain db = b.value_type.scalar_domain;
  switch (da) {
    case ScalarDomain::Boolean: {
      if (db != ScalarDomain::Boolean) return std::nullopt;
      const auto* x = std::get_if<payload::Boolean>(&a.payload);
      const auto* y = std::get_if<payload::Boolean>(&b.payload);
      return x && y && x->value == y->value;
    }
    case ScalarDomain::Enum: {
      if (db != ScalarDomain::Enum || !value_types_equal(a.value_type, b.value_type)) {
        return std::nullopt;
      }
      const auto* x = std::get_if<payload::Enum>(&a.payload);
      const auto* y = std::get_if<payload::Enum>(&b.payload);
      return x && y && x->tag == y->tag;
    }
    case ScalarDomain::Integer: {
      if (db != ScalarDomain::Integer || !value_types_equal(a.value_type, b.value_type)) {
        return std::nullopt;
      }
      const std::optional<std::int64_t> x = first_integer(a);
      const std::optional<std::int64_t> y = first_integer(b);
      if (!x || !y) return std::nullopt;
      return *x == *y;
    }
    case ScalarDomain::Real:
    case ScalarDomain::Complex: {
      if (!is_floating(db)) return std::nullopt;
      const std::optional<ComponentPair> x = first_pair(a);
      const std::optional<ComponentPair> y = first_pair(b);
      if (!x || !y) return std::nullopt;
      return x->first == y->first && x->second == y->second;
    }
  }
  return std::nullopt;
}

std::optional<std::strong_ordering> scalar_literal_compare(const ValueLiteral& a,
                                                           const ValueLiteral& b) {
  if (!same_scalar_frame(a, b) || !value_types_equal(a.value_type, b.value_type) ||
      has_meaning<meaning::Index>(a.value_type)) {
    return std::nullopt;
  }
  switch (a.value_type.scalar_domain) {
    case ScalarDomain::Integer: {
      const std::optional<std::int64_t> x = first_integer(a);
      const std::optional<std::int64_t> y = first_integer(b);
      if (!x || !y) return std::nullopt;
      return *x <=> *y;
    }
    case ScalarDomain::Real: {
      const std::optional<ComponentPair> x = first_pair(a);
      const std::optional<ComponentPair> y = first_pair(b);
      if (!x || !y) return std::nullopt;
      // Components are finite, so the comparison is never unordered.
      if (x->first < y->first) return std::strong_ordering::less;
      if (x->first > y->first) return std::strong_ordering::greater;
      return std::strong_ordering::equal;
    }
    default:
      return std::nullopt;
  }
}

// --- Exact integer arithmetic -------------------------------------------------

LiteralResult<ValueLiteral> integer_literal_add(const ValueLiteral& a, const ValueLiteral& b) {
  const ValueType& ta = a.value_type;
  const ValueType& tb = b.value_type;
  if (ta.scalar_domain != ScalarDomain::Integer || tb.scalar_domain != ScalarDomain::Integer ||
      has_meaning<meaning::Index>(ta)) {
    return fail(Error::ScalarDomain);
  }
  if (const auto* counts = std::get_if<meaning::Counts>(&ta.meaning)) {
    // Counts move by coordinates over the same single count space.
    const auto* coordinates = std::get_if<meaning::Coordinates>(&tb.meaning);
    if (!coordinates || coordinates->basis.second ||
        coordinates->basis.space != counts->basis.space || ta.extents() != tb.extents()) {
      return fail(Error::ScalarDomain);
    }
  } else if (!value_types_equal(ta, tb)) {
    return fail(Error::ScalarDomain);
  }
  return integer_elementwise(a, &b,
                             [](std::int64_t x, std::int64_t y) { return checked_add(x, y); });
}

LiteralResult<ValueLiteral> integer_literal_sub(const ValueLiteral& a, const ValueLiteral& b) {
  const ValueType& ta = a.value_type;
  if (ta.scalar_domain != ScalarDomain::Integer ||
      b.value_type.scalar_domain != ScalarDomain::Integer || has_meaning<meaning::Index>(ta) ||
      has_meaning<meaning::Counts>(ta) || !value_types_equal(ta, b.value_type)) {
    return fail(Error::ScalarDomain);
  }
  return integer_elementwise(a, &b,
                             [](std::int64_t x, std::int64_t y) { return checked_sub(x, y); });
}

LiteralResult<ValueLiteral> integer_literal_mul(const ValueLiteral& a, const ValueLiteral& b) {
  const ValueType& ta = a.value_type;
  const auto* coordinates = std::get_if<meaning::Coordinates>(&ta.meaning);
  if (ta.scalar_domain != ScalarDomain::Integer ||
      b.value_type.scalar_domain != ScalarDomain::Integer || has_meaning<meaning::Index>(ta) ||
      has_meaning<meaning::Counts>(ta) || (coordinates && !coordinates->basis.second) ||
      !value_types_equal(ta, b.value_type)) {
    return fail(Error::ScalarDomain);
  }
  return integer_elementwise(a, &b,
                             [](std::int64_t x, std::int64_t y) { return checked_mul(x, y); });
}

LiteralResult<ValueLiteral> integer_literal_neg(const ValueLiteral& a) {
  const ValueType& ta = a.value_type;
  if (ta.scalar_domain != ScalarDomain::Integer || has_meaning<meaning::Index>(ta) ||
      has_meaning<meaning::Counts>(ta)) {
    return fail(Error::ScalarDomain);
  }
  return integer_elementwise(
      a, nullptr, [](std::int64_t x, std::int64_t) { return checked_sub(std::int64_t{0}, x); });
}

LiteralResult<ValueLiteral> integer_literal_divide(const ValueLiteral& a, const ValueLiteral& b,
                                                   IntegerDivision operation) {
  const auto scalar_value = [](const ValueLiteral& x) -> std::optional<std::int64_t> {
    if (!x.value_type.is_scalar() || has_meaning<meaning::Index>(x.value_type)) {
      return std::nullopt;
    }
    return first_integer(x);
  };
  const std::optional<std::int64_t> dividend = scalar_value(a);
  const std::optional<std::int64_t> divisor = scalar_value(b);
  if (!dividend || !divisor) return fail(Error::ScalarDomain);
  if (*divisor == 0) return fail(Error::ZeroDivisor);
  if (has_meaning<meaning::Counts>(a.value_type) ||
      !value_types_equal(a.value_type, b.value_type)) {
    return fail(Error::ScalarDomain);
  }
  if (*dividend == std::numeric_limits<std::int64_t>::min() && *divisor == -1) {
    return fail(Error::IntegerOverflow);
  }
  const std::int64_t result =
      operation == IntegerDivision::Quotient ? *dividend / *divisor : *dividend % *divisor;
  return value_literal_from_integers(a.value_type, std::span<const std::int64_t>(&result, 1));
}

// --- Conversions --------------------------------------------------------------

LiteralResult<ValueLiteral> integer_literal_to_real(const ValueLiteral& a) {
  const std::optional<std::int64_t> value = literal_integer_scalar(a);
  if (!value) return fail(Error::ScalarDomain);
  // Round to nearest, ties to even: the default floating-point environment.
  return value_literal_from_real(plain_real_type(DimExponents::dimensionless()),
                                 static_cast<double>(*value));
}

LiteralResult<ValueLiteral> real_literal_to_integer(const ValueLiteral& a) {
  if (!a.value_type.is_scalar() || a.value_type.scalar_domain != ScalarDomain::Real ||
      !a.value_type.dimension.is_dimensionless()) {
    return fail(Error::ScalarDomain);
  }
  const std::optional<ComponentPair> pair = first_pair(a);
  if (!pair) return fail(Error::ScalarDomain);
  const double x = pair->first;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (!(x == std::trunc(x) && x >= -kTwoTo63 && x < kTwoTo63)) {
    return fail(Error::IntegerConversion);
  }
  return value_literal_from_integer(plain_integer_type(), static_cast<std::int64_t>(x));
}

LiteralResult<ValueLiteral> integer_from_index_literal(const ValueLiteral& a) {
  if (!has_meaning<meaning::Index>(a.value_type)) return fail(Error::ScalarDomain);
  const std::optional<std::int64_t> value = first_integer(a);
  if (!value) return fail(Error::ScalarDomain);
  return value_literal_from_integer(plain_integer_type(), *value);
}

// --- Projection ---------------------------------------------------------------

LiteralResult<std::optional<DynQuantity>> project_literal_component(
    const ValueLiteral& literal, std::uint64_t index, ComponentProjection projection) {
  if (!is_floating(literal.value_type.scalar_domain)) return fail(Error::ScalarDomain);
  const std::optional<FloatingComponents> view = literal_floating_components(literal);
  if (!view || index >= view->size()) return fail(Error::ComponentCount);
  const auto [re, im] = (*view)[index];

  double value = 0.0;
  DimExponents dim = literal.value_type.dimension;
  switch (projection) {
    case ComponentProjection::RealPart:
      value = re;
      break;
    case ComponentProjection::ImaginaryPart:
      value = im;
      break;
    case ComponentProjection::Magnitude:
      value = std::hypot(re, im);
      break;
    case ComponentProjection::SquaredMagnitude: {
      const std::optional<DimExponents> squared = dim_exponents_power(dim, 2, 1);
      if (!squared) return fail(Error::ScalarDomain);
      dim = *squared;
      // One rounding of re*re added to the rounded im*im, written out because
      // the build forbids the compiler from contracting on its own.
      value = std::fma(re, re, im * im);
      break;
    }
    case ComponentProjection::Phase:
      if (re == 0.0 && im == 0.0) return std::optional<DynQuantity>();
      value = std::atan2(im, re);
      dim = DimExponents::dimensionless();
      break;
  }
  if (!std::isfinite(value)) return fail(Error::NonFinite);
  return std::optional<DynQuantity>(DynQuantity{value, dim});
}

namespace {

LiteralResult<DynQuantity> project_total(const ValueLiteral& literal, std::uint64_t index,
                                         ComponentProjection projection) {
  LiteralResult<std::optional<DynQuantity>> result =
      project_literal_component(literal, index, projection);
  if (!result) return std::unexpected(result.error());
  // Only the phase is ever absent, and it is not offered here.
  if (!*result) return fail(Error::ScalarDomain);
  return **result;
}

}  // namespace

LiteralResult<DynQuantity> literal_component_real_part(const ValueLiteral& literal,
                                                       std::uint64_t index) {
  return project_total(literal, index, ComponentProjection::RealPart);
}

LiteralResult<DynQuantity> literal_component_imaginary_part(const ValueLiteral& literal,
                                                            std::uint64_t index) {
  return project_total(literal, index, ComponentProjection::ImaginaryPart);
}

LiteralResult<DynQuantity> literal_component_magnitude(const ValueLiteral& literal,
                                                       std::uint64_t index) {
  return project_total(literal, index, ComponentProjection::Magnitude);
}

LiteralResult<DynQuantity> literal_component_squared_magnitude(const ValueLiteral& literal,
                                                               std::uint64_t index) {
  return project_total(literal, index, ComponentProjection::SquaredMagnitude);
}

}  // namespace zentar::core

namespace zentar {
template class core::Variant<core::payload::Boolean, core::payload::Enum, core::payload::Zero,
                             core::payload::Components, core::payload::Integers>;
}  // namespace zentar
