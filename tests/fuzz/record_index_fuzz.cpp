// Fuzz entry point for the record index payloads. The first byte picks the
// reader (projection, manifest or page of each version), the rest is the
// attribute value; what a reader accepts must satisfy the rules the scan
// relies on.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/record_index_format.h"

namespace {

using namespace file_explorer::model;

template <class Records>
void check_rising(const Records& records) {
    for (std::size_t i = 1; i < records.size(); ++i)
        if (!id_less(records[i - 1].id, records[i].id)) __builtin_trap();
    for (const auto& r : records) (void)valid_record_path(r.path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
        case 0:
            if (auto p = parse_projection_v1(bytes)) {
                if (p->records.size() > kProjectionRecords) __builtin_trap();
                for (const auto& r : p->records)
                    if (!valid_record_path(r.path)) __builtin_trap();
                check_rising(p->records);
            }
            break;
        case 1:
            if (auto m = parse_manifest_v2(bytes); m && (m->page_entries != kPageEntries || m->revision.size() != 64))
                __builtin_trap();
            break;
        case 2:
            if (auto p = parse_page_v2(bytes)) {
                if (p->records.size() > kPageEntries) __builtin_trap();
                check_rising(p->records);
            }
            break;
        case 3:
            if (auto m = parse_manifest_v3(bytes); m && m->page_entries != kPageEntries) __builtin_trap();
            break;
        case 4:
            if (auto p = parse_page_v3(bytes)) {
                if (p->records.size() > kPageEntries) __builtin_trap();
                check_rising(p->records);
            }
            break;
    }
    return 0;
}
