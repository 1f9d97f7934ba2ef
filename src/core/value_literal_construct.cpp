#include "core/value_literal_construct.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zentar::core {

namespace detail {

std::optional<std::uint64_t> literal_component_count(const ValueType& type) {
  std::uint64_t count = 1;
  for (std::uint32_t extent : type.extents()) {
    if (__builtin_mul_overflow(count, std::uint64_t{extent}, &count)) return std::nullopt;
  }
  return count;
}

}  // namespace detail

namespace {

// Sources over caller-owned spans, read directly so that the span overloads
// pay no indirect call per component.
class PairSpanReader {
 public:
  explicit PairSpanReader(std::span<const ComponentPair> pairs) : pairs_(pairs) {}
  SourceBounds bounds() const { return SourceBounds::exactly(pairs_.size()); }
  std::optional<ComponentPair> next() {
    if (position_ == pairs_.size()) return std::nullopt;
    return pairs_[position_++];
  }

 private:
  std::span<const ComponentPair> pairs_;
  std::size_t position_ = 0;
};

class RealSpanReader {
 public:
  explicit RealSpanReader(std::span<const double> reals) : reals_(reals) {}
  SourceBounds bounds() const { return SourceBounds::exactly(reals_.size()); }
  std::optional<ComponentPair> next() {
    if (position_ == reals_.size()) return std::nullopt;
    return ComponentPair{reals_[position_++], 0.0};
  }

 private:
  std::span<const double> reals_;
  std::size_t position_ = 0;
};

class IntegerSpanReader {
 public:
  explicit IntegerSpanReader(std::span<const std::int64_t> values) : values_(values) {}
  SourceBounds bounds() const { return SourceBounds::exactly(values_.size()); }
  std::optional<std::int64_t> next() {
    if (position_ == values_.size()) return std::nullopt;
    return values_[position_++];
  }

 private:
  std::span<const std::int64_t> values_;
  std::size_t position_ = 0;
};

bool bounds_admit(const SourceBounds& bounds, std::uint64_t count) {
  return bounds.lower <= count && (!bounds.upper || *bounds.upper >= count);
}

// Appends `value` at position `position` (every earlier position not yet
// stored is zero), growing geometrically up to the final count `count`.
// A refused geometric step falls back to exactly the room needed, so that
// the attempt fails only when that minimum cannot be had.
template <class T>
bool append_at(std::vector<T>& list, std::uint64_t position, T value, std::uint64_t count) {
  const std::uint64_t needed = position + 1;  // position < count, so no overflow
  if (needed > list.max_size()) return false;
  if (list.capacity() < needed) {
    const std::uint64_t doubled = std::max<std::uint64_t>(list.capacity() * 2, 4);
    const std::uint64_t target =
        std::max(needed, std::min<std::uint64_t>({count, doubled, list.max_size()}));
    try {
      list.reserve(target);
    } catch (const std::bad_alloc&) {
      try {
        list.reserve(needed);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
  }
  list.resize(position);  // within capacity: pads the leading zeros
  list.push_back(value);
  return true;
}

template <class Reader>
LiteralResult<ValueLiteral> build_floating(ValueType type, Reader& source) {
  if (type.scalar_domain != ScalarDomain::Real && type.scalar_domain != ScalarDomain::Complex) {
    return std::unexpected(ValueLiteralError::ScalarDomain);
  }
  const std::optional<std::uint64_t> count = detail::literal_component_count(type);
  // A checked type's count always fits; no source can match one that does not.
  if (!count) return std::unexpected(ValueLiteralError::ComponentCount);
  const std::uint64_t n = *count;
  if (!bounds_admit(source.bounds(), n)) return std::unexpected(ValueLiteralError::ComponentCount);

  const bool real = type.scalar_domain == ScalarDomain::Real;
  std::vector<ComponentPair> list;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::optional<ComponentPair> component = source.next();
    if (!component) return std::unexpected(ValueLiteralError::ComponentCount);
    auto [re, im] = *component;
    if (!std::isfinite(re) || !std::isfinite(im)) {
      return std::unexpected(ValueLiteralError::NonFinite);
    }
    if (real && im != 0.0) return std::unexpected(ValueLiteralError::ImaginaryInReal);
    if (re == 0.0) re = 0.0;
    if (im == 0.0) im = 0.0;
    if (list.empty() && re == 0.0 && im == 0.0) continue;
    if (!append_at(list, i, ComponentPair{re, im}, n)) {
      return std::unexpected(ValueLiteralError::Allocation);
    }
  }
  if (source.next()) return std::unexpected(ValueLiteralError::ComponentCount);

  if (list.empty()) return ValueLiteral{std::move(type), payload::Zero{}};
  list.shrink_to_fit();
  return ValueLiteral{std::move(type), payload::Components{std::move(list)}};
}

template <class Reader>
LiteralResult<ValueLiteral> build_integers(ValueType type, Reader& source) {
  if (type.scalar_domain != ScalarDomain::Integer || !type.dimension.is_dimensionless() ||
      type.frame != ValueFrame::Invariant) {
    return std::unexpected(ValueLiteralError::ScalarDomain);
  }
  const std::optional<std::uint64_t> count = detail::literal_component_count(type);
  if (!count) return std::unexpected(ValueLiteralError::ComponentCount);
  const std::uint64_t n = *count;
  if (!bounds_admit(source.bounds(), n)) return std::unexpected(ValueLiteralError::ComponentCount);

  const bool counts = std::holds_alternative<meaning::Counts>(type.meaning);
  const auto* index = std::get_if<meaning::Index>(&type.meaning);
  std::vector<std::int64_t> list;
  for (std::uint64_t i = 0; i < n; ++i) {
    std::optional<std::int64_t> value = source.next();
    if (!value) return std::unexpected(ValueLiteralError::ComponentCount);
    const std::int64_t v = *value;
    // Unsigned comparison: every negative index fails.
    if ((counts && v < 0) || (index && static_cast<std::uint64_t>(v) >= index->extent)) {
      return std::unexpected(ValueLiteralError::NominalRange);
    }
    if (list.empty() && v == 0) continue;
    if (!append_at(list, i, v, n)) return std::unexpected(ValueLiteralError::Allocation);
  }
  if (source.next()) return std::unexpected(ValueLiteralError::ComponentCount);

  if (list.empty()) return ValueLiteral{std::move(type), payload::Zero{}};
  list.shrink_to_fit();
  return ValueLiteral{std::move(type), payload::Integers{std::move(list)}};
}

}  // namespace

LiteralResult<ValueLiteral> value_literal_from_components(ValueType type,
                                                          FloatingSourceRef source) {
  return build_floating(std::move(type), source);
}

LiteralResult<ValueLiteral> value_literal_from_components(ValueType type,
                                                          std::span<const ComponentPair> pairs) {
  PairSpanReader reader(pairs);
  return build_floating(std::move(type), reader);
}

LiteralResult<ValueLiteral> value_literal_from_components(ValueType type,
                                                          std::span<const double> reals) {
  RealSpanReader reader(reals);
  return build_floating(std::move(type), reader);
}

LiteralResult<ValueLiteral> value_literal_from_complex(ValueType type, ComponentPair pair) {
  // A one-pair source of known length: a count other than 1 fails the
  // bounds check before the pair is examined.
  PairSpanReader reader(std::span<const ComponentPair>(&pair, 1));
  return build_floating(std::move(type), reader);
}

LiteralResult<ValueLiteral> value_literal_from_integers(ValueType type, IntegerSourceRef source) {
  return build_integers(std::move(type), source);
}

LiteralResult<ValueLiteral> value_literal_from_integers(ValueType type,
                                                        std::span<const std::int64_t> values) {
  IntegerSpanReader reader(values);
  return build_integers(std::move(type), reader);
}

}  // namespace zentar::core
