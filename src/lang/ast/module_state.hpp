#pragma once
// The state behind one authored or parsed module: its document and the two
// registries the compiler reads beside it, shared by reference count so that
// a changed module is a new state and the old one stays valid.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::lang {

// The kind byte of a missing name: one past the last ontology kind.
inline constexpr std::uint8_t kNoNameKind = 34;

// One nominal name: its 128-bit identity and the ontology kind byte of the
// declaration it names (FiniteSpace, IndexSet or Enum as the bridge fills it).
struct NameEntry {
  core::Ulid identity;
  std::uint8_t kind = kNoNameKind;
  friend bool operator==(const NameEntry&, const NameEntry&) = default;
};

// The module's nominal names, ordered by key so that nothing depends on hash
// order.
struct NameRegistry {
  std::map<std::string, NameEntry, std::less<>> entries;
  friend bool operator==(const NameRegistry&, const NameRegistry&) = default;
};

// The entry under `key`, or a zero identity with kind kNoNameKind.
NameEntry string_keyed_map_get(const NameRegistry& names, std::string_view key);

// Synthetic range of a node built from data -> graph path of that data item.
using ModuleSourceMap = std::unordered_map<TextRange, core::GraphPath, TextRangeHash>;

// What a parsed module was made from.
struct ModuleSource {
  std::shared_ptr<const std::string> file_name;
  std::uint64_t length = 0;  // bytes of the source text
};

// Nothing in a state changes once made, so a state may be shared between
// threads; a changed module is a new state.
struct AstModuleState {
  std::shared_ptr<const AstDocument> document;
  std::shared_ptr<const NameRegistry> names;
  std::shared_ptr<const ModuleSourceMap> source_map;
  std::optional<ModuleSource> source;  // absent for modules built node by node
};

// Empty registries, no source.
AstModuleState new_module_state(AstDocument document);

// The parser's side of parse_module_state: parses the whole text and
// requires a top-level declaration, giving the document or the parse
// diagnostics. The parser sits above the syntax tree, so it is passed in
// rather than called from here.
using ModuleSourceParser = std::function<core::ExpectedMany<AstDocument>(std::string_view file_name,
                                                                         std::string_view source)>;

// The parser's diagnostics come back unchanged.
core::ExpectedMany<AstModuleState> parse_module_state(std::string_view file_name,
                                                      std::string_view source,
                                                      const ModuleSourceParser& parser);

// The graph path stored under a synthetic range, if any.
std::optional<core::GraphPath> synthetic_range_graph_path(const AstModuleState& state,
                                                          TextRange range);

}  // namespace zentar::lang
