#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "document_fixture.hpp"
#include "lang/ast/module_state.hpp"

namespace zentar::lang {
namespace {

using namespace test;

TEST(ModuleState, NewStateOwnsTheDocumentAndStartsEmpty) {
  const AstModuleState state = new_module_state(fixture_document());
  ASSERT_TRUE(state.document && state.names && state.source_map);
  EXPECT_EQ(state.document.use_count(), 1);
  EXPECT_EQ(*state.document, fixture_document());
  EXPECT_TRUE(state.names->entries.empty());
  EXPECT_TRUE(state.source_map->empty());
  EXPECT_FALSE(state.source.has_value());
}

TEST(ModuleState, ChangedModuleIsANewStateAndTheOldOneStays) {
  const AstModuleState first = new_module_state(fixture_document());
  const AstModuleState shared = first;
  EXPECT_EQ(shared.document.get(), first.document.get());

  AstDocument changed = *first.document;
  changed = *add_import(std::move(changed), path({"lib", "extra"}), std::nullopt, kRange);
  const AstModuleState second = new_module_state(std::move(changed));
  EXPECT_EQ(first.document->imports.size(), 1u);
  EXPECT_EQ(second.document->imports.size(), 2u);
}

TEST(ModuleState, ParseStoresTheSourceNameAndByteLength) {
  std::vector<std::pair<std::string, std::string>> calls;
  const ModuleSourceParser parser =
      [&calls](std::string_view file, std::string_view text) -> core::ExpectedMany<AstDocument> {
    calls.emplace_back(file, text);
    return fixture_document();
  };
  const std::string source = "model Plant { }\n\xce\xbb";  // two bytes for one character
  auto state = parse_module_state("plant.znt", source, parser);
  ASSERT_TRUE(state);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::pair<std::string, std::string>{"plant.znt", source}));
  EXPECT_EQ(*state->document, fixture_document());
  ASSERT_TRUE(state->source.has_value());
  EXPECT_EQ(*state->source->file_name, "plant.znt");
  EXPECT_EQ(state->source->length, source.size());
  EXPECT_TRUE(state->names->entries.empty());
  EXPECT_TRUE(state->source_map->empty());
}

TEST(ModuleState, ParseHandsBackTheParserDiagnosticsUnchanged) {
  const std::vector<core::Diagnostic> diagnostics = {
      core::new_error_diagnostic(core::Code{"ZT0601"}, "unexpected character"),
      core::new_error_diagnostic(core::Code{"ZT0602"}, "source contains no top-level declaration"),
  };
  const ModuleSourceParser parser = [&](std::string_view,
                                        std::string_view) -> core::ExpectedMany<AstDocument> {
    return std::unexpected(diagnostics);
  };
  auto state = parse_module_state("empty.znt", "", parser);
  ASSERT_FALSE(state);
  EXPECT_EQ(state.error(), diagnostics);
}

TEST(ModuleState, NameLookupGivesTheEntryOrKind34) {
  NameRegistry names;
  names.entries.emplace("Axes", NameEntry{core::Ulid{7, 9}, 10});
  names.entries.emplace("I", NameEntry{core::Ulid{1, 2}, 11});
  EXPECT_EQ(string_keyed_map_get(names, "Axes"), (NameEntry{core::Ulid{7, 9}, 10}));
  EXPECT_EQ(string_keyed_map_get(names, "I"), (NameEntry{core::Ulid{1, 2}, 11}));
  const NameEntry missing = string_keyed_map_get(names, "axes");
  EXPECT_EQ(missing.kind, 34);
  EXPECT_EQ(missing.identity, core::Ulid{});
}

TEST(ModuleState, SyntheticRangeGraphPath) {
  AstModuleState state = new_module_state(fixture_document());
  ModuleSourceMap paths;
  paths.emplace(TextRange{4, 5}, core::GraphPath{{"plant", "declarations", "u"}});
  state.source_map = std::make_shared<const ModuleSourceMap>(std::move(paths));
  EXPECT_EQ(synthetic_range_graph_path(state, TextRange{4, 5}),
            (core::GraphPath{{"plant", "declarations", "u"}}));
  EXPECT_EQ(synthetic_range_graph_path(state, TextRange{4, 6}), std::nullopt);
  EXPECT_EQ(synthetic_range_graph_path(new_module_state(fixture_document()), TextRange{4, 5}),
            std::nullopt);
}

}  // namespace
}  // namespace zentar::lang
