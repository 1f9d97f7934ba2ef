#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "artifact/model/decoder_limits.hpp"
#include "artifact/model/envelope.hpp"
#include "artifact/model/graph_records.hpp"
#include "artifact/model/transaction_envelope.hpp"
#include "core/diagnostic.hpp"
#include "json/reader.hpp"

namespace zentar::artifact::testing {
namespace {

// Each record below holds members that own heap memory (26-character ULID
// strings) ahead of a member the reader refuses. The refusal must come back as
// the reader's coded error with every member read so far released: the
// sanitizer build reports one left behind as a leak.

const std::string kId = R"({"kind":"field","ulid":"00000000000000000000000002"})";

// The error's code (empty for a record reader) and its message, or a start of it.
struct Refused {
  std::string code;
  std::string message;
};

// Record readers report a bare message; the decoders a coded diagnostic.
Refused refusal(const auto& result) {
  if (result) return {};
  if constexpr (requires { result.error().code; }) {
    return {std::string(result.error().code.text()), result.error().message};
  } else {
    return {"", result.error().message};
  }
}

Refused read_record(const std::string& text, auto read) {
  auto parsed = json::parse_json(text);
  EXPECT_TRUE(parsed.has_value());
  return parsed ? refusal(read(*parsed)) : Refused{};
}

Refused edge(const std::string& text) {
  return read_record(text, read_wire_edge);
}
Refused view(const std::string& text) {
  return read_record(text, read_wire_model_view);
}
Refused envelope(const std::string& text) {
  return refusal(decode_model_envelope(text, model_envelope_limits()));
}
Refused transaction(const std::string& text) {
  return refusal(decode_model_transaction_envelope(text, model_envelope_limits()));
}

const std::string kEnvelopeHead =
    R"({"schema":"zentar.model-envelope/v45","encoding":"zentar.canonical-json/v1",)"
    R"("source_revision":7,"model_ulid":"00000000000000000000000000",)";
const std::string kTransactionHead =
    R"({"schema":"zentar.model-transaction-envelope/v45","encoding":"zentar.canonical-json/v1",)"
    R"("label":"x","preconditions":[],"ops":[)";

struct Case {
  const char* what;
  std::function<Refused(const std::string&)> read;
  std::string text;
  Refused expected;
};

TEST(PartialReads, ARefusalReleasesTheMembersReadBeforeIt) {
  const std::vector<Case> cases = {
      {"edge kind after both ends",
       edge,
       R"({"from":)" + kId + R"(,"to":)" + kId + R"(,"kind":"defines"})",
       {"", "unknown variant `defines`, expected one of `defined-on`"}},
      {"view boundary after ulid and members",
       view,
       R"({"ulid":"00000000000000000000000001","members":[)" + kId + R"(],"boundary":7})",
       {"", "invalid type: integer `7`, expected a sequence"}},
      {"node definition after its id",
       envelope,
       kEnvelopeHead + R"("nodes":[{"id":)" + kId +
           R"(,"definition":1}],"values":[],"edges":[],"boundary":[]})",
       {"ZT0901",
        "invalid zentar.model-envelope/v45 JSON: invalid type: integer `1`, "
        "expected internally tagged enum WireNodeDefinition"}},
      {"value literal after its target",
       envelope,
       kEnvelopeHead + R"("nodes":[],"values":[{"target":)" + kId +
           R"(,"value":1}],"edges":[],"boundary":[]})",
       {"ZT0901",
        "invalid zentar.model-envelope/v45 JSON: invalid type: integer `1`, "
        "expected struct WireValueLiteral"}},
      {"set-value literal after its target",
       transaction,
       kTransactionHead + R"({"op":"set-value","target":)" + kId + R"(,"value":1}]})",
       {"ZT0901",
        "invalid zentar.model-transaction-envelope/v45 JSON: invalid type: "
        "integer `1`, expected struct WireValueLiteral"}},
      {"connect edge kind after both ends",
       transaction,
       kTransactionHead + R"({"op":"connect","from":)" + kId + R"(,"to":)" + kId +
           R"(,"edge":"defines"}]})",
       {"ZT0901",
        "invalid zentar.model-transaction-envelope/v45 JSON: unknown variant "
        "`defines`, expected one of `defined-on`"}},
  };
  for (const Case& c : cases) {
    const Refused got = c.read(c.text);
    EXPECT_EQ(got.code, c.expected.code) << c.what;
    EXPECT_TRUE(got.message.starts_with(c.expected.message)) << c.what << ": " << got.message;
  }
}

}  // namespace
}  // namespace zentar::artifact::testing
