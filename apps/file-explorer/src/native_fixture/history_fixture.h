// The "history" scene's folder: one Markdown file with two recorded versions,
// published the way the workspace service publishes them, so that the
// history mode reads its pages and contents from the file itself.
#pragma once

#include <optional>
#include <string>

namespace file_explorer::native_fixture {

// The fixed identifiers of the file's two versions, oldest first.
inline constexpr const char* kHistoryFirstVersion = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kHistorySecondVersion = "22222222-2222-4222-8222-222222222222";

std::optional<std::string> history_fixture();

}  // namespace file_explorer::native_fixture
