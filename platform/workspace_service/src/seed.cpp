/*
 * Reads the seed file into one SeedItem per relative path under "items". Each item object is first
 * checked for unknown keys, then filled by small readers that each look only at their own keys and
 * stop at the first bad value. Errors are prefixed with the seed and the item path. Attribute
 * values may be given as text, as hex, or as a file found relative to the seed's own folder. The
 * work an item is doing is derived last, from its phase and residency.
 */
#include "workspace_service/seed.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "workspace_service/projection.h"

namespace workspace_service {
namespace {

using nlohmann::json;
using Result = std::expected<void, std::string>;

// Every key read_item reads; any other key is refused, so a misspelt key fails instead of being
// ignored.
const std::set<std::string> kItemKeys{
    "residency", "resident_bytes", "policy",      "phase",           "progress",
    "last_error", "last_error_at_ms", "replicas", "record_id",       "current_version",
    "write_errno", "blob",           "attributes", "hold",            "faults"};

// Reads the whole file in binary mode, so attribute files keep every byte.
std::expected<std::string, std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Needs an even number of digits in either case; "0aFF" gives the bytes 0x0A and 0xFF. Any non-hex
// character makes the whole value fail.
std::optional<std::string> unhex(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// The object forms must have exactly one key. A relative "file" name is resolved against base, the
// seed's folder, and an absolute one is used as given.
std::expected<std::string, std::string> attribute_bytes(const json& v, const std::string& base) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_object() && v.size() == 1 && v.contains("hex") && v["hex"].is_string()) {
        if (auto bytes = unhex(v["hex"].get<std::string>())) return *bytes;
        return std::unexpected("bad hex digits");
    }
    if (v.is_object() && v.size() == 1 && v.contains("file") && v["file"].is_string()) {
        const auto name = v["file"].get<std::string>();
        return read_file(name.starts_with('/') ? name : base + "/" + name);
    }
    return std::unexpected("an attribute is text, {\"hex\": …} or {\"file\": …}");
}

// Only non-negative integers pass; -1 and 5.5 are refused.
std::expected<std::uint64_t, std::string> unsigned_of(const json& v, const char* key) {
    if (!v.is_number_unsigned()) return std::unexpected(fmt::format("\"{}\" must be an unsigned integer", key));
    return v.get<std::uint64_t>();
}

// A non-string value and an unknown word give the same message.
template <typename E>
std::expected<E, std::string> word_of(const json& v, const char* key,
                                      std::optional<E> (*from)(std::string_view)) {
    if (v.is_string())
        if (auto e = from(v.get<std::string>())) return *e;
    return std::unexpected(fmt::format("\"{}\" has an unknown value", key));
}

// The object form needs exactly the keys "reachable" and "durable", both unsigned.
Result read_replicas(const json& v, Item& item) {
    if (v == "unknown") {
        item.replicas = std::optional<Replicas>{};
        return {};
    }
    if (!v.is_object() || v.size() != 2 || !v.contains("reachable") || !v.contains("durable"))
        return std::unexpected("\"replicas\" is \"unknown\" or {\"reachable\", \"durable\"}");
    auto r = unsigned_of(v["reachable"], "reachable");
    auto d = unsigned_of(v["durable"], "durable");
    if (!r) return std::unexpected(r.error());
    if (!d) return std::unexpected(d.error());
    item.replicas = Replicas{static_cast<std::uint32_t>(*r), static_cast<std::uint32_t>(*d)};
    return {};
}

// "total_bytes" is optional and stays unset when absent. Other keys inside the object are not
// checked.
Result read_progress(const json& v, Item& item) {
    if (!v.is_object() || !v.contains("completed_bytes"))
        return std::unexpected("\"progress\" needs \"completed_bytes\"");
    auto done = unsigned_of(v["completed_bytes"], "completed_bytes");
    if (!done) return std::unexpected(done.error());
    Progress p{*done, std::nullopt};
    if (v.contains("total_bytes")) {
        auto total = unsigned_of(v["total_bytes"], "total_bytes");
        if (!total) return std::unexpected(total.error());
        p.total = *total;
    }
    item.progress = p;
    return {};
}

Result read_words(const json& o, Item& item) {
    if (o.contains("residency")) {
        auto r = word_of<Residency>(o["residency"], "residency", residency_from);
        if (!r) return std::unexpected(r.error());
        item.residency = *r;
    }
    if (o.contains("policy")) {
        auto p = word_of<Policy>(o["policy"], "policy", policy_from);
        if (!p) return std::unexpected(p.error());
        item.policy = *p;
    }
    if (o.contains("phase")) {
        auto p = word_of<Phase>(o["phase"], "phase", phase_from);
        if (!p) return std::unexpected(p.error());
        item.phase = *p;
    }
    return {};
}

Result read_numbers(const json& o, Item& item) {
    if (o.contains("resident_bytes")) {
        auto n = unsigned_of(o["resident_bytes"], "resident_bytes");
        if (!n) return std::unexpected(n.error());
        item.resident_bytes = *n;
    }
    if (o.contains("write_errno")) {
        auto n = unsigned_of(o["write_errno"], "write_errno");
        // Accepts 1 to 4095, the same range read_faults uses.
        if (!n || *n == 0 || *n > 4095) return std::unexpected("\"write_errno\" must be an errno");
        item.write_errno = static_cast<int>(*n);
    }
    return {};
}

// The text goes through make_error, so a long seed error is cut exactly as availability_json will
// show it. The time defaults to 0.
Result read_error(const json& o, Item& item) {
    if (!o.contains("last_error")) return {};
    if (!o["last_error"].is_string()) return std::unexpected("\"last_error\" must be text");
    std::uint64_t at = 0;
    if (o.contains("last_error_at_ms")) {
        auto n = unsigned_of(o["last_error_at_ms"], "last_error_at_ms");
        if (!n) return std::unexpected(n.error());
        at = *n;
    }
    item.error = make_error(o["last_error"].get<std::string>(), at);
    return {};
}

Result read_texts(const json& o, Item& item) {
    for (const char* key : {"record_id", "current_version"}) {
        if (!o.contains(key)) continue;
        if (!o[key].is_string()) return std::unexpected(fmt::format("\"{}\" must be text", key));
        (key == std::string_view("record_id") ? item.record_id : item.current_version) =
            o[key].get<std::string>();
    }
    return {};
}

Result read_attributes(const json& o, const std::string& base, Item& item) {
    if (!o.contains("attributes")) return {};
    if (!o["attributes"].is_object()) return std::unexpected("\"attributes\" must be an object");
    for (const auto& [name, v] : o["attributes"].items()) {
        auto bytes = attribute_bytes(v, base);
        if (!bytes) return std::unexpected(name + ": " + bytes.error());
        // Each value, including one read from a file, must fit kAttributeBound.
        if (bytes->size() > kAttributeBound)
            return std::unexpected(fmt::format("{}: {} bytes, more than {}", name, bytes->size(),
                                               kAttributeBound));
        item.raw[name] = std::move(*bytes);
    }
    return {};
}

// Maps a name to either an errno from 1 to 4095 or "hold"; each entry sets one of the two.
Result read_faults(const json& o, Item& item) {
    if (!o.contains("faults")) return {};
    if (!o["faults"].is_object()) return std::unexpected("\"faults\" must be an object");
    for (const auto& [name, v] : o["faults"].items()) {
        if (v == "hold") {
            item.faults[name].hold = true;
            continue;
        }
        auto n = unsigned_of(v, "faults");
        if (!n || *n == 0 || *n > 4095) return std::unexpected(name + ": a fault is an errno or \"hold\"");
        item.faults[name].error = static_cast<int>(*n);
    }
    return {};
}

// A transfer phase implies what the transfer does.
Work work_for(const Item& item) {
    switch (item.phase) {
    case Phase::Idle: return Work::None;
    case Phase::Uploading: return Work::Upload;
    default: return item.residency == Residency::Resident ? Work::Upload : Work::Fetch;
    }
}

// Keys are all checked before any value is read. blob and hold must be booleans. work is set last
// so it sees the final phase and residency.
std::expected<SeedItem, std::string> read_item(const std::string& path, const json& o,
                                               const std::string& base) {
    if (!o.is_object()) return std::unexpected("an item must be an object");
    for (const auto& [key, _] : o.items())
        if (!kItemKeys.contains(key)) return std::unexpected("unknown key \"" + key + "\"");
    SeedItem s{path, Item{}, false};
    for (auto step : {read_words, read_numbers, read_error, read_texts})
        if (auto r = step(o, s.item); !r) return std::unexpected(r.error());
    if (auto r = read_attributes(o, base, s.item); !r) return std::unexpected(r.error());
    if (auto r = read_faults(o, s.item); !r) return std::unexpected(r.error());
    if (o.contains("replicas"))
        if (auto r = read_replicas(o["replicas"], s.item); !r) return std::unexpected(r.error());
    if (o.contains("progress"))
        if (auto r = read_progress(o["progress"], s.item); !r) return std::unexpected(r.error());
    for (const char* key : {"blob", "hold"}) {
        if (!o.contains(key)) continue;
        if (!o[key].is_boolean()) return std::unexpected(fmt::format("\"{}\" must be true or false", key));
        (key == std::string_view("blob") ? s.blob : s.item.hold) = o[key].get<bool>();
    }
    s.item.work = work_for(s.item);
    return s;
}

// Refuses absolute paths and any "." or ".." component, so seed paths name only items below the
// backing folder.
bool inside(const std::string& path) {
    if (path.starts_with('/')) return false;
    std::istringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');)
        if (part == ".." || part == ".") return false;
    return true;
}

}  // namespace

std::expected<std::vector<SeedItem>, std::string> parse_seed(std::string_view text,
                                                             const std::string& base) {
    // Parses without exceptions; bad JSON gives a discarded value, which is refused together with
    // non-objects.
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::unexpected("seed: not a JSON object");
    for (const auto& [key, _] : doc.items())
        if (key != "items") return std::unexpected("seed: unknown key \"" + key + "\"");
    std::vector<SeedItem> out;
    // A seed without "items", such as "{}", is valid and yields no items.
    if (!doc.contains("items")) return out;
    if (!doc["items"].is_object()) return std::unexpected("seed: \"items\" must be an object");
    // nlohmann::json keeps object keys sorted, so items come out in path order whatever their
    // order in the file.
    for (const auto& [path, o] : doc["items"].items()) {
        if (!inside(path))
            return std::unexpected("seed: \"" + path + "\" must be relative and inside the backing folder");
        auto item = read_item(path, o, base);
        if (!item) return std::unexpected("seed: \"" + path + "\": " + item.error());
        out.push_back(std::move(*item));
    }
    return out;
}

std::expected<std::vector<SeedItem>, std::string> load_seed(const std::string& file) {
    auto text = read_file(file);
    if (!text) return std::unexpected(text.error());
    // The seed's own folder is the base for attribute files, and "." when the file name has no
    // slash.
    const auto slash = file.rfind('/');
    return parse_seed(*text, slash == std::string::npos ? "." : file.substr(0, slash));
}

}  // namespace workspace_service
