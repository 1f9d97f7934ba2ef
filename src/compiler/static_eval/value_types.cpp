#include "compiler/static_eval/value_types.hpp"

#include <string>
#include <variant>

#include "lang/ast/static_evaluation.hpp"
#include "lang/ast/type_resolution.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kScalarQuantity =
    "scalar physical quantities require scalar mathematical types";

bool is_shaped(const lang::AstType& type) {
  switch (type.tag()) {
    case lang::AstTypeTag::Vector:
    case lang::AstTypeTag::Tensor:
    case lang::AstTypeTag::Array:
      return true;
    default:
      return false;
  }
}

const lang::AstType* element_of(const lang::AstType& type) {
  if (const auto* vector = std::get_if<lang::type_kind::Vector>(&type.kind)) {
    return &*vector->element;
  }
  if (const auto* tensor = std::get_if<lang::type_kind::Tensor>(&type.kind)) {
    return &*tensor->element;
  }
  if (const auto* array = std::get_if<lang::type_kind::Array>(&type.kind)) {
    return &*array->element;
  }
  return nullptr;
}

std::unexpected<core::Diagnostic> scalar_quantity_error(std::string_view source_path,
                                                        const lang::AstType& type) {
  return declaration_failure(source_path, type.range, std::string(kScalarQuantity));
}

}  // namespace

core::Diagnostic declaration_error(std::string_view source_path, lang::TextRange range,
                                   std::string message) {
  return lang::make_diagnostic("ZT0603", source_path, range.start, range.end, std::move(message));
}

core::Diagnostic value_type_error_message(core::ValueTypeError error, std::string_view source_path,
                                          lang::TextRange range) {
  return declaration_error(source_path, range, std::string(core::value_type_error_text(error)));
}

core::Expected<core::ValueType> resolve_scalar_quantity_type(std::string_view source_path,
                                                             const lang::AstType& type) {
  if (is_shaped(type)) return scalar_quantity_error(source_path, type);
  core::ValueType resolved = ZT_TRY(lang::resolve_value_type(source_path, type, nullptr));
  if (!resolved.is_scalar()) return scalar_quantity_error(source_path, type);
  return resolved;
}

core::Expected<core::DimExponents> resolve_element_dimension(std::string_view source_path,
                                                             const lang::AstType& type) {
  const lang::AstType* node = &type;
  while (const lang::AstType* element = element_of(*node)) node = element;
  const core::ValueType resolved = ZT_TRY(lang::resolve_value_type(source_path, *node, nullptr));
  return resolved.dimension;
}

}  // namespace zentar::compiler
