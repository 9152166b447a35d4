// The JSON form of the identity records.
//
// A 32-byte key is an array of 32 integers 0 to 255. A signature is an array
// of 64 such integers or a string whose raw bytes are taken; another length
// is "expected 64-byte signature, got N". "expires_at_ns" may be missing or
// null. Every record refuses keys it does not name. A decoding failure reads
// "<what went wrong> at <where>", e.g. "unknown field `x` at humans[0]".
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "vesk_user_identity/records.h"

namespace vesk_user_identity {

using Json = nlohmann::json;

struct DecodeError {
    std::string text;
};

template <class T>
using Decoded = std::variant<T, DecodeError>;

Decoded<TrustedIdentityProjectionV1> decode_projection_v1(const Json& document);
Decoded<TrustedIdentityProjectionV2> decode_projection_v2(const Json& document);

Json to_json(const TrustedIdentityProjectionV1& projection);
Json to_json(const TrustedIdentityProjectionV2& projection);

}  // namespace vesk_user_identity
