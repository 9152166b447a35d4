// Two runtimes of one person (Ann's Laptop sends, her Desktop receives)
// sharing a projection that also certifies an expired phone, an idle tablet
// and a device of another person, Bob.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "support/nearby_runtime.h"

namespace nearby_test {

using files_test::NearbyJson;
using files_test::NearbyRuntime;

// Tags select the person and device identities; kStranger belongs to no one in the projection.
inline constexpr std::uint8_t kAnn = 1, kBob = 2;
inline constexpr std::uint8_t kLaptop = 11, kDesktop = 12, kExpiredPhone = 13, kTablet = 14, kBobsLaptop = 21,
                              kStranger = 99;

class NearbyWorld {
public:
    NearbyWorld() {
        std::filesystem::create_directories(announce_dir());
        // Every runtime of this world reads this one projection file, so they all agree on which
        // devices are certified.
        files_test::write_minted_projection(
            projection(), {{kAnn, "Ann",
                            {{kLaptop, "Laptop", std::nullopt},
                             {kDesktop, "Desktop", std::nullopt},
                             {kExpiredPhone, "Old phone", 2},
                             {kTablet, "Tablet", std::nullopt}}},
                           {kBob, "Bob", {{kBobsLaptop, "Bob's laptop", std::nullopt}}}});
    }
    std::string announce_dir() const { return scratch_.path() + "/announce"; }
    std::string projection() const { return scratch_.path() + "/trusted-identities.json"; }
    std::string path(const std::string& rel) const { return scratch_.path() + "/" + rel; }

    // Starts a runtime for the tag against this world's projection and announce folder; a failed
    // start is reported, but the runtime is still returned.
    std::unique_ptr<NearbyRuntime> runtime(std::uint8_t tag, files_test::NearbyOptions options = {}) const {
        auto runtime = std::make_unique<NearbyRuntime>(tag, projection(), announce_dir(), options);
        auto started = runtime->start();
        EXPECT_TRUE(started) << (started ? "" : started.error());
        return runtime;
    }

    // The port a runtime announced.
    std::uint16_t port_of(std::uint8_t tag) const {
        std::ifstream in(announce_dir() + "/" + NearbyRuntime::device_id_of(tag) + ".json");
        NearbyJson announcement = NearbyJson::parse(in, nullptr, false);
        // A missing or unparsable announcement, or one without a port key, gives port 0.
        return announcement.is_object() ? announcement.value("port", std::uint16_t{0}) : 0;
    }

private:
    files_test::TempDir scratch_;
};

inline std::string random_bytes(std::size_t size, unsigned seed) {
    // A fixed seed makes the bytes reproducible, so a failed transfer can be rerun with the same
    // content.
    std::mt19937 generator(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(generator());
    return out;
}

inline void write_file(const std::string& path, const std::string& bytes) {
    // Parent folders are created first, so callers can write nested paths directly.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every entry below root (relative path → file bytes, or "/" for a folder).
inline std::map<std::string, std::string> tree_of(const std::string& root) {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(entry.path(), root).string();
        // Folders map to "/", so empty folders still count when two trees are compared.
        out[rel] = entry.is_directory() ? "/" : read_file(entry.path().string());
    }
    return out;
}

inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    // Sorted, so results compare against fixed lists whatever order the directory returns.
    std::sort(out.begin(), out.end());
    return out;
}

inline std::function<bool(const NearbyJson&)> status_is(const std::string& id, int status) {
    // Captures by value, so the predicate outlives the caller's strings.
    return [id, status](const NearbyJson& t) { return t["id"] == id && t["status"] == status; };
}

inline std::function<bool(const NearbyJson&)> incoming_offer() {
    return [](const NearbyJson& t) { return t["incoming"] == true && t["status"] == 1; };
}

// The identifier of the receiver's only destination.
inline std::string destination_of(NearbyRuntime& runtime) {
    NearbyJson shot = runtime.snapshot();
    // Returns an empty id when the snapshot is not an object or lists no destination.
    if (!shot.is_object() || shot["destinations"].empty()) return "";
    return shot["destinations"][0]["id"];
}

// Sends path from sender to receiver's device and returns the transfer id
// once the receiver sees the offer ("" on failure).
inline std::string offer(NearbyRuntime& sender, NearbyRuntime& receiver, const std::string& path) {
    // The id is empty if the receiver never becomes available to the sender.
    if (!sender.wait_available(receiver.device_id())) return "";
    NearbyJson reply = sender.call({{"kind", "send"}, {"path", path}, {"device", receiver.device_id()}});
    if (reply["reply"] != "queued") {
        ADD_FAILURE() << reply.dump();
        return "";
    }
    NearbyJson seen = receiver.wait_transfer(incoming_offer());
    // Takes the id from the first incoming offer the receiver lists.
    return seen.is_object() ? seen["id"].get<std::string>() : "";
}

inline NearbyJson accept(NearbyRuntime& receiver, const std::string& transfer, bool remember = false) {
    // Accepts into the first destination; remember asks the receiver to keep that choice, which
    // later shows as remembered in its snapshot.
    return receiver.call({{"kind", "decide"}, {"transfer", transfer}, {"accept", destination_of(receiver)}, {"remember", remember}});
}

// Writes bytes to path, sends it, accepts it and returns the transfer id once
// more than min_bytes arrived ("" when that did not happen).
inline std::string under_way(NearbyRuntime& sender, NearbyRuntime& receiver, const std::string& path,
                             const std::string& bytes, std::uint64_t min_bytes = 0) {
    write_file(path, bytes);
    const std::string id = offer(sender, receiver, path);
    if (id.empty() || accept(receiver, id)["reply"] != "done") return "";
    // Strictly more than min_bytes, so the default of 0 waits for the first byte to land.
    auto arrived = [&](const NearbyJson& t) { return t["id"] == id && t["completed"] > min_bytes; };
    return receiver.wait_transfer(arrived).is_object() ? id : "";
}

}  // namespace nearby_test
