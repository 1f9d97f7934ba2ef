// The model envelope and model transaction envelope decoders: a record the
// decoder takes is encoded, decoded again to the same record, encoded again
// to the same bytes, and keeps its digest.

#include <string>
#include <string_view>

#include "artifact/model/envelope.hpp"
#include "artifact/model/transaction_envelope.hpp"
#include "fuzz_target.hpp"

namespace zentar::fuzz {
namespace {

std::string_view message_of(const auto& result) {
  return result ? std::string_view() : std::string_view(result.error().message);
}

// One round trip of a decoder and its encoder; `digest` is the record's
// artifact digest.
template <class Decode, class Encode, class Digest>
Outcome round_trip(std::string_view bytes, std::string& canonical, Decode decode, Encode encode,
                   Digest digest) {
  const artifact::DecoderLimits limits = artifact::model_envelope_limits();
  const auto first = decode(bytes, limits);
  if (!first) return Outcome::Rejected;

  const core::Expected<std::string> text = encode(*first);
  check(text.has_value(), "a decoded record does not encode", message_of(text));
  const auto digest_first = digest(*first);
  check(digest_first.has_value(), "a decoded record has no digest", message_of(digest_first));

  const auto second = decode(*text, limits);
  check(second.has_value(), "the encoded record does not decode", message_of(second));
  check(*second == *first, "the encoded record decodes to another record", *text);

  const core::Expected<std::string> again = encode(*second);
  check(again.has_value() && *again == *text, "encoding the record decoded back gives other bytes",
        again ? std::string_view(*again) : message_of(again));
  const auto digest_second = digest(*second);
  check(digest_second.has_value() && *digest_second == *digest_first,
        "the record decoded back has another digest");
  canonical = *text;
  return Outcome::Accepted;
}

Outcome run_model(std::string_view bytes, std::string& canonical) {
  return round_trip(
      bytes, canonical,
      [](std::string_view b, const artifact::DecoderLimits& l) {
        return artifact::decode_model_envelope(b, l);
      },
      [](const artifact::WireModelEnvelope& e) { return artifact::encode_model_envelope(e); },
      [](const artifact::WireModelEnvelope& e) { return artifact::model_envelope_digest(e); });
}

Outcome run_transaction(std::string_view bytes, std::string& canonical) {
  return round_trip(
      bytes, canonical,
      [](std::string_view b, const artifact::DecoderLimits& l) {
        return artifact::decode_model_transaction_envelope(b, l);
      },
      [](const artifact::WireModelTransactionEnvelope& e) {
        return artifact::encode_model_transaction_envelope(e);
      },
      [](const artifact::WireModelTransactionEnvelope& e) {
        return artifact::model_transaction_envelope_digest(e);
      });
}

// Canonical ULIDs at the edges of the 128 bits and one past them, digests,
// and numbers at the edges of the integer and rational fields.
constexpr std::string_view kDictionary[] = {
    "00000000000000000000000000", "7ZZZZZZZZZZZZZZZZZZZZZZZZZ", "80000000000000000000000000",
    "01arz3ndektsv4rrffq69g5fav",
    "0000000000000000000000000000000000000000000000000000000000000000",
    "null", "true", "false", "[]", "{}", "0", "-0", "-1", "0.5", "-0.0", "1e308", "1e309",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "9223372036854775807", "9223372036854775808", "18446744073709551615",
    "18446744073709551616", "[0,1]", "[1,0]", "[1,-1]", "[-1,2]",
};

}  // namespace

const Target kModelEnvelopeTarget{"model-envelope", run_model, kDictionary};
const Target kTransactionEnvelopeTarget{"transaction-envelope", run_transaction, kDictionary};

}  // namespace zentar::fuzz
