#pragma once
// The record of one connector declaration: its name, its body (across and
// through quantities, or the trace, flux, shape, frame and pairing of a field
// connector) and, when public, a visibility marker. The orientation has one
// admissible value and is not written.

#include <cstdint>
#include <string_view>

#include "compiler/identity/encoder.hpp"
#include "lang/ast/port.hpp"

namespace zentar::compiler {

// The small number `form`, then sub-fields 1 and 2 the across and through
// types, 3 and 4 their names (types first): the body of an across/through
// connector and of a scalar physical Domain.
EncodeResult write_across_through_quantities(CanonicalSourceBuffer& buffer, std::uint16_t form,
                                             const lang::AstType& across_type,
                                             const lang::AstType& through_type,
                                             std::string_view across, std::string_view through,
                                             SourceIdentityEncoder& encoder);

core::Expected<CanonicalRecord> encode_connector_record(const lang::AstConnector& connector,
                                                        SourceIdentityEncoder& encoder);

}  // namespace zentar::compiler
