#pragma once
// The one message form of a decoder's count limit, and the byte and depth
// pre-scan that every decoder of untrusted JSON runs before any parsing.
// Each decoder names its own limits; these only check them.

#include <cstddef>
#include <string_view>

#include "core/expected.hpp"

namespace zentar::json {

// Nothing when count <= limit (limits are inclusive), else ZT0901 "<label>
// count <count> exceeds decoder limit <limit>".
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

}  // namespace zentar::json
