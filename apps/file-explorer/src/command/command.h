// The closed set of requests the root widget carries out, and the channel
// through which child widgets hand them over. Each command is its own type
// with exactly the fields it needs; `Command` holds one of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "model/ordering.h"

namespace file_explorer::command {

using model::SortDirection;
using model::SortKey;
using model::ViewMode;

// --- navigation ---------------------------------------------------------------
struct NavigateToPath { std::string path; };
struct OpenPath { std::string path; };
struct GoUp {};
struct GoBack {};
struct GoForward {};
struct Refresh {};

// --- selection and the file view ------------------------------------------------
struct ItemClicked { std::size_t index = 0; bool primary = false; bool shift = false; };
// No index: the folder background.
struct ContextMenuRequested { std::optional<std::size_t> index; };
struct OpenItem { std::size_t index = 0; };
struct MoveCursor { std::size_t index = 0; bool extend = false; };
// 1 Name, 2 Size, 3 Modified; other values are ignored.
struct SortByColumn { int column = 0; };
struct SetViewMode { ViewMode mode = ViewMode::List; };
struct ShowSortMenu {};
struct ShowViewMenu {};
struct SetSortKey { SortKey key = SortKey::Name; };
struct ToggleSortDirection {};
struct ShowShortcuts {};
struct SetSortDirection { SortDirection direction = SortDirection::Ascending; };
struct SelectAll {};
struct OpenTerminal {};

// --- items ----------------------------------------------------------------------
struct NewFolder {};
struct StartRename {};
struct CommitRename {};
struct CancelRename {};
struct MoveToTrash {};
struct UndoTrash {};
struct Copy {};
struct Cut {};
struct Paste {};
struct ExtractHere {};
struct ExtractArchive {};
struct Compress {};

// --- nearby send ------------------------------------------------------------------
struct SendNearby {};
struct SendNearbyTo { std::string device; };
struct ShowNearbyDestinations { std::string transfer; };
struct AcceptNearby { std::string transfer; std::string destination; bool remember = false; };
struct RetryNearby { std::string transfer; };
struct CancelNearby { std::string transfer; };

// --- templates, places and drags ----------------------------------------------------
struct ShowTemplateMenu {};
struct NewFromTemplate { std::string template_path; };
struct FavouriteContextMenu { std::string path; };
struct ItemPressed { std::string path; double x = 0, y = 0; bool folder = false; };
struct StartDrag { std::string path; bool folder = false; };
struct AddFavourite { std::string path; };
struct RemoveFavourite { std::string path; };
struct ReorderFavourites { std::size_t from = 0, to = 0; };
struct ZoomIn {};
struct ZoomOut {};
struct ToggleHidden {};

// --- the Trash ----------------------------------------------------------------------
struct Restore {};
struct RequestEmptyTrash {};
struct DeletePermanently { std::vector<std::string> paths; };
struct EmptyTrash {};

// --- availability ---------------------------------------------------------------------
struct KeepOffline {};
struct UseAutomaticStorage {};
struct FreeLocalSpace {};
struct EvictDestructively { std::vector<std::string> paths; };
struct RetryTransfer {};

// --- sheets and sharing -----------------------------------------------------------------
struct ShowProperties {};
struct ShowAvailability {};
struct ShowSharing {};
struct CreateShareLink {};
// A person's root public key or a device key, and a grant's UUID bytes.
using ShareKey = std::array<std::uint8_t, 32>;
using ShareGrantId = std::array<std::uint8_t, 16>;
enum class SharePermission : std::uint8_t { View = 0, Edit = 1 };
enum class ShareExpiry : std::uint8_t { Day = 0, Week = 1, Month = 2, Never = 3 };
enum class ShareUses : std::uint8_t { OneUse = 0, Bounded = 1, Unlimited = 2 };
// A share composer choice as its menu entry made it; the share client
// checks that the parts go together before anything is sent.
struct ShareOptions {
    bool link = true;
    SharePermission permission = SharePermission::View;
    ShareExpiry expiry = ShareExpiry::Day;
    ShareUses uses = ShareUses::OneUse;
    std::uint32_t count = 0;  // for Bounded
    std::optional<ShareKey> person;
    std::vector<ShareKey> devices;
    bool operator==(const ShareOptions&) const = default;
};
// The plain share: view access without expiry, to every device the identity
// directory lists for the person when the share starts.
struct ShareWith { ShareKey person{}; };
struct ComposeShare { ShareOptions options; };
struct RevokeShare { ShareGrantId grant{}; };

// --- history and conflicts ------------------------------------------------------------------
struct OpenHistory {};
struct OpenHistoryVersion { std::string version; };
struct OpenHistoryAlt {};
struct ShowInActivity { std::string version; };
struct RestorePreviousVersion { std::string version; };
// UUID texts; `strategy` is "KeepCurrent", "UseOther", "KeepBoth" or "Merge";
// `path` is the file the resolution was offered for, so that it never lands
// on another file the selection has moved to.
struct ResolveConflict { std::string conflict; std::string strategy; std::string version; std::string path; };
// `device`: the key of the device that wrote `version`, as 64 hex digits.
struct ReviewMerge { std::string conflict; std::string version; std::string device; };
struct DeclineNearbyOffer {};

// In declaration order; the kebab-case names follow the same order.
using Payload = std::variant<
    NavigateToPath, OpenPath, GoUp, GoBack, GoForward, Refresh, ItemClicked, ContextMenuRequested, OpenItem,
    MoveCursor, SortByColumn, SetViewMode, ShowSortMenu, ShowViewMenu, SetSortKey, ToggleSortDirection,
    ShowShortcuts, SetSortDirection, SelectAll, OpenTerminal, NewFolder, StartRename, CommitRename, CancelRename,
    MoveToTrash, UndoTrash, Copy, Cut, Paste, ExtractHere, ExtractArchive, Compress, SendNearby, SendNearbyTo,
    ShowNearbyDestinations, AcceptNearby, RetryNearby, CancelNearby, ShowTemplateMenu, NewFromTemplate,
    FavouriteContextMenu, ItemPressed, StartDrag, AddFavourite, RemoveFavourite, ReorderFavourites, ZoomIn, ZoomOut,
    ToggleHidden, Restore, RequestEmptyTrash, DeletePermanently, EmptyTrash, KeepOffline, UseAutomaticStorage,
    FreeLocalSpace, EvictDestructively, RetryTransfer, ShowProperties, ShowAvailability, ShowSharing,
    CreateShareLink, ShareWith, ComposeShare, RevokeShare, OpenHistory, OpenHistoryVersion, OpenHistoryAlt,
    ShowInActivity, RestorePreviousVersion, ResolveConflict, ReviewMerge, DeclineNearbyOffer>;

inline constexpr std::size_t kCommandCount = std::variant_size_v<Payload>;
static_assert(kCommandCount == 73);

// One request: exactly one of the command types above.
class Command {
public:
    template <class T>
        requires std::is_constructible_v<Payload, T&&> && (!std::is_same_v<std::remove_cvref_t<T>, Command>)
    Command(T&& payload) : payload_(std::forward<T>(payload)) {}

    const Payload& payload() const { return payload_; }
    // The command as type T, or null when it is another one.
    template <class T>
    const T* get() const { return std::get_if<T>(&payload_); }
    template <class T>
    bool is() const { return std::holds_alternative<T>(payload_); }
    // The kebab-case name ("move-to-trash").
    std::string_view name() const;

private:
    Payload payload_;
};

// The kebab-case name of the command at `index` of `Payload`.
std::string_view name_at(std::size_t index);

// Runs the overload that matches the command's type: `visit(c, overloaded{…})`.
template <class... Fs>
struct overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
overloaded(Fs...) -> overloaded<Fs...>;

// First-in first-out list shared by the root widget and its children.
// Children push; only the root drains. Pushing never runs anything.
class CommandChannel {
public:
    void push(Command c) { queue_.push_back(std::move(c)); }
    // Takes everything queued so far; later pushes wait for the next drain.
    std::vector<Command> drain() {
        std::vector<Command> out(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
        queue_.clear();
        return out;
    }
    bool empty() const { return queue_.empty(); }

private:
    std::deque<Command> queue_;
};

using CommandChannelRef = std::shared_ptr<CommandChannel>;

}  // namespace file_explorer::command
