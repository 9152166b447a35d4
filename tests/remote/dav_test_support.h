// The error code of a client result, none on success, for comparisons that
// also read well when the result unexpectedly succeeded.
#pragma once

#include <expected>
#include <optional>

#include "remote/dav_error.h"

namespace files_test {

template <class T>
std::optional<file_explorer::remote::DavError> fail_code(const std::expected<T, file_explorer::remote::DavError>& r) {
    if (r) return std::nullopt;
    return r.error();
}

}  // namespace files_test
