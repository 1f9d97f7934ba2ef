#pragma once
// The canonical JSON names the wire records are read and written with, used
// unqualified throughout the artifact records.

#include "json/artifact_digest.hpp"
#include "json/decoder_limits.hpp"
#include "json/reader.hpp"
#include "json/record_reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace zentar::artifact {

using json::add_decoder_count;
using json::artifact_digest;
using json::artifact_digest_from_bytes;
using json::ArtifactDigest;
using json::check_artifact_json_limits;
using json::check_decoder_count;
using json::check_text_label;
using json::digest_hex;
using json::invalid_value;
using json::json_error_at;
using json::json_read_diagnostic;
using json::JsonKind;
using json::JsonPosition;
using json::JsonReadError;
using json::JsonValue;
using json::KindShape;
using json::open_tagged;
using json::parse_artifact_digest;
using json::parse_canonical_ulid;
using json::read_bool;
using json::read_dimension;
using json::read_f64;
using json::read_fixed;
using json::read_free_json;
using json::read_i32;
using json::read_i64;
using json::read_json_document;
using json::read_spelling;
using json::read_string;
using json::read_u16;
using json::read_u32;
using json::read_u64;
using json::read_u8;
using json::read_vector;
using json::ReadResult;
using json::RecordFields;
using json::RecordShape;
using json::TaggedFields;
using json::TaggedShape;
using json::untagged_mismatch;
using json::WireDimension;
using json::write_dimension_exponents;
using json::write_json_bool;
using json::write_json_f64;
using json::write_json_i64;
using json::write_json_null;
using json::write_json_string;
using json::write_json_u64;
using json::write_json_value;

}  // namespace zentar::artifact
