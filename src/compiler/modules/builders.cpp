#include "compiler/modules/builders.hpp"

#include <utility>

#include "lang/ast/nominal.hpp"

namespace zentar::compiler {

namespace {

lang::AstCheck check_range(lang::TextRange range) {
  ZT_TRY_VOID(lang::check_text_range(range.start, range.end));
  return {};
}

lang::AstCheck check_model_item(const lang::AstModelItem& item) {
  if (const auto* coordinate = std::get_if<lang::model_item::Coordinate>(&item)) {
    return lang::check_coordinate_factor(coordinate->value);
  }
  if (const auto* index_set = std::get_if<lang::model_item::IndexSet>(&item)) {
    return lang::check_nominal_definition(index_set->value, "range");
  }
  return {};
}

}  // namespace

lang::AstResult<lang::AstPortDeclaration> checked_component_port(bool is_public, std::string name,
                                                                 lang::AstPortInterface interface,
                                                                 lang::TextRange range) {
  ZT_TRY_VOID(lang::validate_port_interface(interface));
  ZT_TRY_VOID(lang::check_identifier(name, "component Port"));
  ZT_TRY_VOID(check_range(range));
  return lang::AstPortDeclaration{lang::AstComments{}, std::move(name), std::move(interface), range,
                                  std::nullopt,        is_public};
}

lang::AstResult<lang::AstPortDeclaration> checked_port(std::string name,
                                                       lang::AstPortInterface interface,
                                                       lang::TextRange range) {
  ZT_TRY_VOID(lang::validate_port_interface(interface));
  ZT_TRY_VOID(lang::check_identifier(name, "Port"));
  ZT_TRY_VOID(check_range(range));
  return lang::AstPortDeclaration{
      lang::AstComments{}, std::move(name), std::move(interface), range, std::nullopt, false};
}

lang::AstResult<lang::AstParameterDeclaration> checked_component_parameter(
    bool is_public, std::string name, lang::AstType type, std::optional<lang::AstExpression> value,
    lang::TextRange range) {
  ZT_TRY_VOID(lang::check_ast_type_rebuild(type));
  if (value) ZT_TRY_VOID(lang::validate_ast_expression(*value, 1));
  ZT_TRY_VOID(lang::check_identifier(name, "component Parameter"));
  ZT_TRY_VOID(check_range(range));
  return lang::AstParameterDeclaration{lang::AstComments{}, std::move(name), std::move(type),
                                       std::move(value),    range,           is_public};
}

lang::AstResult<lang::AstModelParameter> checked_parameter(std::string name, lang::AstType type,
                                                           lang::AstExpression value,
                                                           lang::TextRange range) {
  ZT_TRY_VOID(lang::validate_ast_expression(value, 1));
  ZT_TRY_VOID(lang::check_identifier(name, "Parameter"));
  ZT_TRY_VOID(check_range(range));
  return lang::AstModelParameter{lang::AstComments{}, std::move(name), std::move(type),
                                 std::move(value), range};
}

lang::AstResult<lang::AstInstance> checked_instance(std::string name, lang::NamePath component,
                                                    std::optional<lang::AstFamilyBinder> binder,
                                                    std::vector<lang::AstNamedArgument> bindings,
                                                    lang::TextRange range) {
  ZT_TRY_VOID(lang::validate_name_path(component));
  for (const lang::AstNamedArgument& binding : bindings) {
    ZT_TRY_VOID(lang::check_parameter_binding(binding));
  }
  ZT_TRY_VOID(lang::check_identifier(name, "instance"));
  ZT_TRY_VOID(check_range(range));
  return lang::AstInstance{lang::AstComments{}, std::move(name),     std::move(component),
                           std::move(binder),   std::move(bindings), range};
}

lang::AstResult<lang::AstModelDefinition> checked_model(
    bool is_public, std::string name, std::vector<lang::AstSignatureEntry> signature,
    std::vector<lang::AstModelItem> items, lang::TextRange range) {
  ZT_TRY_VOID(lang::check_signature_entries(signature));
  for (const lang::AstModelItem& item : items) ZT_TRY_VOID(check_model_item(item));
  ZT_TRY_VOID(lang::check_identifier(name, "model"));
  ZT_TRY_VOID(check_range(range));
  lang::AstModelDefinition model;
  model.name = std::move(name);
  model.signature = std::move(signature);
  model.body = std::move(items);
  model.range = range;
  model.is_public = is_public;
  return model;
}

}  // namespace zentar::compiler
