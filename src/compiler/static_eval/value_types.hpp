#pragma once
// What declarations ask of written types beyond their full resolution
// (lang/ast/type_resolution.hpp): the fixed diagnostic of a refused value
// type, the type of a scalar physical quantity, and the dimension of the
// innermost element of a shaped type.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/value_type.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {

// The content error of one declaration: ZT0603 at `range` of `source_path`.
core::Diagnostic declaration_error(std::string_view source_path, lang::TextRange range,
                                   std::string message);
inline std::unexpected<core::Diagnostic> declaration_failure(std::string_view source_path,
                                                             lang::TextRange range,
                                                             std::string message) {
  return std::unexpected(declaration_error(source_path, range, std::move(message)));
}

// A ZT0603 diagnostic at `range` of `source_path` whose message is the fixed
// text of the construction error.
core::Diagnostic value_type_error_message(core::ValueTypeError error, std::string_view source_path,
                                          lang::TextRange range);

// The type of a Connector quantity, a scalar Port or a physical Domain
// quantity: vector, tensor and array types are refused before anything is
// resolved, and a resolved type with extents is refused after.
core::Expected<core::ValueType> resolve_scalar_quantity_type(std::string_view source_path,
                                                             const lang::AstType& type);

// The dimension of the innermost element of vector, tensor and array
// wrappers, resolved without a support.
core::Expected<core::DimExponents> resolve_element_dimension(std::string_view source_path,
                                                             const lang::AstType& type);

}  // namespace zentar::compiler
