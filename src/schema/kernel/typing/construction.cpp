#include "schema/kernel/typing/construction.hpp"

#include <limits>
#include <utility>

#include "schema/kernel/typing/value_predicates.hpp"

namespace zentar::schema {
namespace {

using Kind = KernelTypingErrorKind;
using typing_detail::is_boolean_or_enum;

}  // namespace

template <class D>
TypingResult<D> type_array(std::vector<ExpressionType<D>> elements) {
  if (elements.empty()) return std::unexpected(Kind::EmptyArray);
  ExpressionType<D> running = std::move(elements.front());
  for (std::size_t i = 1; i < elements.size(); ++i) {
    if (is_boolean_or_enum(running.value_type.scalar_domain) ||
        is_boolean_or_enum(elements[i].value_type.scalar_domain)) {
      return std::unexpected(Kind::ScalarDomainMismatch);
    }
    running = ZT_TRY(type_additive(std::move(running), std::move(elements[i])));
  }
  if (elements.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(Kind::SpatialExtentInvalid);
  }
  auto value = core::array_value_type(std::move(running.value_type),
                                      static_cast<std::uint32_t>(elements.size()));
  if (!value) return std::unexpected(Kind::SpatialExtentInvalid);
  return ExpressionType<D>{std::move(*value), std::move(running.support)};
}

template <class D>
TypingResult<D> type_index(ExpressionType<D> array, std::uint32_t index) {
  const core::ValueType& type = array.value_type;
  if (type.array_rank == 0) return std::unexpected(Kind::IndexRequiresArray);
  const std::vector<std::uint32_t>& extents = type.shape.extents;
  if (extents.empty() || index >= extents.front()) {
    return std::unexpected(Kind::IndexOutOfBounds);
  }
  // A rank beyond the extents is a type no constructor makes.
  if (type.array_rank > extents.size()) return std::unexpected(Kind::SpatialExtentInvalid);
  const auto rank = static_cast<std::ptrdiff_t>(type.array_rank);
  auto element =
      core::new_value_type(type.scalar_domain, type.dimension,
                           std::vector<std::uint32_t>(extents.begin() + rank, extents.end()),
                           type.frame == core::ValueFrame::SpatialCartesian);
  // The inner channel axes, innermost first; the outermost is the one indexed.
  for (std::size_t axis = type.array_rank - 1; element && axis >= 1; --axis) {
    element = core::array_value_type(std::move(*element), extents[axis]);
  }
  if (!element) return std::unexpected(Kind::SpatialExtentInvalid);
  return ExpressionType<D>{std::move(*element), std::move(array.support)};
}

template <class D>
TypingResult<D> type_complex_construction(ExpressionType<D> real, ExpressionType<D> imag) {
  for (const ExpressionType<D>* part : {&real, &imag}) {
    if (!part->value_type.shape.extents.empty() ||
        part->value_type.scalar_domain != core::ScalarDomain::Real) {
      return std::unexpected(Kind::ComplexRequiresRealScalars);
    }
  }
  auto combined = ZT_TRY(type_additive(std::move(real), std::move(imag)));
  core::ValueType value = core::plain_real_type(combined.value_type.dimension);
  value.scalar_domain = core::ScalarDomain::Complex;
  return ExpressionType<D>{std::move(value), std::move(combined.support)};
}

#define ZT_INSTANTIATE_CONSTRUCTION(D)                                   \
  template TypingResult<D> type_array(std::vector<ExpressionType<D>>);   \
  template TypingResult<D> type_index(ExpressionType<D>, std::uint32_t); \
  template TypingResult<D> type_complex_construction(ExpressionType<D>, ExpressionType<D>);

ZT_INSTANTIATE_CONSTRUCTION(UnnamedDomain)
ZT_INSTANTIATE_CONSTRUCTION(core::RawId)
ZT_INSTANTIATE_CONSTRUCTION(NamedDomain)

#undef ZT_INSTANTIATE_CONSTRUCTION

}  // namespace zentar::schema
