#pragma once
// Checked construction of Real, Complex and Integer literals from a source
// of components, with canonicalisation: -0.0 becomes +0.0 and an all-zero
// value becomes the storage-free `Zero` payload.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include "core/value_literal.hpp"

namespace zentar::core {

// How many components a source will still yield, stated before the first
// one is taken. Both must be true bounds; a source of known length states
// it as both.
struct SourceBounds {
  std::uint64_t lower = 0;
  std::optional<std::uint64_t> upper;

  static constexpr SourceBounds exactly(std::uint64_t count) { return {count, count}; }
  static constexpr SourceBounds unknown() { return {}; }
};

// A source yields components one at a time from next() and an empty
// optional once it is exhausted. The constructors call bounds() once, before
// the first next(), and next() at most component count + 1 times.
template <class S, class T>
concept ComponentSource = requires(S& source) {
  { source.bounds() } -> std::convertible_to<SourceBounds>;
  { source.next() } -> std::convertible_to<std::optional<T>>;
};

// A borrowed reference to any component source, so that the constructors
// need not be templates. It must not outlive the source; a temporary source
// passed straight to a constructor lives long enough.
template <class T>
class ComponentSourceRef {
 public:
  template <class S>
  requires(!std::same_as<std::remove_cvref_t<S>, ComponentSourceRef> &&
           !std::is_const_v<std::remove_reference_t<S>> &&
           ComponentSource<std::remove_reference_t<S>, T>) ComponentSourceRef(S&& source)
  noexcept  // NOLINT(google-explicit-constructor): by design
      : object_(static_cast<void*>(std::addressof(source))),
        bounds_(&call_bounds<std::remove_reference_t<S>>),
        next_(&call_next<std::remove_reference_t<S>>) {}

  SourceBounds bounds() const { return bounds_(object_); }
  std::optional<T> next() const { return next_(object_); }

 private:
  template <class S>
  static SourceBounds call_bounds(void* object) {
    return static_cast<S*>(object)->bounds();
  }
  template <class S>
  static std::optional<T> call_next(void* object) {
    return static_cast<S*>(object)->next();
  }

  void* object_;
  SourceBounds (*bounds_)(void*);
  std::optional<T> (*next_)(void*);
};

using FloatingSourceRef = ComponentSourceRef<ComponentPair>;
using IntegerSourceRef = ComponentSourceRef<std::int64_t>;

// Real or Complex type, any shape, frame and meaning. Errors: ScalarDomain,
// ComponentCount, NonFinite, ImaginaryInReal, Allocation.
LiteralResult<ValueLiteral> value_literal_from_components(ValueType type, FloatingSourceRef source);
LiteralResult<ValueLiteral> value_literal_from_components(ValueType type,
                                                          std::span<const ComponentPair> pairs);
// Each value is a real part with a zero imaginary part.
LiteralResult<ValueLiteral> value_literal_from_components(ValueType type,
                                                          std::span<const double> reals);
// A type of exactly one component.
LiteralResult<ValueLiteral> value_literal_from_complex(ValueType type, ComponentPair pair);

// Integer, dimensionless, Invariant type of any shape and meaning; Counts and
// Index meanings bound every entry. Errors: ScalarDomain, ComponentCount,
// NominalRange, Allocation.
LiteralResult<ValueLiteral> value_literal_from_integers(ValueType type, IntegerSourceRef source);
LiteralResult<ValueLiteral> value_literal_from_integers(ValueType type,
                                                        std::span<const std::int64_t> values);

namespace detail {
// The product of the extents, absent when it does not fit in 64 bits (which
// the checked type constructors rule out).
std::optional<std::uint64_t> literal_component_count(const ValueType& type);
}  // namespace detail

}  // namespace zentar::core
