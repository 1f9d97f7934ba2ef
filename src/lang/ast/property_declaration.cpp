#include "lang/ast/property_declaration.hpp"

#include <string_view>
#include <unordered_set>

#include "core/expected.hpp"

namespace zentar::lang {

namespace {

std::unexpected<AstConstructionError> refuse(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(TextRange range) {
  if (auto checked = check_text_range(range.start, range.end); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  return {};
}

AstResult<AstType> checked_type(AstType type) {
  return new_checked_ast_type(std::move(type.kind), type.range);
}

AstCheck check_release_source(const ReleaseSource& source) {
  if (const auto* analytic = std::get_if<release_source::Analytic>(&source)) {
    return validate_ast_expression(analytic->value);
  }
  const AstPropertyTable& table = *std::get<release_source::Table>(source).table;
  ZT_TRY_VOID(validate_name_path(table.asset));
  ZT_TRY_VOID(check_identifier(table.axis_name, "table input"));
  ZT_TRY_VOID(check_identifier(table.value_name, "table result"));
  ZT_TRY_VOID(validate_ast_expression(table.axis));
  ZT_TRY_VOID(validate_ast_expression(table.value));
  ZT_TRY_VOID(validate_ast_expression(table.validity.first));
  ZT_TRY_VOID(validate_ast_expression(table.validity.second));
  return check_range(table.range);
}

}  // namespace

AstResult<AstDocument> add_property_contract(std::optional<AstDocument> document, std::string name,
                                             AstType result, PropertyContractProfile profile,
                                             TextRange range) {
  AstType checked_result = ZT_TRY(checked_type(std::move(result)));
  std::vector<AstPropertyInput> inputs;
  inputs.reserve(profile.inputs.size());
  std::unordered_set<std::string_view> seen;
  seen.reserve(profile.inputs.size());
  for (auto& [input_name, input_type] : profile.inputs) {
    ZT_TRY_VOID(check_identifier(input_name, "property input"));
    AstType checked_input = ZT_TRY(checked_type(std::move(input_type)));
    // The views stay valid: the names are not moved until every input passed.
    if (!seen.insert(input_name).second) return refuse("duplicate property input");
    inputs.push_back(AstPropertyInput{std::string(), std::move(checked_input)});
  }
  if (profile.branch) ZT_TRY_VOID(validate_name_path(*profile.branch));
  if (inputs.empty() && profile.derivatives != DerivativeProfile::ValueOnly) {
    return refuse("constant contract has no independent inputs");
  }
  std::string checked_name = ZT_TRY(checked_identifier(std::move(name), "property contract"));
  ZT_TRY_VOID(check_range(range));
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].name = std::move(profile.inputs[i].first);
  }
  AstDocument out = document ? std::move(*document) : AstDocument{};
  out.property_contracts.push_back(AstPropertyContract{
      AstComments{}, std::move(checked_name), std::move(checked_result), std::move(inputs),
      profile.derivatives, std::move(profile.branch), range, true});
  return out;
}

AstResult<ReleaseSource> new_property_table(NamePath asset, std::string axis_name,
                                            AstExpression axis, std::string value_name,
                                            AstExpression value, AstExpression lower,
                                            AstExpression upper, TextRange range) {
  ZT_TRY_VOID(validate_name_path(asset));
  ZT_TRY_VOID(validate_ast_expression(axis));
  ZT_TRY_VOID(validate_ast_expression(value));
  ZT_TRY_VOID(validate_ast_expression(lower));
  ZT_TRY_VOID(validate_ast_expression(upper));
  std::string checked_axis = ZT_TRY(checked_identifier(std::move(axis_name), "table input"));
  std::string checked_value = ZT_TRY(checked_identifier(std::move(value_name), "table result"));
  ZT_TRY_VOID(check_range(range));
  return ReleaseSource{release_source::Table{
      core::Box<AstPropertyTable>(AstPropertyTable{std::move(asset),
                                             std::move(checked_axis),
                                             std::move(axis),
                                             std::move(checked_value),
                                             std::move(value),
                                             {std::move(lower), std::move(upper)},
                                             range})}};
}

AstResult<AstDocument> add_property_release(std::optional<AstDocument> document, std::string name,
                                            NamePath contract, ReleaseSourceTriple source,
                                            ReleaseAttribution attribution, ReleaseProfile profile,
                                            TextRange range) {
  ZT_TRY_VOID(validate_name_path(contract));
  if (profile.validity) ZT_TRY_VOID(validate_ast_expression(*profile.validity));
  if (profile.branch) ZT_TRY_VOID(validate_name_path(*profile.branch));
  ZT_TRY_VOID(check_release_source(source.source));
  ZT_TRY_VOID(validate_ast_expression(source.source_unit));
  ZT_TRY_VOID(validate_ast_expression(source.scale));
  ZT_TRY_VOID(validate_name_path(attribution.citation));
  ZT_TRY_VOID(validate_name_path(attribution.license));
  std::string checked_name = ZT_TRY(checked_identifier(std::move(name), "property release"));
  ZT_TRY_VOID(check_range(range));
  NamePath branch =
      profile.branch ? std::move(*profile.branch) : name_path_from_segment("single", range);
  AstDocument out = document ? std::move(*document) : AstDocument{};
  out.property_releases.push_back(AstPropertyRelease{
      AstComments{}, std::move(checked_name), std::move(contract), std::move(source.source),
      std::move(profile.validity), std::move(branch), std::move(source.source_unit),
      std::move(source.scale), std::move(attribution.citation), std::move(attribution.license),
      range, true});
  return out;
}

AstResult<AstMaterialBinding> check_material_property(MaterialBindingInput property) {
  ZT_TRY_VOID(validate_name_path(property.release));
  std::string name = ZT_TRY(checked_identifier(std::move(property.name), "material property"));
  ZT_TRY_VOID(check_text_range(property.range.start, property.range.end));
  return AstMaterialBinding{AstComments{}, std::move(name), std::move(property.release),
                            property.range};
}

AstResult<AstDocument> add_material(AstDocument document, std::string name,
                                    std::vector<MaterialBindingInput> bindings, TextRange range) {
  if (bindings.empty()) return refuse("material composition requires a property");
  ZT_TRY_VOID(check_range(range));
  std::vector<AstMaterialBinding> checked_bindings;
  checked_bindings.reserve(bindings.size());
  for (MaterialBindingInput& binding : bindings) {
    auto material_property = ZT_TRY(check_material_property(std::move(binding)));
    checked_bindings.push_back(std::move(material_property));
  }
  std::string checked_name = ZT_TRY(checked_identifier(std::move(name), "material composition"));
  document.materials.push_back(AstMaterial{AstComments{}, std::move(checked_name),
                                           std::move(checked_bindings), range, true});
  return document;
}

PropertyDeclarationDocuments property_declaration_documents(const AstDocument& document) {
  // The nominal context every property declaration may refer to.
  AstDocument context;
  context.records = document.records;
  context.enums = document.enums;
  context.spaces = document.spaces;
  context.dimension_aliases = document.dimension_aliases;

  PropertyDeclarationDocuments out;
  out.contracts.reserve(document.property_contracts.size());
  for (const AstPropertyContract& contract : document.property_contracts) {
    AstDocument one = context;
    one.property_contracts.push_back(contract);
    out.contracts.push_back({contract.name, contract.is_public, std::move(one)});
  }
  out.releases.reserve(document.property_releases.size());
  for (const AstPropertyRelease& release : document.property_releases) {
    AstDocument one = context;
    one.property_releases.push_back(release);
    out.releases.push_back({release.name, release.is_public, std::move(one)});
  }
  out.materials.reserve(document.materials.size());
  for (const AstMaterial& material : document.materials) {
    AstDocument one = context;
    one.materials.push_back(material);
    out.materials.push_back({material.name, material.is_public, std::move(one)});
  }
  return out;
}

ZT_DEBUG_RECORD(PropertyDeclarationDocument, name, is_public, document)
ZT_DEBUG_RECORD(PropertyDeclarationDocuments, contracts, releases, materials)

}  // namespace zentar::lang
