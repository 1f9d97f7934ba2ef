#pragma once
// The shared size limits of one native module and the whole admission check
// a native document passes before it becomes a syntax tree. Limit refusals
// are ZT0603 errors at the graph path (document name, "declarations"), like
// the faults check_native_document reports.

#include <cstdint>
#include <expected>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/native_document.hpp"

namespace zentar::lang {

inline constexpr std::size_t kMaxNativeModuleDeclarations = 256;
inline constexpr std::size_t kMaxNativeEquationGroupMembers = 65536;
inline constexpr std::uint64_t kMaxNativeModuleExpressionNodes = 1'000'000;

// Whether `count` declarations fit one native module, checked before they
// are built; the refusal is a ZT0603 error without a graph path whose
// message is "Module exceeds 256 declarations".
core::Expected<void> check_native_declaration_count(std::size_t count);

// The expression nodes of the whole module within the shared node limit and
// every equation group within the member limit (the first fault alone), then
// check_native_document (every fault).
std::expected<void, std::vector<core::Diagnostic>> check_native_module(
    const NativeModelDocument& document);

}  // namespace zentar::lang
