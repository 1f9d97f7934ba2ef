#include "lang/ast/module_state.hpp"

#include <utility>

namespace zentar::lang {

NameEntry string_keyed_map_get(const NameRegistry& names, std::string_view key) {
  const auto found = names.entries.find(key);
  if (found == names.entries.end()) return NameEntry{};
  return found->second;
}

AstModuleState new_module_state(AstDocument document) {
  return AstModuleState{std::make_shared<const AstDocument>(std::move(document)),
                        std::make_shared<const NameRegistry>(),
                        std::make_shared<const ModuleSourceMap>(), std::nullopt};
}

core::ExpectedMany<AstModuleState> parse_module_state(std::string_view file_name,
                                                      std::string_view source,
                                                      const ModuleSourceParser& parser) {
  AstDocument document = ZT_TRY(parser(file_name, source));
  AstModuleState state = new_module_state(std::move(document));
  state.source = ModuleSource{std::make_shared<const std::string>(file_name),
                              static_cast<std::uint64_t>(source.size())};
  return state;
}

std::optional<core::GraphPath> synthetic_range_graph_path(const AstModuleState& state,
                                                          TextRange range) {
  if (!state.source_map) return std::nullopt;
  const auto found = state.source_map->find(range);
  if (found == state.source_map->end()) return std::nullopt;
  return found->second;
}

}  // namespace zentar::lang

// Compiled here, a light file, rather than beside the document's other
// kinds: each explicit instantiation is a large compile of its own.
namespace zentar {
template class core::Variant<
    lang::model_item::IndexSet, lang::model_item::Domain, lang::model_item::Field,
    lang::model_item::Initial, lang::model_item::Parameter, lang::model_item::Observable,
    lang::model_item::Let, lang::model_item::Coordinate, lang::model_item::Port,
    lang::model_item::Clock, lang::model_item::Event, lang::model_item::Relation,
    lang::model_item::RelationFamily, lang::model_item::Connection,
    lang::model_item::BoundaryConnection, lang::model_item::Instance>;
}  // namespace zentar
