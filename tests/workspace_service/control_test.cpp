/*
 * Tests the workspace service's control protocol. is_published_name and control_of sort attribute
 * names into service-published ones and writable controls. request_of accepts a value only as an
 * exact word for its control. answer_control applies the request to an Item using ControlFacts and
 * a time, returning 0 or an errno and possibly queueing work. The table-driven cases copy their
 * Item before each call so the phase and work it leaves can be compared.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "workspace_service/control.h"

namespace workspace_service {
namespace {

TEST(WorkspaceControl, ServiceNamesAreNeverControls) {
    for (const char* name : {"user.vesk.sync", "user.vesk.content-hash", "user.vesk.record-id",
                             "user.vesk.availability", "user.vesk.share", "user.vesk.history",
                             "user.vesk.metadata", "user.vesk.thumb", "user.vesk.share-control",
                             "user.vesk.record-index", "user.vesk.record-index.v3",
                             "user.vesk.merge-preflight.0b6f"}) {
        EXPECT_TRUE(is_published_name(name)) << name;
        // Published names, including suffixed forms, never map to a control.
        EXPECT_FALSE(control_of(name)) << name;
    }
    EXPECT_EQ(control_of("user.vesk.pin"), Control::Pin);
    EXPECT_EQ(control_of("user.vesk.availability-control"), Control::Availability);
    // A -control suffix alone is not enough: history-control maps to nothing.
    EXPECT_FALSE(control_of("user.vesk.history-control"));
    EXPECT_FALSE(is_published_name("user.vesk.pin"));
}

TEST(WorkspaceControl, ValuesAreExactWords) {
    EXPECT_EQ(request_of(Control::Pin, "pinned"), Request::Pin);
    EXPECT_EQ(request_of(Control::Pin, "automatic"), Request::Unpin);
    EXPECT_EQ(request_of(Control::Availability, "evict"), Request::Evict);
    EXPECT_EQ(request_of(Control::Availability, "evict-destructive"), Request::EvictDestructive);
    EXPECT_EQ(request_of(Control::Availability, "retry"), Request::Retry);
    for (std::string_view bad : std::initializer_list<std::string_view>{
             "Pinned", "pinned\n", " pinned", "evict", "", std::string_view("pinned\0", 7)})
        EXPECT_FALSE(request_of(Control::Pin, bad)) << bad;
    for (std::string_view bad : {"pinned", "EVICT", "evict ", "retry\n"})
        EXPECT_FALSE(request_of(Control::Availability, bad)) << bad;
}

struct Case {
    const char* what;
    Item item;
    Control control;
    const char* value;
    ControlFacts facts;
    int answer;
    Phase phase;
    Work work;
};

// Any phase other than Idle is given Fetch work, standing for a transfer in flight.
Item with(Residency r, Policy p = Policy::Automatic, Phase phase = Phase::Idle, int err = 0) {
    Item i;
    i.residency = r;
    i.policy = p;
    i.phase = phase;
    i.work = phase == Phase::Idle ? Work::None : Work::Fetch;
    i.write_errno = err;
    return i;
}

TEST(WorkspaceControl, AnswersAndQueuedWork) {
    // As the cases use them, the first flag marks a folder, the second a pin in effect on the item
    // or from its parent, and the third a durable copy.
    const ControlFacts file{false, false, false}, durable{false, false, true},
        pinned{false, true, true}, folder{true, false, false};
    const auto A = Control::Availability, P = Control::Pin;
    const auto R = Residency::Resident, N = Residency::NotResident, Pa = Residency::Partial;
    // Evict needs a durable copy or the evict-destructive confirmation, which queues Discard, and
    // a pin in effect refuses both with EPERM. The value is checked before a seeded write_errno,
    // which in turn comes before the request. Mid-transfer items answer EINPROGRESS and keep their
    // work.
    const Case cases[] = {
        {"evict without a durable copy asks for confirmation", with(R), A, "evict", file, EBUSY, Phase::Idle, Work::None},
        {"evict of a durable copy is queued", with(R), A, "evict", durable, 0, Phase::Queued, Work::Evict},
        {"evict of a partial durable copy is queued", with(Pa), A, "evict", durable, 0, Phase::Queued, Work::Evict},
        {"confirmed evict needs no durable copy", with(R), A, "evict-destructive", file, 0, Phase::Queued, Work::Discard},
        {"evict of a pinned item", with(R, Policy::Pinned), A, "evict", pinned, EPERM, Phase::Idle, Work::None},
        {"confirmed evict of a pinned item", with(R, Policy::Pinned), A, "evict-destructive", pinned, EPERM, Phase::Idle, Work::None},
        {"evict of an item pinned by its parent", with(R), A, "evict", pinned, EPERM, Phase::Idle, Work::None},
        {"evict of an online-only item does nothing", with(N), A, "evict", file, 0, Phase::Idle, Work::None},
        {"availability control on a folder", with(R), A, "retry", folder, EISDIR, Phase::Idle, Work::None},
        {"unknown value", with(R), A, "free", file, EINVAL, Phase::Idle, Work::None},
        {"mid-transfer", with(N, Policy::Automatic, Phase::Downloading), A, "retry", file, EINPROGRESS, Phase::Downloading, Work::Fetch},
        {"pin mid-transfer", with(N, Policy::Automatic, Phase::Queued), P, "pinned", file, EINPROGRESS, Phase::Queued, Work::Fetch},
        {"seeded errno comes before the request", with(R, Policy::Automatic, Phase::Idle, EACCES), A, "evict", durable, EACCES, Phase::Idle, Work::None},
        {"a bad value is still EINVAL with a seeded errno", with(R, Policy::Automatic, Phase::Idle, EACCES), A, "x", durable, EINVAL, Phase::Idle, Work::None},
        {"retry of an online-only item fetches", with(N), A, "retry", file, 0, Phase::Queued, Work::Fetch},
        {"retry of a resident item does nothing", with(R), A, "retry", file, 0, Phase::Idle, Work::None},
        {"pin of an online-only item fetches", with(N), P, "pinned", file, 0, Phase::Queued, Work::Fetch},
        {"pin of a resident item", with(R), P, "pinned", file, 0, Phase::Idle, Work::None},
        {"pin of a folder", with(R), P, "pinned", folder, 0, Phase::Idle, Work::None},
        {"unpin of a parent's pin", with(R), P, "automatic", pinned, EPERM, Phase::Idle, Work::None},
        {"unpin of an own pin", with(R, Policy::Pinned), P, "automatic", pinned, 0, Phase::Idle, Work::None},
    };
    for (const auto& c : cases) {
        Item item = c.item;
        // The last argument is a time; the next test shows a retry storing it in changed_at_ms.
        EXPECT_EQ(answer_control(item, c.control, c.value, c.facts, 7), c.answer) << c.what;
        EXPECT_EQ(item.phase, c.phase) << c.what;
        EXPECT_EQ(item.work, c.work) << c.what;
    }
}

TEST(WorkspaceControl, PolicyAndErrorChanges) {
    Item item = with(Residency::NotResident);
    item.error = TransferError{"gone", 5, false};
    // A retry on an online-only item clears its transfer error as well as queueing the fetch.
    ASSERT_EQ(answer_control(item, Control::Availability, "retry", {}, 9), 0);
    EXPECT_FALSE(item.error);
    EXPECT_EQ(item.changed_at_ms, 9u);

    Item pin = with(Residency::Resident);
    ASSERT_EQ(answer_control(pin, Control::Pin, "pinned", {}, 1), 0);
    EXPECT_EQ(pin.policy, Policy::Pinned);
    // The pin flag here comes from the item's own pin, so unpinning succeeds and restores
    // Automatic.
    ASSERT_EQ(answer_control(pin, Control::Pin, "automatic", {false, true, false}, 2), 0);
    EXPECT_EQ(pin.policy, Policy::Automatic);
}

}  // namespace
}  // namespace workspace_service
