#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "package/model_source_path.hpp"

namespace zentar::package {
namespace {

TEST(ModelSourcePath, ModuleSegmentsAndRefusals) {
  const auto segments = model_source_module_path("src/fluids/pipes.znt");
  ASSERT_TRUE(segments) << segments.error().message;
  EXPECT_EQ(*segments, (std::vector<std::string>{"fluids", "pipes"}));

  std::string deep = "src/";
  for (int i = 0; i < 32; ++i) deep += "m/";
  deep.back() = 'x';
  deep += ".znt";
  const std::string long_segment = "src/" + std::string(513, 'a') + ".znt";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"lib/pipes.znt", "must be below the `src/` source root"},
      {"/src/pipes.znt", "must be below the `src/` source root"},
      {"src/pipes.zn", "must have an `.znt` extension"},
      {"src/pipes", "must have an `.znt` extension"},
      {"src/.znt", "must name a module below `src/`"},
      {"src/a//b.znt", "must name a module below `src/`"},
      {"src/a.b.znt", "must name a module below `src/`"},
      {"src/1a.znt", "must name a module below `src/`"},
      {deep, "must name a module below `src/`"},
      {long_segment, "must name a module below `src/`"},
  };
  for (const auto& [path, ending] : cases) {
    const auto result = model_source_module_path(path);
    ASSERT_FALSE(result) << path;
    EXPECT_EQ(result.error().code.text(), "ZT0604");
    EXPECT_EQ(result.error().message, "model source `" + path + "` " + ending);
  }
}

TEST(ModelSourcePath, ModuleNamespace) {
  EXPECT_EQ(module_source_path("fluids.pipes"), "src/fluids/pipes.znt");
  EXPECT_TRUE(check_module_namespace("acme.fluids", "fluids.pipes"));

  const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> cases = {
      {{"acme", "a..b"}, "model source `src/a//b.znt` must name a module below `src/`"},
      {{"acme", ""}, "model source `src/.znt` must name a module below `src/`"},
      // The package is checked before the module.
      {{"1acme", "a..b"}, "invalid qualified name `1acme`; expected portable ASCII identifiers"},
      {{"", "pipes"}, "qualified name must contain between 1 and 512 bytes"},
  };
  for (const auto& [input, message] : cases) {
    const auto result = check_module_namespace(input.first, input.second);
    ASSERT_FALSE(result) << input.first << " " << input.second;
    EXPECT_EQ(result.error().code.text(), "ZT0604");
    EXPECT_EQ(result.error().message, message);
  }
}

}  // namespace
}  // namespace zentar::package
