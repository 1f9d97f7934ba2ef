#include "compiler/modules/finite_spaces.hpp"

#include <array>
#include <limits>
#include <set>
#include <utility>
#include <variant>

#include "compiler/identity/staging.hpp"
#include "compiler/static_eval/value_types.hpp"
#include "lang/ast/type.hpp"

namespace zentar::compiler {
namespace {

constexpr std::string_view kRepeatedName = "finite space name is declared more than once";
constexpr std::string_view kNotABasis = "finite space requires an orthonormal basis declaration";
constexpr std::string_view kNotClosed =
    "finite space requires only its closed orthonormal basis declaration";
constexpr std::string_view kOtherKind = "native finite space has a different entity kind";
constexpr std::string_view kLabels =
    "finite space requires a nonempty ordered basis with unique nonempty labels";

core::Diagnostic failure(std::string_view source_path, const lang::AstLet& declaration,
                         std::string_view message) {
  return declaration_error(source_path, declaration.range, std::string(message));
}

// A kernel refusal told again at the declaration, in its full display.
core::Diagnostic kernel_failure(std::string_view source_path, const lang::AstLet& declaration,
                                const core::Diagnostic& refusal) {
  return declaration_error(source_path, declaration.range, core::display_diagnostic(refusal));
}

core::Expected<ElaborationKey> space_key(const IdentityPath& identity_namespace,
                                         std::string_view name) {
  const IdentityPathLimits limits;
  const std::array<std::string_view, 1> instance{"$definitions"};
  const std::array<std::string_view, 2> declaration{"space", name};
  IdentityPath instance_path =
      ZT_TRY(bounded_identity_path(std::span<const std::string_view>(instance),
                                   limits.instance_path_segments, limits, kInstancePathLabel));
  IdentityPath declaration_path = ZT_TRY(
      bounded_identity_path(std::span<const std::string_view>(declaration),
                            limits.declaration_path_segments, limits, kDeclarationPathLabel));
  return elaboration_key(identity_namespace, std::move(instance_path), std::move(declaration_path),
                         core::OntologyKind::FiniteSpace, limits);
}

// A native identity of kind FiniteSpace wins; otherwise the key's own,
// staged alone so that nothing else in the pass can disturb it.
core::Expected<core::FiniteSpaceId> space_identifier(std::string_view source_path,
                                                     const lang::AstLet& declaration,
                                                     const ElaborationKey& key,
                                                     const NativeIdentityTable* native) {
  if (native != nullptr) {
    if (const auto entry = native->find(declaration.name); entry != native->end()) {
      if (entry->second.kind_code != static_cast<std::uint8_t>(core::OntologyKind::FiniteSpace)) {
        return std::unexpected(failure(source_path, declaration, kOtherKind));
      }
      return core::FiniteSpaceId{entry->second.identifier};
    }
  }
  IdentityStagingTable staging(key.limits());
  const core::Sha256Digest digest = ZT_TRY(stage_elaboration_identity(staging, key));
  const FrozenIdentityTable frozen = finish_identity_staging(std::move(staging));
  const StagedIdentityRef staged =
      ZT_TRY(lookup_staged_identity(frozen, digest, core::OntologyKind::FiniteSpace));
  return core::FiniteSpaceId{staged.identifier};
}

core::Expected<schema::FiniteSpaceDefinition> atomic_definition(
    std::string_view source_path, const lang::AstLet& declaration,
    const std::vector<lang::AstExpression>& arguments, core::FiniteSpaceId id) {
  std::vector<std::string> labels;
  labels.reserve(arguments.size());
  for (const lang::AstExpression& argument : arguments) {
    const auto* name = std::get_if<lang::expr::Name>(&argument.kind);
    if (name == nullptr) {
      return std::unexpected(
          failure(source_path, declaration, "finite space basis entries must be distinct labels"));
    }
    labels.push_back(name->name);
  }
  auto definition = new_ordered_finite_space(id, std::move(labels));
  if (!definition)
    return std::unexpected(kernel_failure(source_path, declaration, definition.error()));
  return std::move(*definition);
}

core::Expected<core::FiniteBasis> product_factor(std::string_view source_path,
                                                 const lang::AstLet& declaration,
                                                 const lang::AstExpression& argument,
                                                 const FiniteSpaceMap& visible) {
  const std::optional<lang::AstNominalReference> reference =
      lang::nominal_reference_from_expression(argument);
  if (!reference) {
    return std::unexpected(
        failure(source_path, declaration, "product factors require exact atomic space names"));
  }
  const auto found = visible.find(reference->path.text);
  if (found == visible.end()) {
    return std::unexpected(
        failure(source_path, declaration, "product factor is not a visible atomic space"));
  }
  const schema::FiniteSpaceDefinition& space = found->second.definition;
  if (reference->dual || !std::holds_alternative<schema::finite_space::Atomic>(space.kind)) {
    return std::unexpected(
        failure(source_path, declaration, "product declarations require primal atomic factors"));
  }
  auto basis = schema::finite_space_basis(space);
  if (!basis)
    return std::unexpected(value_type_error_message(basis.error(), source_path, declaration.range));
  return *basis;
}

core::Expected<schema::FiniteSpaceDefinition> product_definition(
    std::string_view source_path, const lang::AstLet& declaration,
    const std::vector<lang::AstExpression>& arguments, const FiniteSpaceMap& visible,
    core::FiniteSpaceId id) {
  if (arguments.size() != 2) {
    return std::unexpected(
        failure(source_path, declaration, "product requires exactly two atomic factors"));
  }
  const core::FiniteBasis left =
      ZT_TRY(product_factor(source_path, declaration, arguments[0], visible));
  const core::FiniteBasis right =
      ZT_TRY(product_factor(source_path, declaration, arguments[1], visible));
  auto definition = schema::new_product_finite_space(id, left, right);
  if (!definition)
    return std::unexpected(kernel_failure(source_path, declaration, definition.error()));
  return std::move(*definition);
}

// One declaration of the pass, or nothing when the pass does not own it.
core::Expected<std::optional<ResolvedFiniteSpace>> resolve_declaration(
    std::string_view source_path, const IdentityPath& identity_namespace,
    const lang::AstLet& declaration, FiniteSpacePass pass, const FiniteSpaceMap& visible,
    const NativeIdentityTable* native) {
  const auto* call = std::get_if<lang::expr::Call>(&declaration.value.kind);
  // A definition that is no call is no product either: the atomic pass
  // reports it, once.
  if (call == nullptr) {
    if (pass == FiniteSpacePass::Product) return std::nullopt;
    return std::unexpected(failure(source_path, declaration, kNotABasis));
  }
  const bool is_product = call->callee.text == "product";
  if (is_product != (pass == FiniteSpacePass::Product)) return std::nullopt;

  const auto* positional = std::get_if<lang::call_args::Positional>(&call->arguments);
  if (positional == nullptr) return std::unexpected(failure(source_path, declaration, kNotABasis));
  const bool closed = declaration.kind == std::nullopt && declaration.support == std::nullopt &&
                      declaration.clock == std::nullopt;
  if (!closed || (!is_product && call->callee.text != "orthonormal")) {
    return std::unexpected(failure(source_path, declaration, kNotClosed));
  }

  ElaborationKey key = ZT_TRY(space_key(identity_namespace, declaration.name));
  const core::FiniteSpaceId id = ZT_TRY(space_identifier(source_path, declaration, key, native));
  schema::FiniteSpaceDefinition definition;
  if (is_product) {
    definition =
        ZT_TRY(product_definition(source_path, declaration, positional->values, visible, id));
  } else {
    definition = ZT_TRY(atomic_definition(source_path, declaration, positional->values, id));
  }
  return ResolvedFiniteSpace{std::move(definition), std::move(key), declaration.range};
}

}  // namespace

core::Expected<schema::FiniteSpaceDefinition> new_ordered_finite_space(
    core::FiniteSpaceId id, std::vector<std::string> labels) {
  bool sound = !labels.empty() && labels.size() <= std::numeric_limits<std::uint32_t>::max();
  std::set<std::string_view> seen;
  for (const std::string& label : labels) {
    if (!sound) break;
    sound = !label.empty() && seen.insert(label).second;
  }
  if (!sound) return std::unexpected(core::new_error_diagnostic("ZT0302", kLabels));
  return schema::FiniteSpaceDefinition{id, std::move(labels), schema::finite_space::Atomic{}};
}

std::optional<core::Diagnostic> check_unique_finite_space_names(std::string_view source_path,
                                                                const lang::AstDocument& document) {
  std::set<std::string_view> names;
  for (const lang::AstLet& declaration : document.spaces) {
    if (!names.insert(declaration.name).second) {
      return failure(source_path, declaration, kRepeatedName);
    }
  }
  return std::nullopt;
}

core::ExpectedMany<FiniteSpaceMap> resolve_module_finite_spaces(
    std::string_view source_path, const IdentityPath& identity_namespace,
    const lang::AstDocument& document, FiniteSpacePass pass, const FiniteSpaceMap& visible,
    const NativeIdentityTable* native) {
  FiniteSpaceMap resolved;
  std::vector<core::Diagnostic> diagnostics;
  for (const lang::AstLet& declaration : document.spaces) {
    auto space =
        resolve_declaration(source_path, identity_namespace, declaration, pass, visible, native);
    if (!space) {
      diagnostics.push_back(std::move(space.error()));
    } else if (*space && !resolved.try_emplace(declaration.name, std::move(**space)).second) {
      diagnostics.push_back(failure(source_path, declaration, kRepeatedName));
    }
  }
  if (!diagnostics.empty()) return std::unexpected(std::move(diagnostics));
  return resolved;
}

core::ExpectedMany<FiniteSpaceMap> resolve_finite_spaces(std::string_view source_path,
                                                         const IdentityPath& identity_namespace,
                                                         const lang::AstDocument& document,
                                                         const NativeIdentityTable* native) {
  if (auto repeated = check_unique_finite_space_names(source_path, document)) {
    return std::unexpected(std::vector<core::Diagnostic>{std::move(*repeated)});
  }
  FiniteSpaceMap spaces = ZT_TRY(resolve_module_finite_spaces(
      source_path, identity_namespace, document, FiniteSpacePass::Atomic, {}, native));
  FiniteSpaceMap products = ZT_TRY(resolve_module_finite_spaces(
      source_path, identity_namespace, document, FiniteSpacePass::Product, spaces, native));
  spaces.merge(products);
  return spaces;
}

}  // namespace zentar::compiler
