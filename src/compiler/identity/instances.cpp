#include "compiler/identity/instances.hpp"

#include <variant>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "core/sha256.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/relation.hpp"

namespace zentar::compiler {

namespace {

// A complete-exterior binding: `boundaries(...)` with positional members.
const lang::call_args::Positional* exterior_binding_members(const lang::AstExpression& value) {
  const auto* call = std::get_if<lang::expr::Call>(&value.kind);
  if (call == nullptr || call->callee.text != "boundaries") return nullptr;
  return std::get_if<lang::call_args::Positional>(&call->arguments);
}

}  // namespace

EncodeResult encode_instance(CanonicalSourceBuffer& buffer, const lang::AstInstance& instance,
                             SourceIdentityEncoder& encoder) {
  if (instance.bindings.size() > encoder.limits.bindings_per_declaration) {
    return std::unexpected(
        source_identity_error("instance named binding count exceeds resource limit"));
  }
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return write_source_name(buffer, encoder, instance.name); }));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 2, [&] { return encode_type_path(buffer, encoder, instance.target); }));

  std::vector<CanonicalRecord> bindings;
  ZT_TRY_VOID(reserve_canonical_records(bindings, instance.bindings.size()));
  for (const lang::AstNamedArgument& binding : instance.bindings) {
    if (const auto* members = exterior_binding_members(*binding.value)) {
      ZT_TRY_VOID(count_boundary_memberships(encoder, members->values.size()));
    }
    const auto record_of = [&](CanonicalSourceBuffer& record) -> EncodeResult {
      const auto name = [&] { return write_source_name(record, encoder, binding.name); };
      ZT_TRY_VOID(write_canonical_field(record, 1, name));
      return write_canonical_field(record, 2, [&] {
        return expression_source_identity(record, *binding.value, encoder, 1);
      });
    };
    ZT_TRY_VOID(push_canonical_record(encoder, bindings, record_of));
  }
  // Named bindings have no order of their own.
  sort_canonical_records(bindings);
  ZT_TRY_VOID(
      write_canonical_field(buffer, 3, [&] { return encode_canonical_records(buffer, bindings); }));
  if (!instance.binder) return {};
  return write_instance_binder_field(buffer, *instance.binder, encoder);
}

EncodeResult write_instance_binder_field(CanonicalSourceBuffer& buffer,
                                         const lang::AstFamilyBinder& binder,
                                         SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, 4, [&]() -> EncodeResult {
    ZT_TRY_VOID(write_source_name(buffer, encoder, binder.member));
    return write_source_path(buffer, encoder, binder.set);
  });
}

EncodeResult write_equation_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                  const lang::AstEquation& equation,
                                  SourceIdentityEncoder& encoder) {
  return write_canonical_field(buffer, tag, [&]() -> EncodeResult {
    ZT_TRY_VOID(write_canonical_field(
        buffer, 1, [&] { return expression_source_identity(buffer, equation.lhs, encoder, 1); }));
    return write_canonical_field(
        buffer, 2, [&] { return expression_source_identity(buffer, equation.rhs, encoder, 1); });
  });
}

EncodeResult encode_initial_equations(CanonicalSourceBuffer& buffer, const lang::AstInitial& block,
                                      SourceIdentityEncoder& encoder) {
  if (block.equations.size() > encoder.limits.equations_per_block) {
    return std::unexpected(source_identity_error("initial equation count exceeds limit"));
  }
  const std::uint32_t count =
      ZT_TRY(canonical_u32_length(block.equations.size(), "initial equation count"));
  ZT_TRY_VOID(append_canonical_u32(buffer, count));
  for (const lang::AstEquation& equation : block.equations) {
    ZT_TRY_VOID(write_equation_field(buffer, 1, equation, encoder));
  }
  return {};
}

core::Expected<std::string> initial_block_name(const lang::AstInitial& block) {
  SourceIdentityEncoder encoder;
  const CanonicalRecord bytes =
      ZT_TRY(encode_canonical_record(encoder, [&](CanonicalSourceBuffer& buffer) {
        return encode_initial_equations(buffer, block, encoder);
      }));
  const core::Sha256Digest digest = ZT_TRY(core::sha256(bytes));
  return "$initial" + core::hex_lower(digest);
}

}  // namespace zentar::compiler
