// A direct reader of the availability record: fills the record from the
// parse events without building a document, as a folder load reads one per
// item. It vouches only for records of the plain shape the service writes
// (known keys, each once, of the expected type); for anything else it
// returns none and the caller decodes the text the general way, which then
// accepts or refuses it. So whatever it returns equals that general result.
#pragma once

#include <optional>
#include <string_view>

#include "model/collab_fields.h"

namespace file_explorer::model {

// The record before the validity rules, or none when the general reader
// has to decide.
std::optional<AvailabilityProjection> read_availability_events(std::string_view bytes);

}  // namespace file_explorer::model
