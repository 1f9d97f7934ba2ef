#include <gtest/gtest.h>

#include <string>

#include "artifact/model/record_names.hpp"

namespace zentar::artifact {
namespace {

TEST(RecordNames, EnvelopeDiagnosticWrapsTheReaderMessage) {
  auto result = read_json_document(R"("x")", [](const JsonValue& v) {
    return RecordFields::open(v, RecordShape{"WireModelEnvelope", {}});
  });
  ASSERT_FALSE(result.has_value());
  const auto diagnostic = envelope_read_diagnostic("zentar.model-envelope/v45", result.error());
  EXPECT_EQ(diagnostic.code.text(), "ZT0901");
  EXPECT_EQ(diagnostic.message,
            "invalid zentar.model-envelope/v45 JSON: invalid type: string \"x\", expected struct "
            "WireModelEnvelope at line 1 column 1");
}

}  // namespace
}  // namespace zentar::artifact
