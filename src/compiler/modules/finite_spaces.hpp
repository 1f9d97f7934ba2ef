#pragma once
// Finite space declarations of a document (space S = orthonormal(x, y);
// space P = product(A, B);) resolved into kernel finite space definitions
// with stable identities. Atomic spaces come first, products after, so a
// product may name a space declared below it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/identity/keys.hpp"
#include "compiler/paths/paths.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/foundation.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::compiler {

// The identity an authored document already carries for one declaration;
// the kind is the byte value of its ontology kind.
struct NativeIdentity {
  std::uint8_t kind_code = 0;
  core::Ulid identifier;
  friend bool operator==(const NativeIdentity&, const NativeIdentity&) = default;
};
// Declaration name to its native identity; parsed units have none.
using NativeIdentityTable = std::map<std::string, NativeIdentity, std::less<>>;

struct ResolvedFiniteSpace {
  schema::FiniteSpaceDefinition definition;
  ElaborationKey key;
  lang::TextRange range;
  friend bool operator==(const ResolvedFiniteSpace&, const ResolvedFiniteSpace&) = default;
};

// Reference text (a declared name, or an import alias, "." and the name) to
// the space, in bytewise order.
using FiniteSpaceMap = std::map<std::string, ResolvedFiniteSpace, std::less<>>;

enum class FiniteSpacePass : std::uint8_t { Atomic, Product };

// The kernel atomic space over `labels` in basis order: ZT0302 unless the
// labels are nonempty, distinct and at most 2^32 - 1.
core::Expected<schema::FiniteSpaceDefinition> new_ordered_finite_space(
    core::FiniteSpaceId id, std::vector<std::string> labels);

// The first repeated space name of the document, as one ZT0603 diagnostic.
std::optional<core::Diagnostic> check_unique_finite_space_names(std::string_view source_path,
                                                                const lang::AstDocument& document);

// One source on its own: names checked unique, then the atomic pass, then
// (only when that pass is clean) the product pass against its spaces.
core::ExpectedMany<FiniteSpaceMap> resolve_finite_spaces(std::string_view source_path,
                                                         const IdentityPath& identity_namespace,
                                                         const lang::AstDocument& document,
                                                         const NativeIdentityTable* native);

// One pass over one module of a package. The product pass looks its factors
// up in `visible` (the module's own atomic spaces and those it imports); the
// atomic pass ignores it.
core::ExpectedMany<FiniteSpaceMap> resolve_module_finite_spaces(
    std::string_view source_path, const IdentityPath& identity_namespace,
    const lang::AstDocument& document, FiniteSpacePass pass, const FiniteSpaceMap& visible,
    const NativeIdentityTable* native);

}  // namespace zentar::compiler
