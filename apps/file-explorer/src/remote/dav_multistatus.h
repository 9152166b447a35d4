// Reads a PROPFIND multistatus body into listed entries.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>
#include <vector>

#include "remote/dav_entry.h"
#include "remote/dav_error.h"
#include "remote/dav_url.h"

namespace file_explorer::remote {

inline constexpr std::size_t kMaxListedEntries = 512;

// The entries under `root` in document order, at most 512. The body must be
// UTF-8 and well-formed XML without a document type declaration (so no
// entity is ever expanded or fetched), else invalid_response. A response
// whose href is foreign, above or equal to the root or to the `listed`
// folder, repeated, or whose
// name or URL breaks the text rules is left out. Without a display name an
// item is named by the decoded last segment of its href, the one before
// the "/" for a folder.
std::expected<std::vector<DavEntry>, DavError> parse_multistatus(std::string_view body, const DavUrl& root);
std::expected<std::vector<DavEntry>, DavError> parse_multistatus(std::string_view body, const DavUrl& root,
                                                                 const DavUrl& listed);

}  // namespace file_explorer::remote
