#pragma once
// Debug renderings of the kernel's expression types and supports, for each
// form in which a support names its Domains: the unnamed form renders every
// handle as "()", a name as quoted text, a graph node as its typed identity.

#include <tuple>
#include <type_traits>
#include <variant>

#include "core/core_debug.hpp"
#include "core/debug.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema {

inline void debug_write(core::DebugOut& out, const UnnamedDomain&) {
  out.raw("()");
}

// The triple (handle, unit, axes).
template <class D>
void debug_write(core::DebugOut& out, const CoordinateFactor<D>& value) {
  out.raw("(");
  debug_write(out, value.domain);
  out.raw(", ");
  debug_write(out, value.unit);
  out.raw(", ");
  debug_write(out, value.axes);
  out.raw(")");
}

template <class D>
void debug_write(core::DebugOut& out, const ExpressionSupport<D>& value) {
  std::visit(
      [&out](const auto& s) {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, support::Coordinates<D>>) {
          out.begin_record("Coordinates");
          out.field("domain");
          debug_write(out, s.domain);
          out.field("factors");
          debug_write(out, s.factors);
        } else if constexpr (std::is_same_v<S, support::Volume<D>>) {
          out.begin_record("Volume");
          out.field("domain");
          debug_write(out, s.domain);
          out.field("dimensions");
          debug_write(out, s.dimensions);
        } else if constexpr (std::is_same_v<S, support::Boundary<D>>) {
          out.begin_record("Boundary");
          out.field("domain");
          debug_write(out, s.domain);
          out.field("parent");
          debug_write(out, s.parent);
          out.field("dimensions");
          debug_write(out, s.dimensions);
        } else if constexpr (std::is_same_v<S, support::PhysicalInterface<D>>) {
          out.begin_record("PhysicalInterface");
          out.field("domain");
          debug_write(out, s.domain);
          out.field("boundaries");
          debug_write(out, s.boundaries);
          out.field("parents");
          debug_write(out, s.parents);
          out.field("dimensions");
          debug_write(out, s.dimensions);
        } else {
          out.begin_record("Interface");
          out.field("connection");
          debug_write(out, s.connection);
          out.field("dimensions");
          debug_write(out, s.dimensions);
        }
        out.end_record();
      },
      value.value);
}

template <class D>
void debug_write(core::DebugOut& out, const ExpressionType<D>& value) {
  out.begin_record("ExpressionType");
  out.field("value_type");
  debug_write(out, value.value_type);
  out.field("support");
  debug_write(out, value.support);
  out.end_record();
}

}  // namespace zentar::schema
