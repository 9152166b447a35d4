/*
 * Runs one request against a platform service and turns every failing step into localized message
 * text. Each run creates its own ServiceRuntime and connects, by socket path for sharing or by a
 * handed-over descriptor for received files. It then encodes the request, sends it behind a length
 * header, reads exactly one response frame and decodes it. The two services share frame reading
 * but differ in message ids and in whether the system error appears in the text.
 */
#include "sharing/service_channel.h"

#include <fcntl.h>

#include "i18n/i18n.h"
#include "runtime_portal/runtime_portal.h"
#include "sharing/frame.h"
#include "sharing/service_runtime.h"

namespace file_explorer::sharing {
namespace {

std::unexpected<std::string> message(std::string_view id) { return std::unexpected(i18n::tr(id)); }

std::unexpected<std::string> message(std::string_view id, const std::string& error) {
    return std::unexpected(i18n::tr_args(id, i18n::Args().text("error", error)));
}

std::string framed(const std::string& payload) {
    // The header carries the length as 32 bits; both callers check the payload against kFrameBound
    // before framing it.
    const auto header = frame_header(static_cast<std::uint32_t>(payload.size()));
    return std::string(header.data(), header.size()) + payload;
}

// The message ids of one service for each step that can fail, in the order
// the steps run.
struct Steps {
    std::string_view no_response;
    std::string_view too_large;
    std::string_view truncated;
    bool with_error;  // whether the message names the system error
};

constexpr Steps kShareSteps{"files-share-no-response", "files-share-response-too-large",
                            "files-share-response-truncated", true};
constexpr Steps kReceivedSteps{"files-received-no-response", "files-received-response-too-large",
                               "files-received-response-truncated", false};

std::unexpected<std::string> step_failed(const Steps& steps, std::string_view id, const std::string& error) {
    return steps.with_error ? message(id, error) : message(id);
}

// Reads one response frame: the length, then exactly that many bytes.
std::expected<std::string, std::string> read_response(ServiceConnection& connection, const Steps& steps) {
    // The reader's state after receive tells which step stopped. Still in the header means no
    // answer came, still in the payload means it was cut short, and TooLarge means the announced
    // length was refused.
    FrameReader frame;
    auto received = connection.receive(frame);
    switch (frame.state()) {
        case FrameReader::State::Done: return frame.payload();
        case FrameReader::State::TooLarge: return message(steps.too_large);
        case FrameReader::State::Header: return step_failed(steps, steps.no_response, received.error());
        case FrameReader::State::Payload: return step_failed(steps, steps.truncated, received.error());
    }
    // Covers a state value outside the four named ones.
    return step_failed(steps, steps.no_response, received.error());
}

}  // namespace

std::expected<ShareResponse, std::string> run_share_request(const std::string& socket_path,
                                                            const ShareRequest& request) {
    auto runtime = ServiceRuntime::create();
    if (!runtime) return message("files-share-runtime-failed", runtime.error());
    auto connection = runtime->connect(socket_path);
    if (!connection) return message("files-share-unavailable-error", connection.error());
    auto payload = encode_share_request(request);
    if (!payload) return message("files-share-encode-failed", payload.error);
    // A request over the frame bound is refused locally, before any bytes are sent.
    if (payload.value->size() > kFrameBound) return message("files-share-request-too-large");
    if (auto sent = connection->send_all(framed(*payload.value)); !sent)
        return message("files-share-request-failed", sent.error());
    auto bytes = read_response(*connection, kShareSteps);
    if (!bytes) return std::unexpected(bytes.error());
    auto response = decode_share_response(*bytes);
    if (!response) return message("files-share-response-invalid", response.error);
    return std::move(*response.value);
}

std::expected<ReceivedResponse, std::string> run_received_request(const ReceivedRequest& request,
                                                                  const ServiceLookup& lookup) {
    auto runtime = ServiceRuntime::create();
    if (!runtime) return message("files-received-runtime-failed", runtime.error());
    // The platform-specific name is tried first, and the generic one only when the first is
    // absent.
    std::optional<int> portal_fd = lookup("vesk-fs");
    if (!portal_fd) portal_fd = lookup("fs");
    if (!portal_fd) return message("files-received-not-available");
    // The handed-over descriptor is duplicated with close-on-exec, so the connection owns and
    // closes only the copy while the original stays open for later requests.
    OwnedFd fd(::fcntl(*portal_fd, F_DUPFD_CLOEXEC, 0));
    if (!fd.valid()) return message("files-received-fd-clone-failed");
    auto connection = runtime->adopt(std::move(fd));
    if (!connection) return message("files-received-fd-invalid");
    auto payload = encode_received_request(request);
    if (!payload) return message("files-received-encode-failed");
    // An empty payload is refused as well as an oversized one, under the same message id.
    if (payload.value->empty() || payload.value->size() > kFrameBound)
        return message("files-received-request-too-large");
    // The system error is dropped here, as it is for every received-file step.
    if (!connection->send_all(framed(*payload.value))) return message("files-received-unavailable");
    auto bytes = read_response(*connection, kReceivedSteps);
    if (!bytes) return std::unexpected(bytes.error());
    auto response = decode_received_response(*bytes);
    if (!response) return message("files-received-response-invalid");
    return std::move(*response.value);
}

std::expected<ReceivedResponse, std::string> run_received_request(const ReceivedRequest& request) {
    return run_received_request(request, [](std::string_view name) { return runtime_portal::service_fd(name); });
}

}  // namespace file_explorer::sharing
