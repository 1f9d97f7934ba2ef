#pragma once
// The resource limits of the artifact decoders, the one message form of a
// limit check, and the byte and depth pre-scan that runs before any parsing.

#include <cstddef>
#include <string_view>

#include "core/expected.hpp"

namespace zentar::artifact {

// Inclusive limits: a count equal to its limit passes. The first two entries
// are those of every decoder; the others are read by the model envelope and
// model transaction envelope decoders. Default member values are the model
// envelope defaults.
struct DecoderLimits {
  std::size_t byte_limit = 16777216;
  std::size_t depth_limit = 64;
  std::size_t node_limit = 100000;
  std::size_t edge_limit = 1000000;
  std::size_t expression_node_limit = 1000000;
  std::size_t expression_root_limit = 1000000;
  std::size_t pure_operator_definition_limit = 100000;
  std::size_t pure_operator_formal_limit = 1000000;
  std::size_t pure_operator_calculus_node_limit = 4000000;
  std::size_t pure_operator_argument_limit = 4000000;
  std::size_t view_member_limit = 100000;
  std::size_t boundary_port_limit = 100000;
  std::size_t value_shape_rank_limit = 8;
  std::size_t value_shape_component_limit = 4096;
  std::size_t literal_component_limit = 1000000;
  std::size_t operation_limit = 1000000;
  std::size_t precondition_limit = 100000;
  friend bool operator==(const DecoderLimits&, const DecoderLimits&) = default;
};

// The defaults for model envelopes and model transaction envelopes.
constexpr DecoderLimits model_envelope_limits() {
  return DecoderLimits{};
}

// Nothing when count <= limit, else ZT0901 "<label> count <count> exceeds
// decoder limit <limit>".
core::Expected<void> check_decoder_count(std::string_view label, std::size_t count,
                                         std::size_t limit);

// total + addend, or ZT0901 "<label> overflows usize".
core::Expected<std::size_t> add_decoder_count(std::string_view label, std::size_t total,
                                              std::size_t addend);

// The pre-scan of every decoder, without parsing: the byte count against the
// byte limit ("artifact has N bytes, exceeding the L byte decoder limit"),
// then the nesting of "[" and "{" outside strings against the depth limit
// ("artifact JSON nesting exceeds the L level decoder limit"). ZT0901.
core::Expected<void> check_artifact_json_limits(std::string_view bytes, std::size_t byte_limit,
                                                std::size_t depth_limit);

}  // namespace zentar::artifact
