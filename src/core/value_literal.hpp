#pragma once
// Complete exact values of a ValueType: the type together with every
// component, in a canonical payload where an all-zero value carries no
// component storage.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/dimension.hpp"
#include "core/value_type.hpp"
#include "core/variant.hpp"

namespace zentar::core {

// One Real or Complex component: (real part, imaginary part).
using ComponentPair = std::pair<double, double>;

namespace payload {
struct Boolean {
  bool value = false;
  friend bool operator==(const Boolean&, const Boolean&) = default;
};
struct Enum {
  std::uint32_t tag = 0;
  friend bool operator==(const Enum&, const Enum&) = default;
};
// Every component zero, whatever the shape.
struct Zero {
  friend bool operator==(const Zero&, const Zero&) = default;
};
// Exactly the type's component count of pairs, at least one of them nonzero.
struct Components {
  std::vector<ComponentPair> pairs;
  friend bool operator==(const Components&, const Components&) = default;
};
// Exactly the type's component count of integers, at least one nonzero.
struct Integers {
  std::vector<std::int64_t> values;
  friend bool operator==(const Integers&, const Integers&) = default;
};
}  // namespace payload

// Variant order is the one-byte payload tag, 0 to 4.
using LiteralPayload = core::Variant<payload::Boolean, payload::Enum, payload::Zero,
                                     payload::Components, payload::Integers>;

// Components are stored in the order of the flattened extents, outermost
// axis first. Literals built by the constructors below are canonical: an
// all-zero Real, Complex or Integer value is always `Zero`, no part is -0.0
// or non-finite, and integer entries respect the Counts and Index ranges.
struct ValueLiteral {
  ValueType value_type;
  LiteralPayload payload;
};

// Structural equality: equal types and the same payload with equal contents.
bool operator==(const ValueLiteral& a, const ValueLiteral& b);

enum class ValueLiteralError : std::uint8_t {
  ScalarDomain = 0,
  NominalRange = 1,
  IntegerOverflow = 2,
  ZeroDivisor = 3,
  IntegerConversion = 4,
  NonFinite = 5,
  NonzeroShape = 6,
  ComponentCount = 7,
  ImaginaryInReal = 8,
  Allocation = 9,
};

std::string_view value_literal_error_text(ValueLiteralError error);

template <class T>
using LiteralResult = std::expected<T, ValueLiteralError>;

enum class ComponentProjection : std::uint8_t {
  RealPart = 0,
  ImaginaryPart = 1,
  Magnitude = 2,
  SquaredMagnitude = 3,
  Phase = 4,
};

enum class IntegerDivision : std::uint8_t { Quotient = 0, Remainder = 1 };

// All components of a literal, read in place. Holds either the stored
// entries (exactly size() of them) or nothing, in which case every
// component reads as zero. Valid while the literal lives.
template <class T>
class ComponentView {
 public:
  ComponentView(std::span<const T> stored, std::uint64_t count) : stored_(stored), count_(count) {}

  std::uint64_t size() const { return count_; }
  // `index` must be below size().
  T operator[](std::uint64_t index) const { return stored_.empty() ? T{} : stored_[index]; }
  // The stored entries; empty for an all-zero value.
  std::span<const T> stored() const { return stored_; }

  class iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const ComponentView* view, std::uint64_t position)
        : view_(view), position_(position) {}
    T operator*() const { return (*view_)[position_]; }
    iterator& operator++() {
      ++position_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++position_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) {
      return a.position_ == b.position_;
    }

   private:
    const ComponentView* view_ = nullptr;
    std::uint64_t position_ = 0;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  std::span<const T> stored_;
  std::uint64_t count_ = 0;
};

using FloatingComponents = ComponentView<ComponentPair>;
using IntegerComponents = ComponentView<std::int64_t>;

// --- Construction -----------------------------------------------------------
// Types passed by value are consumed. The constructors from component
// sequences are in core/value_literal_construct.hpp.

LiteralResult<ValueLiteral> value_literal_from_real(ValueType type, double x);
LiteralResult<ValueLiteral> value_literal_from_integer(ValueType type, std::int64_t n);
LiteralResult<ValueLiteral> value_literal_from_enum(ValueType type, std::uint32_t tag);
LiteralResult<ValueLiteral> value_literal_from_quantity(const DynQuantity& q);
// A literal of the plain Boolean type.
ValueLiteral value_literal_from_boolean(bool value);

// The elements, of one meaning, dimension, shape, frame and array rank,
// joined along a new outermost channel-array axis.
LiteralResult<ValueLiteral> array_value_literal(std::span<const ValueLiteral> elements);
// One element along the outermost channel-array axis.
LiteralResult<ValueLiteral> array_element_literal(const ValueLiteral& array, std::uint32_t index);

// --- Access -----------------------------------------------------------------

std::optional<ComponentPair> literal_floating_component(const ValueLiteral& literal,
                                                        std::uint64_t index);
std::optional<FloatingComponents> literal_floating_components(const ValueLiteral& literal);
std::optional<std::int64_t> literal_integer_component(const ValueLiteral& literal,
                                                      std::uint64_t index);
std::optional<IntegerComponents> literal_integer_components(const ValueLiteral& literal);
std::optional<std::int64_t> literal_integer_scalar(const ValueLiteral& literal);
std::optional<DynQuantity> literal_real_quantity(const ValueLiteral& literal);

// --- Comparison -------------------------------------------------------------
// Absent when the two literals are not comparable.

std::optional<bool> scalar_literals_equal(const ValueLiteral& a, const ValueLiteral& b);
std::optional<std::strong_ordering> scalar_literal_compare(const ValueLiteral& a,
                                                           const ValueLiteral& b);

// --- Exact integer arithmetic and conversions -------------------------------
// Results take the left operand's type.

LiteralResult<ValueLiteral> integer_literal_add(const ValueLiteral& a, const ValueLiteral& b);
LiteralResult<ValueLiteral> integer_literal_sub(const ValueLiteral& a, const ValueLiteral& b);
LiteralResult<ValueLiteral> integer_literal_mul(const ValueLiteral& a, const ValueLiteral& b);
LiteralResult<ValueLiteral> integer_literal_neg(const ValueLiteral& a);
// Truncating quotient, or the remainder with the sign of the dividend.
LiteralResult<ValueLiteral> integer_literal_divide(const ValueLiteral& a, const ValueLiteral& b,
                                                   IntegerDivision operation);
LiteralResult<ValueLiteral> integer_literal_to_real(const ValueLiteral& a);
LiteralResult<ValueLiteral> real_literal_to_integer(const ValueLiteral& a);
// Forgets the index set.
LiteralResult<ValueLiteral> integer_from_index_literal(const ValueLiteral& a);

// --- Projection -------------------------------------------------------------

// Absent only for the phase of a zero component.
LiteralResult<std::optional<DynQuantity>> project_literal_component(const ValueLiteral& literal,
                                                                    std::uint64_t index,
                                                                    ComponentProjection projection);
// The projections that always have a value.
LiteralResult<DynQuantity> literal_component_real_part(const ValueLiteral& literal,
                                                       std::uint64_t index);
LiteralResult<DynQuantity> literal_component_imaginary_part(const ValueLiteral& literal,
                                                            std::uint64_t index);
LiteralResult<DynQuantity> literal_component_magnitude(const ValueLiteral& literal,
                                                       std::uint64_t index);
LiteralResult<DynQuantity> literal_component_squared_magnitude(const ValueLiteral& literal,
                                                               std::uint64_t index);

}  // namespace zentar::core

// Copy, move, destruction and == of these kinds are compiled once, in
// value_literal.cpp.
namespace zentar {
extern template class core::Variant<core::payload::Boolean, core::payload::Enum,
                                    core::payload::Zero, core::payload::Components,
                                    core::payload::Integers>;
}  // namespace zentar
