// What a received-share link came to, from the received-file service's
// answer: a message to show, admitted with nowhere to go, or a place to
// open.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "sharing/received_messages.h"

namespace file_explorer::sharing {

struct ReceivedOutcome {
    enum class Kind { Message, Admitted, Open };
    Kind kind = Kind::Message;
    std::string message;  // Message: the finished text
    // Open: the folder to show, and the item in it to select when the
    // service named a file rather than a folder.
    std::string folder;
    std::optional<std::string> select;
    bool single_file = false;
};

// The outcome of one answer (or the request's failure message). A location
// that is not a folder opens the folder that holds it.
ReceivedOutcome received_outcome(const std::expected<ReceivedResponse, std::string>& response);

}  // namespace file_explorer::sharing
