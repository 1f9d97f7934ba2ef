#include "lang/ast/queries.hpp"

#include <cstdint>
#include <utility>

#include "core/diagnostic.hpp"

namespace zentar::lang {

namespace {

// A UTF-8 continuation byte is never the first byte of a character.
bool on_character_boundary(std::string_view text, std::uint64_t offset) {
  if (offset == text.size()) return true;
  return offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0u) != 0x80u;
}

core::Expected<void> check_segments(const NamePath& path) {
  for (const auto& [start, end] : path.segments) {
    if (start > end || !on_character_boundary(path.text, start) ||
        !on_character_boundary(path.text, end)) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0002", "name path segment does not lie on character boundaries of its text"));
    }
  }
  return {};
}

}  // namespace

core::Expected<std::size_t> name_path_segment_count(const NamePath& path) {
  ZT_TRY_VOID(check_segments(path));
  return path.segment_count();
}

core::Expected<std::vector<std::string>> name_path_segment_texts(const NamePath& path) {
  ZT_TRY_VOID(check_segments(path));
  std::vector<std::string> texts;
  texts.reserve(path.segment_count());
  for (std::size_t i = 0; i < path.segment_count(); ++i) texts.emplace_back(path.segment(i));
  return texts;
}

core::Expected<std::optional<std::string_view>> name_path_last_segment(const NamePath& path) {
  ZT_TRY_VOID(check_segments(path));
  if (path.segment_count() == 0) return std::optional<std::string_view>();
  return std::optional<std::string_view>(path.segment(path.segment_count() - 1));
}

core::Expected<bool> name_path_has_wildcard(const NamePath& path) {
  ZT_TRY_VOID(check_segments(path));
  for (std::size_t i = 0; i < path.segment_count(); ++i) {
    if (path.segment(i) == "_") return true;
  }
  return false;
}

const AstFormulationBinder* find_formulation_binder(std::span<const AstFormulation> formulations,
                                                    std::string_view name) {
  for (const AstFormulation& formulation : formulations) {
    if (formulation.name == name) return &formulation.binder;
  }
  return nullptr;
}

std::optional<FormulationGauges> find_formulation_gauges(
    std::span<const AstFormulation> formulations, std::string_view name) {
  for (const AstFormulation& formulation : formulations) {
    if (formulation.name != name) continue;
    if (!formulation.gauge) return std::nullopt;
    return FormulationGauges{&*formulation.gauge, &formulation};
  }
  return std::nullopt;
}

std::vector<AstPropertyItem> property_declarations(const AstDocument& document) {
  std::vector<AstPropertyItem> items;
  items.reserve(document.property_contracts.size() + document.property_releases.size() +
                document.materials.size());
  for (const AstPropertyContract& contract : document.property_contracts) {
    items.emplace_back(&contract);
  }
  for (const AstPropertyRelease& release : document.property_releases) {
    items.emplace_back(&release);
  }
  for (const AstMaterial& material : document.materials) items.emplace_back(&material);
  return items;
}

}  // namespace zentar::lang

// Compiled here, a light file, rather than beside the document's other
// kinds: each explicit instantiation is a large compile of its own.
namespace zentar {
template class core::Variant<
    lang::signature_entry::Parameter, lang::signature_entry::Support, lang::signature_entry::Field,
    lang::signature_entry::Clock, lang::signature_entry::Property, lang::signature_entry::Input,
    lang::signature_entry::Output, lang::signature_entry::Port, lang::signature_entry::PortFamily>;
}  // namespace zentar
