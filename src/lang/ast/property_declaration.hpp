#pragma once
// Property declarations: contracts (pure typed functions of independent
// inputs), releases that implement a contract analytically or from a table,
// and material compositions binding property names to releases. The
// factories append to a document; the compiler reads each declaration back
// through its own one-declaration document.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/top_level.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

struct PropertyContractProfile {
  std::vector<std::pair<std::string, AstType>> inputs;  // name and type, in order
  DerivativeProfile derivatives = DerivativeProfile::ValueOnly;
  std::optional<NamePath> branch;
};

// How a release's values are obtained and scaled to coherent SI.
struct ReleaseSourceTriple {
  AstExpression source_unit;
  ReleaseSource source;
  AstExpression scale;
};

struct ReleaseAttribution {
  NamePath citation;
  NamePath license;
};

struct ReleaseProfile {
  std::optional<AstExpression> validity;
  std::optional<NamePath> branch;  // "single" when absent
};

struct MaterialBindingInput {
  std::string name;
  NamePath release;
  TextRange range;
};

// One property declaration with the document the compiler catalogs and
// identifies it by.
struct PropertyDeclarationDocument {
  std::string name;
  bool is_public = false;
  AstDocument document;
  friend bool operator==(const PropertyDeclarationDocument&,
                         const PropertyDeclarationDocument&) = default;
};

struct PropertyDeclarationDocuments {
  std::vector<PropertyDeclarationDocument> contracts;
  std::vector<PropertyDeclarationDocument> releases;
  std::vector<PropertyDeclarationDocument> materials;
  friend bool operator==(const PropertyDeclarationDocuments&,
                         const PropertyDeclarationDocuments&) = default;
};

// Without a document the contract goes into a new empty one. The contract
// is public; its result and input types are the checked forms.
AstResult<AstDocument> add_property_contract(std::optional<AstDocument> document, std::string name,
                                             AstType result, PropertyContractProfile profile,
                                             TextRange range);

// A Table source.
AstResult<ReleaseSource> new_property_table(NamePath asset, std::string axis_name,
                                            AstExpression axis, std::string value_name,
                                            AstExpression value, AstExpression lower,
                                            AstExpression upper, TextRange range);

// Without a document the release goes into a new empty one. The release is
// public.
AstResult<AstDocument> add_property_release(std::optional<AstDocument> document, std::string name,
                                            NamePath contract, ReleaseSourceTriple source,
                                            ReleaseAttribution attribution, ReleaseProfile profile,
                                            TextRange range);

// One binding of a material: the release path, the property name, the
// range; empty comments.
AstResult<AstMaterialBinding> check_material_property(MaterialBindingInput property);

// The material is public; its bindings get empty metadata.
AstResult<AstDocument> add_material(AstDocument document, std::string name,
                                    std::vector<MaterialBindingInput> bindings, TextRange range);

// One entry per contract, release and material, in list order. Each document
// holds the declaration alone together with copies of the source document's
// records, enums, spaces and dimension aliases; the contract a release names
// and the releases a material binds are not copied.
PropertyDeclarationDocuments property_declaration_documents(const AstDocument& document);

void debug_write(core::DebugOut& out, const PropertyDeclarationDocument& value);
void debug_write(core::DebugOut& out, const PropertyDeclarationDocuments& value);

}  // namespace zentar::lang
