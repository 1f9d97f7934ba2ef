#include "json/decoder_limits.hpp"

#include <string>

#include "core/diagnostic.hpp"
#include "json/writer.hpp"

namespace zentar::json {

core::Expected<void> check_decoder_count(std::string_view label, std::size_t count,
                                         std::size_t limit) {
  if (count <= limit) return {};
  std::string message(label);
  message += " count ";
  write_json_u64(count, message);
  message += " exceeds decoder limit ";
  write_json_u64(limit, message);
  return std::unexpected(core::new_error_diagnostic("ZT0901", message));
}

core::Expected<std::size_t> add_decoder_count(std::string_view label, std::size_t total,
                                              std::size_t addend) {
  std::size_t sum = 0;
  if (__builtin_add_overflow(total, addend, &sum)) {
    std::string message(label);
    message += " overflows usize";
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  return sum;
}

core::Expected<void> check_artifact_json_limits(std::string_view bytes, std::size_t byte_limit,
                                                std::size_t depth_limit) {
  if (bytes.size() > byte_limit) {
    std::string message = "artifact has ";
    write_json_u64(bytes.size(), message);
    message += " bytes, exceeding the ";
    write_json_u64(byte_limit, message);
    message += " byte decoder limit";
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  // Brackets inside strings do not nest; a backslash escapes the next byte.
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : bytes) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > depth_limit) {
        std::string message = "artifact JSON nesting exceeds the ";
        write_json_u64(depth_limit, message);
        message += " level decoder limit";
        return std::unexpected(core::new_error_diagnostic("ZT0901", message));
      }
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return {};
}

}  // namespace zentar::json
