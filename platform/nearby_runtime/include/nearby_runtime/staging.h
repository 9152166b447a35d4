// The receiving end of one transfer on disk: a hidden folder
// ".vesk-nearby-<transfer>" in the destination holds the item while it
// arrives; every file is SHA-256-checked, the whole is synced, and the item
// takes the first free numbered name in the destination with a rename that
// never replaces. Entries arrive in order; a broken link keeps what arrived
// so that the sender can resume.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "nearby_runtime/wire.h"

namespace nearby_runtime {

struct MdFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Sha256 = std::unique_ptr<EVP_MD_CTX, MdFree>;
Sha256 new_sha256();
std::string sha256_hex(EVP_MD_CTX* ctx);

// Where the next entry resumes: its index and, for a file cut short, the
// bytes already on disk.
struct ResumePoint {
    std::size_t entry = 0;
    std::uint64_t offset = 0;
};

class Staging {
public:
    Staging(std::string destination, const Id16& transfer, std::string name);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // Creates the staging folder (or reopens it to resume).
    std::expected<void, std::string> open();
    ResumePoint resume_point() const { return {entries_done_, partial_ ? written_ : 0}; }

    // Entry index must be the next one; rel is "" for the item itself.
    std::expected<void, std::string> begin_entry(std::size_t index, const std::string& rel, bool dir,
                                                 std::uint64_t size);
    std::expected<void, std::string> write(std::string_view bytes);
    std::expected<void, std::string> end_file(std::string_view sha256);
    // Syncs, then places the item; gives its final name.
    std::expected<std::string, std::string> finish();

    // Closes open files, keeping what arrived.
    void suspend();
    // Deletes the staging folder and forgets all progress.
    void discard();

    std::size_t entries_done() const { return entries_done_; }
    bool in_file() const { return file_fd_ >= 0; }

private:
    std::string entry_path(const std::string& rel) const;
    std::expected<void, std::string> sync_all();
    void start_write_back();

    // How many written bytes of a file gather before their write-back starts.
    static constexpr std::uint64_t kWriteBackStep = 8u << 20;

    std::string destination_, folder_name_, name_;
    int folder_fd_ = -1;
    int file_fd_ = -1;
    bool root_is_dir_ = false;
    std::set<std::string> dirs_;
    std::size_t entries_done_ = 0;
    bool partial_ = false;
    std::string current_rel_;
    std::uint64_t size_ = 0, written_ = 0, write_back_from_ = 0;
    Sha256 hash_;
};

}  // namespace nearby_runtime
