/*
 * Orders, searches and labels the identity directory. sort_directory keys each human by their name
 * lower-cased with ICU's root locale and breaks ties by root key. find_human scans linearly for an
 * exact key, and person_label falls back to short_key's hex prefix when no human matches.
 * next_device_expiry scans every device of every human.
 */
#include "sharing/identity_directory.h"

#include <algorithm>
#include <memory>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace file_explorer::sharing {
namespace {

std::string lower_case(const std::string& name) {
    // The root locale keeps case folding free of language-specific rules, so the order does not
    // depend on the user's locale.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

void sort_directory(IdentityDirectory& directory) {
    // Lower-case each name once, not at every comparison.
    struct Keyed {
        std::string folded;
        HumanEntry entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(directory.size());
    // Entries are moved out here and moved back at the end, so the directory holds only moved-from
    // values until the rebuild.
    for (HumanEntry& entry : directory) keyed.push_back({lower_case(entry.display_name), std::move(entry)});
    // UTF-8 bytes compare in code point order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folded != b.folded) return a.folded < b.folded;
        // Equal folded names such as "Ana" and "ANA" fall back to root key bytes, which keeps the
        // order total and repeatable.
        return a.entry.root_key < b.entry.root_key;
    });
    directory.clear();
    for (Keyed& item : keyed) directory.push_back(std::move(item.entry));
}

const HumanEntry* find_human(const IdentityDirectory& directory, const IdentityKey& root_key) {
    auto it = std::find_if(directory.begin(), directory.end(),
                           [&](const HumanEntry& entry) { return entry.root_key == root_key; });
    return it == directory.end() ? nullptr : &*it;
}

std::string short_key(const IdentityKey& key) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high nibble first: a key starting 0x0a 0xff yields "0aff" and
    // then 8 more digits.
    for (std::size_t i = 0; i < 6; ++i) {
        out.push_back(kDigits[key[i] >> 4]);
        out.push_back(kDigits[key[i] & 0x0F]);
    }
    return out;
}

std::string person_label(const IdentityDirectory& directory, const IdentityKey& root_key) {
    if (const HumanEntry* human = find_human(directory, root_key)) return human->display_name;
    return short_key(root_key);
}

std::optional<std::uint64_t> next_device_expiry(const IdentityDirectory& directory) {
    std::optional<std::uint64_t> earliest;
    // Devices without an expiry are skipped, so an empty directory, or one where no device
    // expires, gives none.
    for (const HumanEntry& human : directory)
        for (const IdentityDevice& device : human.devices)
            if (device.expires_at_ns && (!earliest || *device.expires_at_ns < *earliest))
                earliest = device.expires_at_ns;
    return earliest;
}

}  // namespace file_explorer::sharing
