#pragma once
// Resolution of a type written in source into its exact core ValueType. Names
// are not looked up here: a nominal node carries its binding as its value
// type annotation, a bare name without one is a physical dimension, array
// extents are evaluated statically, and spatial axes take their frame from
// the support the declared value lives on.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/value_type.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

// The one question resolution asks of a support. The compiler passes wrap
// their own support types behind it.
class TypeSupport {
 public:
  virtual ~TypeSupport() = default;
  // The ambient spatial dimension, if the support has one.
  virtual std::optional<std::uint64_t> ambient_dimension() const = 0;
};

// The value type of `type`, or the first failure as one ZT0603 diagnostic at
// the range of the offending node with `source_path` (diagnostics of the
// dimension and extent evaluations come back unchanged).
core::Expected<core::ValueType> resolve_value_type(std::string_view source_path,
                                                   const AstType& type, const TypeSupport* support);

// The step for a Vector (one extent) or Tensor node: the support is checked
// first, then the extents against its ambient dimension, then the element.
core::Expected<core::ValueType> resolve_spatial_value_type(std::string_view source_path,
                                                           const AstType& node,
                                                           const AstType& element,
                                                           std::span<const std::uint32_t> extents,
                                                           const TypeSupport* support);

}  // namespace zentar::lang
