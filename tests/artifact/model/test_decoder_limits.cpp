#include <gtest/gtest.h>

#include "artifact/model/decoder_limits.hpp"

namespace zentar::artifact {
namespace {

TEST(DecoderLimitsTest, ModelEnvelopeDefaults) {
  const DecoderLimits limits = model_envelope_limits();
  EXPECT_EQ(limits.byte_limit, 16777216u);
  EXPECT_EQ(limits.depth_limit, 64u);
  EXPECT_EQ(limits.pure_operator_calculus_node_limit, 4000000u);
  EXPECT_EQ(limits.value_shape_rank_limit, 8u);
  EXPECT_EQ(limits.value_shape_component_limit, 4096u);
  EXPECT_EQ(limits.precondition_limit, 100000u);
}

}  // namespace
}  // namespace zentar::artifact
