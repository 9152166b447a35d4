/*
 * Tests for IdentitySource, which holds a path and the last directory parsed from it. refresh(now)
 * reloads and returns true only when the directory it exposes differs from the previous one,
 * whether from an edit, a replaced file, a parse failure or a device expiring at the new time.
 * failure() keeps the reason for the last failed load. A missing file gives an empty directory
 * with no failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "identity_fixture.h"
#include "sharing/identity_source.h"

namespace file_explorer::sharing {
namespace {

using namespace files_test;
namespace vui = vesk_user_identity;

// One human, Ann, with a single device labelled Phone that was issued at 1 and expires at the
// given time.
std::string phone_projection(std::uint64_t expiry) {
    auto ann = identity_pair(1);
    vui::TrustedIdentityProjectionV2 projection;
    projection.humans.push_back({ann.public_key, "Ann", {minted_device(ann, 11, "Phone", 1, expiry)}});
    return vui::to_json(projection).dump();
}

TEST(IdentitySource, FollowsTheFileAndReportsOnlyChanges) {
    TempDir dir;
    std::string path = dir / "trusted-identities.json";
    IdentitySource source(path);

    // A source that has never seen a file starts empty, so a missing file is no change.
    EXPECT_FALSE(source.refresh(kIdentityNow)) << "no file: still the empty directory";
    EXPECT_TRUE(source.directory().empty());

    write_file(path, v1_text(v1_human(1, R"("Ann")")));
    EXPECT_TRUE(source.refresh(kIdentityNow));
    ASSERT_EQ(source.directory().size(), 1u);
    // Nothing changed on disk and the time is the same, so the second refresh reports nothing.
    EXPECT_FALSE(source.refresh(kIdentityNow));

    // Same length, other name: the stamp (times, and the inode of a
    // replacement) tells them apart.
    write_file(path, v1_text(v1_human(1, R"("Bob")")));
    EXPECT_TRUE(source.refresh(kIdentityNow));
    EXPECT_EQ(source.directory()[0].display_name, "Bob");

    std::string replacement = dir / "next.json";
    write_file(replacement, v1_text(v1_human(1, R"("Cid")")));
    // A rename swaps in a new inode at the same path, which the source must notice even though the
    // path never stopped existing.
    std::filesystem::rename(replacement, path);
    EXPECT_TRUE(source.refresh(kIdentityNow));
    EXPECT_EQ(source.directory()[0].display_name, "Cid");

    // The same content written again is no change for the caller.
    write_file(path, v1_text(v1_human(1, R"("Cid")")));
    // The file's stamp changes but the parsed result does not, and a changed stamp alone is not
    // reported.
    EXPECT_FALSE(source.refresh(kIdentityNow));

    // A broken file empties the directory and says why.
    write_file(path, "{");
    // The directory drops from one human to none, so this counts as a change, and failure() now
    // holds the parse message.
    EXPECT_TRUE(source.refresh(kIdentityNow));
    EXPECT_TRUE(source.directory().empty());
    ASSERT_TRUE(source.failure());
    EXPECT_TRUE(source.failure()->starts_with("Identity directory is invalid: "));

    std::filesystem::remove(path);
    // The result tracks only the directory: removing the broken file clears failure() but returns
    // false, since the directory was empty both before and after.
    EXPECT_FALSE(source.refresh(kIdentityNow));
    EXPECT_FALSE(source.failure());
}

TEST(IdentitySource, DropsADeviceWhenItExpiresAlthoughTheFileStaysTheSame) {
    TempDir dir;
    std::string path = dir / "trusted-identities.json";
    write_file(path, phone_projection(kIdentityNow + 10));
    IdentitySource source(path);

    ASSERT_TRUE(source.refresh(kIdentityNow));
    ASSERT_EQ(source.directory()[0].devices.size(), 1u);
    // With expiry at now + 10, time now + 9 keeps the device, now + 10 drops it (expiry is
    // exclusive), and now + 11 changes nothing further.
    EXPECT_FALSE(source.refresh(kIdentityNow + 9));
    EXPECT_TRUE(source.refresh(kIdentityNow + 10));
    EXPECT_TRUE(source.directory()[0].devices.empty());
    EXPECT_FALSE(source.refresh(kIdentityNow + 11));
}

}  // namespace
}  // namespace file_explorer::sharing
