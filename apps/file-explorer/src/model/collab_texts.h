// Texts derived from an entry's collaborative fields that more than one
// surface shows: the property lines of the properties sheet. Each line is a
// catalog message with its arguments, formatted by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i18n/i18n.h"
#include "model/file_entry.h"

namespace file_explorer::model {

struct TextLine {
    std::string id;
    i18n::Args args;
};

// The lines of an availability panel, formatted, in order: storage, policy,
// replicas, transfer. A failed transfer shows the service's error text as
// it came.
std::vector<std::string> availability_lines(const AvailabilityProjection& availability);

// The collaborative property lines, in order, each only when its source is
// present: record, content hash, media properties, residency, sharing,
// history.
std::vector<TextLine> collab_property_lines(const FileEntry& entry);

// Whole seconds as H:MM:SS from one hour on, else M:SS.
std::string duration_text(std::uint64_t milliseconds);

}  // namespace file_explorer::model
