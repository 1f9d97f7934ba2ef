#pragma once
// How instantiation reads and makes the kernel's expression types, in every
// form in which supports name their Domains.

#include <optional>
#include <utility>
#include <variant>

#include "schema/kernel/pure_operator/instantiation.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

template <class D>
struct ExpressionTypeAccess<ExpressionType<D>> {
  using Support = ExpressionSupport<D>;

  static const core::ValueType& value_type(const ExpressionType<D>& type) {
    return type.value_type;
  }
  static const Support* support(const ExpressionType<D>& type) {
    return type.support ? &*type.support : nullptr;
  }
  // The support variant is in SupportKind order (Coordinates 0 ... Interface 4).
  static SupportShape shape(const Support& s) {
    SupportShape out{static_cast<SupportKind>(s.value.index()), 0};
    if (const auto* volume = std::get_if<support::Volume<D>>(&s.value)) {
      out.dimensions = volume->dimensions;
    } else if (const auto* boundary = std::get_if<support::Boundary<D>>(&s.value)) {
      out.dimensions = boundary->dimensions;
    }
    return out;
  }
  static ExpressionType<D> make(core::ValueType value_type, const Support* s) {
    return ExpressionType<D>{std::move(value_type), s ? std::optional<Support>(*s) : std::nullopt};
  }
};

}  // namespace zentar::schema
