// What the launch does with the received-file service's answer.
#include "sharing/received_shares.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "i18n/i18n.h"

namespace {

using namespace file_explorer::sharing;
namespace fs = std::filesystem;
using Kind = ReceivedOutcome::Kind;

// Only the location's path matters to these tests; its second field is always false.
Admitted admitted_at(std::optional<std::string> location, bool single_file) {
    Admitted a;
    a.single_file = single_file;
    if (location) a.details.location = AdmittedLocation{*location, false};
    return a;
}

TEST(ReceivedShares, FailuresAndRefusalsBecomeMessages) {
    // A transport error string passes through as the message unchanged.
    EXPECT_EQ(received_outcome(std::unexpected(std::string("no service"))).message, "no service");
    const auto refused = received_outcome(ReceivedResponse(ReceivedRefused{ReceivedRefusal::InvalidLink}));
    EXPECT_EQ(refused.kind, Kind::Message);
    // A refusal becomes the translated refusal message with refusal_name as its code argument.
    EXPECT_EQ(refused.message, file_explorer::i18n::tr_args("files-received-refused",
                                                            file_explorer::i18n::Args().text("code", "InvalidLink")));
    const auto other = received_outcome(ReceivedResponse(OtherAdmission{}));
    // An OtherAdmission answer is treated as the wrong response. An Admitted answer with no
    // location gives Kind::Admitted, with nothing to open.
    EXPECT_EQ(other.message, file_explorer::i18n::tr("files-received-wrong-response"));
    EXPECT_EQ(received_outcome(ReceivedResponse(admitted_at(std::nullopt, true))).kind, Kind::Admitted);
}

TEST(ReceivedShares, AFileOpensItsFolderWithTheFileSelected) {
    // The process id keeps this scratch folder apart from other test runs.
    const fs::path dir = fs::temp_directory_path() / ("files-received-" + std::to_string(::getpid()));
    fs::create_directories(dir / "Folder");
    std::ofstream(dir / "shared.txt") << "x";

    // A single file opens its parent folder with the file selected.
    const auto file = received_outcome(ReceivedResponse(admitted_at((dir / "shared.txt").string(), true)));
    EXPECT_EQ(file.kind, Kind::Open);
    EXPECT_EQ(file.folder, dir.string());
    EXPECT_EQ(file.select, (dir / "shared.txt").string());
    EXPECT_TRUE(file.single_file);

    // A folder, and a mount point that does not show yet, open themselves.
    for (const fs::path& folder : {dir / "Folder", dir / "Mount"}) {
        // A path that is not a single file opens as itself with nothing selected, even when it
        // does not exist yet, like Mount here.
        const auto out = received_outcome(ReceivedResponse(admitted_at(folder.string(), false)));
        EXPECT_EQ(out.kind, Kind::Open);
        EXPECT_EQ(out.folder, folder.string());
        EXPECT_EQ(out.select, std::nullopt);
        EXPECT_FALSE(out.single_file);
    }
    fs::remove_all(dir);
}

}  // namespace
