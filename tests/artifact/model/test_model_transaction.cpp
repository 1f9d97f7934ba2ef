#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artifact/model/transaction_envelope.hpp"
#include "core/diagnostic.hpp"
#include "envelope_fixture.hpp"
#include "json/artifact_digest.hpp"

namespace zentar::artifact::testing {
namespace {

using sem::testing::u;

std::string error_of(const auto& result) {
  return result ? std::string() : result.error().message;
}

std::string encoded(const WireModelTransactionEnvelope& envelope) {
  auto bytes = encode_model_transaction_envelope(envelope);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::string();
}

// The small Model's definitions, its value and edges, and its view, as one
// transaction with two preconditions.
graph::GraphTransaction small_transaction() {
  const WireModelEnvelope envelope = small_envelope();
  auto decoded = decode_model_envelope_transaction(envelope);
  EXPECT_TRUE(decoded.has_value());
  graph::GraphTransaction transaction = std::move(decoded->transaction);
  transaction.label = "edit values";
  graph::push_transaction_precondition(transaction, graph::precondition::RevisionIs{7});
  graph::push_transaction_precondition(
      transaction, graph::precondition::ValueEquals{sem::testing::real(2.0), sem::testing::par(1)});
  return transaction;
}

WireModelTransactionEnvelope set_value_envelope() {
  WireModelTransactionEnvelope envelope;
  envelope.schema = "zentar.model-transaction-envelope/v45";
  envelope.encoding = "zentar.canonical-json/v1";
  envelope.label = "set";
  const auto literal = value_literal_to_wire(sem::testing::real(3.0));
  envelope.ops.push_back(wire_op::SetValue{wid(WireIdKind::Parameter, 1), *literal});
  return envelope;
}

TEST(ModelTransaction, WriterIsByteExact) {
  WireModelTransactionEnvelope envelope;
  envelope.schema = "zentar.model-transaction-envelope/v45";
  envelope.encoding = "zentar.canonical-json/v1";
  envelope.label = "link";
  envelope.ops.push_back(wire_op::Connect{wid(WireIdKind::Relation, 3), wid(WireIdKind::Port, 5),
                                          WireEdgeKind::HasPort});
  envelope.ops.push_back(wire_op::RemoveModelView{ulid(9)});
  envelope.preconditions.push_back(wire_precondition::RevisionIs{12});
  EXPECT_EQ(
      encoded(envelope),
      R"({"schema":"zentar.model-transaction-envelope/v45","encoding":"zentar.canonical-json/v1",)"
      R"("label":"link","ops":[{"op":"connect","from":{"kind":"relation","ulid":")" +
          ulid(3) + R"("},"to":{"kind":"port","ulid":")" + ulid(5) +
          R"("},"edge":"has-port"},{"op":"remove-model-view","ulid":")" + ulid(9) +
          R"("}],"preconditions":[{"condition":"revision-is","revision":12}]})");
  const auto digest = model_transaction_envelope_digest(envelope);
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(*digest, *artifact_digest("zentar.model-transaction-envelope/v45", encoded(envelope)));
  envelope.label = "link ";
  EXPECT_NE(*model_transaction_envelope_digest(envelope), *digest);
}

TEST(ModelTransaction, RoundTripKeepsOrderAndLabel) {
  const graph::GraphTransaction transaction = small_transaction();
  auto envelope = model_transaction_envelope(transaction);
  ASSERT_TRUE(envelope.has_value()) << envelope.error().message;
  EXPECT_EQ(envelope->label, "edit values");
  ASSERT_EQ(envelope->ops.size(), 10u);
  EXPECT_TRUE(std::holds_alternative<wire_op::DefineModelView>(envelope->ops.back()));

  const std::string bytes = encoded(*envelope);
  auto decoded = decode_model_transaction_envelope(bytes, model_envelope_limits());
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message;
  EXPECT_EQ(*decoded, *envelope);

  auto back = transaction_from_wire(*decoded);
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(back->label, "edit values");
  ASSERT_EQ(back->preconditions.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(model_precondition_to_wire(back->preconditions[i]),
              model_precondition_to_wire(transaction.preconditions[i]));
  }
  EXPECT_EQ(std::get<graph::precondition::RevisionIs>(back->preconditions.front()).revision, 7u);
  ASSERT_EQ(back->operations.size(), transaction.operations.size());
  // Operation by operation, through the wire again.
  for (std::size_t i = 0; i < back->operations.size(); ++i) {
    EXPECT_EQ(model_op_to_wire(back->operations[i]), model_op_to_wire(transaction.operations[i]))
        << i;
  }
  const auto& view = std::get<graph::op::DefineModelView>(back->operations.back());
  EXPECT_EQ(view.view, std::get<graph::op::DefineModelView>(transaction.operations.back()).view);
}

TEST(ModelTransaction, ValidationRefusals) {
  struct Case {
    const char* name;
    std::function<void(WireModelTransactionEnvelope&, DecoderLimits&)> change;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"valid without preconditions", [](auto&, auto&) {}, ""},
      {"schema", [](auto& e, auto&) { e.schema = "zentar.model-envelope/v45"; },
       "unsupported zentar.model-transaction-envelope/v45 schema or canonical encoding"},
      {"blank label", [](auto& e, auto&) { e.label = "   "; },
       "transaction label must be non-empty and contain no control characters"},
      {"tab in label", [](auto& e, auto&) { e.label = "a\tb"; },
       "transaction label must be non-empty and contain no control characters"},
      {"no operations", [](auto& e, auto&) { e.ops.clear(); },
       "current Model transaction requires 1..=1000000 operations, found 0"},
      {"too many preconditions",
       [](auto& e, auto& l) {
         e.preconditions.assign(2, wire_precondition::RevisionIs{1});
         l.precondition_limit = 1;
       },
       "current Model transaction has 2 preconditions, exceeding the 1 precondition limit"},
      {"literal payload",
       [](auto& e, auto& l) {
         const auto expected = value_literal_to_wire(sem::testing::real(2.0));
         e.preconditions.push_back(
             wire_precondition::ValueEquals{wid(WireIdKind::Parameter, 1), *expected});
         l.literal_component_limit = 1;
       },
       "literal component payload count 2 exceeds decoder limit 1"},
      {"bad precondition target",
       [](auto& e, auto&) {
         const auto expected = value_literal_to_wire(sem::testing::real(2.0));
         e.preconditions.push_back(
             wire_precondition::ValueEquals{{WireIdKind::Parameter, "bad"}, *expected});
       },
       "invalid canonical ULID `bad`: "},
      {"duplicate view member before any conversion",
       [](auto& e, auto&) {
         e.ops.front() = wire_op::RemoveNode{{WireIdKind::Field, "bad"}};
         e.ops.push_back(wire_op::DefineModelView{
             {ulid(9), {wid(WireIdKind::Relation, 3), wid(WireIdKind::Relation, 3)}, {}}});
       },
       "model transaction contains a duplicate model-view member ID"},
      {"duplicate view boundary",
       [](auto& e, auto&) {
         e.ops.push_back(
             wire_op::DefineModelView{{ulid(9),
                                       {wid(WireIdKind::Relation, 3)},
                                       {wid(WireIdKind::Port, 5), wid(WireIdKind::Port, 5)}}});
       },
       "model transaction contains a duplicate model-view boundary ID"},
      {"view members over the limit",
       [](auto& e, auto& l) {
         e.ops.push_back(wire_op::DefineModelView{{ulid(9), {wid(WireIdKind::Relation, 3)}, {}}});
         l.view_member_limit = 0;
       },
       "current Model transaction view members count 1 exceeds decoder limit 0"},
      {"view without a Relation",
       [](auto& e, auto&) {
         e.ops.push_back(wire_op::DefineModelView{{ulid(9), {wid(WireIdKind::Field, 3)}, {}}});
       },
       "zentar.model/v1 requires at least one Relation member"},
      {"connect outside the edge schema",
       [](auto& e, auto&) {
         e.ops.push_back(wire_op::Connect{wid(WireIdKind::Port, 5), wid(WireIdKind::Relation, 3),
                                          WireEdgeKind::HasPort});
       },
       "model transaction edge endpoints violate the closed graph edge schema"},
  };
  for (const Case& c : cases) {
    WireModelTransactionEnvelope envelope = set_value_envelope();
    DecoderLimits limits;
    c.change(envelope, limits);
    const std::string error = error_of(validate_model_transaction_envelope(envelope, limits));
    if (c.message.ends_with(": ")) {
      EXPECT_TRUE(error.starts_with(c.message)) << c.name << ": " << error;
    } else {
      EXPECT_EQ(error, c.message) << c.name;
    }
  }
}

TEST(ModelTransaction, ViewListsAreSortedOperationsAreNot) {
  WireModelTransactionEnvelope envelope = set_value_envelope();
  envelope.ops.insert(envelope.ops.begin(), wire_op::RemoveNode{wid(WireIdKind::Field, 2)});
  envelope.ops.push_back(wire_op::DefineModelView{
      {ulid(9), {wid(WireIdKind::Relation, 3), wid(WireIdKind::Field, 2)}, {}}});
  ASSERT_TRUE(validate_model_transaction_envelope(envelope, model_envelope_limits()).has_value());
  EXPECT_TRUE(std::holds_alternative<wire_op::RemoveNode>(envelope.ops.front()));
  EXPECT_EQ(std::get<wire_op::DefineModelView>(envelope.ops.back()).view.members,
            (std::vector<WireId>{wid(WireIdKind::Field, 2), wid(WireIdKind::Relation, 3)}));
}

TEST(ModelTransaction, ReaderRefusals) {
  const std::string id = R"({"kind":"relation","ulid":")" + ulid(3) + R"("})";
  const std::string head =
      R"({"schema":"zentar.model-transaction-envelope/v45","encoding":"zentar.canonical-json/v1","label":"x","preconditions":[],"ops":[)";
  const auto decode_error = [&](const std::string& op) {
    return error_of(decode_model_transaction_envelope(head + op + "]}", model_envelope_limits()));
  };
  // Members in any order, the tag anywhere.
  EXPECT_EQ(decode_error(R"({"to":)" + id + R"(,"from":)" + id +
                         R"(,"edge":"depends-on","op":"connect"})"),
            "model transaction edge endpoints violate the closed graph edge schema");
  EXPECT_TRUE(
      decode_error(R"({"op":"connect","from":)" + id + R"(,"to":)" + id +
                   R"(,"kind":"depends-on"})")
          .starts_with("invalid zentar.model-transaction-envelope/v45 JSON: unknown field `kind`"));
  EXPECT_TRUE(
      decode_error(R"({"from":)" + id + "}")
          .starts_with("invalid zentar.model-transaction-envelope/v45 JSON: missing field `op`"));
  EXPECT_TRUE(
      decode_error(R"({"op":"rename","id":)" + id + "}")
          .starts_with("invalid zentar.model-transaction-envelope/v45 JSON: unknown variant "
                       "`rename`, expected one of `define-kernel-node`, `set-value`, "
                       "`connect`, `remove-node`, `define-model-view`, `remove-model-view`"));
  EXPECT_EQ(decode_error(R"({"op":"remove-node","id":)" + id + "}"), "");
}

TEST(ModelTransaction, WritingRefusesForeignViewsAndBareNodes) {
  auto view = build_ontology_view(u(9), {sem::testing::rel(3)}, {});
  ASSERT_TRUE(view.has_value());
  graph::op::DefineModelView payload = ontology_view_definition(*view);
  payload.view.name = "zentar.model/v1 ";
  EXPECT_EQ(error_of(model_op_to_wire(payload)),
            "model transaction cannot define ontology schema `zentar.model/v1 `");
  EXPECT_FALSE(
      model_op_to_wire(graph::op::AddNode{sem::testing::rel(3), core::OntologyKind::Relation})
          .has_value());
  EXPECT_FALSE(model_op_to_wire(graph::op::RemoveModelView{u(9), "zentar.other/v1"}).has_value());
  EXPECT_TRUE(model_op_to_wire(graph::op::RemoveModelView{u(9), "zentar.model/v1"}).has_value());
}

}  // namespace
}  // namespace zentar::artifact::testing
