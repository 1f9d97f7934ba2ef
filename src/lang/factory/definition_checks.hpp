#pragma once
// Checks the authoring factories run on supports and domains. The body items
// of a Component are checked by check_component_body_item, connection
// endpoints by check_connection_endpoint and the bindings of a material
// composition by check_material_property, beside the nodes they guard.

#include "lang/ast/component_items.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::lang {

// By form: distinct interface boundaries, a nonempty coordinate product, a
// nonempty Cartesian box of finite literals or Parameter names, a parent
// Domain name, distinct physical quantity names with valid types.
AstCheck check_support_declaration(const AstDomainGeometry& support);

}  // namespace zentar::lang
