// Process entry of Files: installs logging, describes the application to the
// toolkit and supplies the factories that build the root widget.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>

#include "files_app/explorer_widget.h"
#include "files_app/launch_support.h"
#include "i18n/i18n.h"
#include "native_fixture/decoders.h"
#include "native_fixture/shot_scene.h"
#include "runtime_portal/runtime_portal.h"
#include "sharing/received_shares.h"
#include "sharing/service_channel.h"
#include "vesk_ui/launch.h"
#include "vesk_ui/persist.h"

namespace {

using file_explorer::files_app::FileExplorerWidget;
using file_explorer::files_app::LinkOutcome;
namespace fa = file_explorer::files_app;
namespace i18n = file_explorer::i18n;
namespace sharing = file_explorer::sharing;

// Builds an outcome that only shows `text` in the status line.
LinkOutcome message_outcome(std::string text) {
    LinkOutcome out;
    out.kind = LinkOutcome::Kind::Message;
    out.message = std::move(text);
    return out;
}

// Has the received-file service admit a link read from standard input and
// says where the window goes. Runs before any window content exists.
LinkOutcome admit_received_link(const std::string& link) {
    // Maps the service's three outcome kinds onto the launcher's. Only Open carries a folder, a
    // selection and the single-file flag.
    const auto received = sharing::received_outcome(sharing::run_received_request(sharing::AdmitLink{link}));
    LinkOutcome out;
    switch (received.kind) {
        case sharing::ReceivedOutcome::Kind::Message: return message_outcome(received.message);
        case sharing::ReceivedOutcome::Kind::Admitted: out.kind = LinkOutcome::Kind::Admitted; return out;
        case sharing::ReceivedOutcome::Kind::Open: break;
    }
    out.kind = LinkOutcome::Kind::Open;
    out.path = received.folder;
    out.select = received.select;
    out.single_file = received.single_file;
    return out;
}

// The flag counts wherever it appears in argv. Without it, standard input is never read.
LinkOutcome read_link_outcome(const std::vector<std::string>& argv) {
    bool wanted = false;
    for (const auto& arg : argv) wanted = wanted || arg == "--open-share-stdin";
    if (!wanted) return {};
    auto link = fa::read_share_link(STDIN_FILENO);
    // A link that cannot be read does not stop the launch. Its translated error becomes the status
    // message.
    if (!link) return message_outcome(i18n::tr(link.error()));
    return admit_received_link(*link);
}

// Opens the received place, with the received file selected when the
// service named a file.
void open_received(FileExplorerWidget& root, const LinkOutcome& link) {
    // Navigating first fills the entries that the selection is searched in.
    root.navigate(link.path);
    if (!link.select) return;
    const auto& entries = root.entries();
    // Every entry whose path equals the selection moves the cursor.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].path == *link.select) root.move_cursor(i, false);
}

std::expected<vesk_ui::WidgetBox, std::string> make_root(const vesk_ui::launch::LaunchContext& context) {
    const LinkOutcome link = read_link_outcome(context.args.all());
    std::optional<std::string> start;
    // A positional folder is used only when no link outcome was read, so a received link takes
    // precedence over it.
    if (link.kind == LinkOutcome::Kind::None && !context.args.positional().empty()) {
        char cwd[4096];
        // When getcwd fails, an empty base is passed on to make_absolute.
        const std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : "";
        auto absolute = fa::make_absolute(context.args.positional().front(), here);
        // A path that cannot be made absolute ends the launch with that error.
        if (!absolute) return std::unexpected(absolute.error());
        start = *absolute;
    }
    fa::ExplorerConfig config = fa::ExplorerConfig::defaults();
    // The thumbnail decoders are placed in the configuration before the widget is built, because
    // the configuration is moved into it.
    config.thumbnail_decoders = file_explorer::native_fixture::image_decoders();
    auto root = std::make_unique<FileExplorerWidget>(std::move(config), start);
    // Each link outcome sets the status line. Open first navigates and selects, then announces
    // either a single file or a mount that is starting.
    switch (link.kind) {
        case LinkOutcome::Kind::Message: root->set_status(link.message); break;
        case LinkOutcome::Kind::Admitted: root->set_status(i18n::tr("files-received-admitted")); break;
        case LinkOutcome::Kind::Open:
            open_received(*root, link);
            root->set_status(i18n::tr(link.single_file ? "files-received-file" : "files-received-mount-starting"));
            break;
        case LinkOutcome::Kind::None: break;
    }
    return root;
}

std::expected<vesk_ui::PersistedDocument, std::string> open_persisted() {
    // The persisted document uses the same identifier as the description's app_id.
    auto document = vesk_ui::persist::open("ex.vesk.file-explorer");
    if (!document) return document;
    // The writer label is built from the environment and the document's current actor. It is
    // logged, then stored back as the actor's bytes.
    const std::string label = fa::actor_label([](const char* name) { return fa::env_utf8(name); }, document->actor());
    vesk_ui::diag::write_line("file-explorer: persisted document writer identity is " + label);
    document->set_actor(std::vector<std::uint8_t>(label.begin(), label.end()));
    return document;
}

vesk_ui::launch::Description make_description() {
    vesk_ui::launch::Description d;
    d.app_id = "ex.vesk.file-explorer";
    // Options listed here are the ones the launcher parses. --open-share-stdin is a flag and takes
    // no value.
    d.value_options = {"--size", "--path"};
    d.flag_options = {"--open-share-stdin"};
    d.scenes = {"archive", "archive-menu", "context-menu", "dropmove", "error", "grid", "history",
                "loading", "menu", "pindrag", "places", "remote-account", "rename", "reorder",
                "select", "status", "sync", "thumbnails", "thumbnails-fs", "undo-trash"};
    d.manifest = &fa::app_manifest();
    d.normal_factory = make_root;
    d.shot_factory = file_explorer::native_fixture::render_shot;
    d.window_count = 1;
    d.initial_window_size = [] { return vesk_ui::Size{1280, 800}; };
    d.second_callback = [] { return 1; };
    d.open_persisted = open_persisted;
    d.version = FILES_VERSION;
    d.option_help = {
        {"--open-share-stdin", "open the shared-file link read from standard input"},
        {"--size", "window size of the screenshot, as WIDTHxHEIGHT"},
        {"--path", "the folder the screenshot shows"},
    };
    return d;
}

}  // namespace

int main() {
    spdlog::set_level(spdlog::level::info);
    // Before the toolkit starts anything that could inherit the descriptors.
    runtime_portal::take_handover();
    auto description = make_description();
    // A launch error is printed to stderr and the process exits with status 1.
    if (auto result = vesk_ui::launch::run(description); !result) {
        std::fprintf(stderr, "Error: %s\n", result.error().c_str());
        return 1;
    }
    return 0;
}
