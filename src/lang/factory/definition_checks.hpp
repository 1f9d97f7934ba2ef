#pragma once
// Checks the authoring factories run on supports and domains and on the
// properties of material compositions. The body items of a Component are
// checked by check_component_body_item and connection endpoints by
// check_connection_endpoint, beside the nodes they guard.

#include "lang/ast/component_items.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/property_declaration.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::lang {

// By form: distinct interface boundaries, a nonempty coordinate product, a
// nonempty Cartesian box of finite literals or Parameter names, a parent
// Domain name, distinct physical quantity names with valid types.
AstCheck check_support_declaration(const AstDomainGeometry& support);

// The release path, the property name, the range; empty comments.
AstResult<AstMaterialBinding> check_material_property(MaterialBindingInput property);

}  // namespace zentar::lang
