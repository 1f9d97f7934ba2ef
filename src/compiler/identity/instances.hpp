#pragma once
// The source identity of instances (target, sorted named bindings, family
// binder) and of initial-equation blocks, and the generated name of a block.

#include <cstdint>
#include <string>

#include "compiler/identity/encoder.hpp"

namespace zentar::lang {
struct AstInstance;
struct AstInitial;
struct AstEquation;
struct AstFamilyBinder;
}  // namespace zentar::lang

namespace zentar::compiler {

EncodeResult encode_instance(CanonicalSourceBuffer& buffer, const lang::AstInstance& instance,
                             SourceIdentityEncoder& encoder);
// The equation count, then each equation in source order: their order is
// part of the identity.
EncodeResult encode_initial_equations(CanonicalSourceBuffer& buffer, const lang::AstInitial& block,
                                      SourceIdentityEncoder& encoder);
// Field `tag` holding field 1 the left side and field 2 the right side.
EncodeResult write_equation_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                  const lang::AstEquation& equation,
                                  SourceIdentityEncoder& encoder);
// Field 4: the binder's member name, then its set as a source path.
EncodeResult write_instance_binder_field(CanonicalSourceBuffer& buffer,
                                         const lang::AstFamilyBinder& binder,
                                         SourceIdentityEncoder& encoder);
// "$initial" and the 64 hexadecimal digits of the digest of the block's
// equations, so the same equations always get the same name.
core::Expected<std::string> initial_block_name(const lang::AstInitial& block);

}  // namespace zentar::compiler
