// The JSON form of the collaboration records: UUIDs as hyphenated text,
// keys as 32-byte arrays, enumerations by their variant names, optional
// members as null or missing. Every record refuses keys it does not name.
// Decoding checks the form only; `validate` checks the invariants.
#pragma once

#include "collab_types/file_conflict.h"
#include "collab_types/file_properties.h"
#include "collab_types/strict_json.h"

namespace collab_types {

bool decode(const Json& value, VersionRefV1& out);
bool decode(const Json& value, ConflictStatus& out);
bool decode(const Json& value, ResolutionStrategy& out);
bool decode(const Json& value, ConflictActorV1& out);
bool decode(const Json& value, ConflictResolutionV1& out);
bool decode(const Json& value, FileConflictV1& out);
bool decode(const Json& value, FilePropertiesV1& out);

Json encode(const FileConflictV1& conflict);
Json encode(const FilePropertiesV1& properties);

}  // namespace collab_types
