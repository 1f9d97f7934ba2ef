#pragma once
// The resource limits of the artifact decoders. They are checked with the
// canonical JSON library's limit checks (`check_decoder_count`,
// `check_artifact_json_limits`), named here through json_names.hpp.

#include <cstddef>

#include "artifact/model/json_names.hpp"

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

}  // namespace zentar::artifact
