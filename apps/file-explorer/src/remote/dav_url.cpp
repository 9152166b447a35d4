/*
 * Parses and normalises https WebDAV URLs so that two spellings of one resource become equal
 * DavUrl values. parse_dav_url checks the scheme, splits the authority into host and port, and
 * passes the path to with_path, which runs normalize_path and requires a leading "/". resolve_href
 * reuses parse_dav_url for absolute and scheme-relative hrefs, and with_path for paths. Because
 * every path is kept in one encoding, lies_under can compare paths as plain byte prefixes.
 * encode_segment and decode_segment convert single names to and from path segments.
 */
#include "remote/dav_url.h"

#include <charconv>

namespace file_explorer::remote {
namespace {

// The hex digits are upper case, so every escape this code writes has the upper-case form that
// normalised paths are compared in.
constexpr char kHex[] = "0123456789ABCDEF";

// The RFC 3986 unreserved set. Bytes 0x80 and above are never unreserved, so UTF-8 text is always
// escaped.
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Characters a path may carry as they are (RFC 3986 pchar and "/").
bool is_path_char(unsigned char c) {
    return is_unreserved(c) || std::string_view("/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
}

// Returns -1 for a byte that is not a hex digit, which callers test to reject broken escapes. Both
// cases are accepted, so "%2f" and "%2F" read the same.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Writes the high nibble, then the low nibble. For example, 0x20 becomes "%20" and 0xC3 becomes
// "%C3".
void append_escaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A bracketed literal needs at least one character inside, so "[]" is refused, and it may hold
// only hex digits, ":" and ".". Any other host may hold only unreserved characters, so a stray
// bracket, a "%" or UTF-8 bytes are refused.
bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (hex_value(c) < 0 && c != ':' && c != '.') return false;
        return true;
    }
    for (char c : host)
        if (!is_unreserved(static_cast<unsigned char>(c))) return false;
    return true;
}

// An absent port gives 443. from_chars must use up the whole text, so "80x" is refused, and 0 and
// values above 65535 are refused too.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty()) return 443;
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The text before the first colon must follow the scheme grammar: a letter, then letters, digits,
// "+", "-" or ".". So "a:b.txt" counts as having a scheme and goes to parse_dav_url, which refuses
// it; "/a:b" does not count.
bool has_scheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alpha && (i == 0 || ((c < '0' || c > '9') && c != '+' && c != '-' && c != '.'))) return false;
    }
    return true;
}

// An empty path stands for the root. A path that normalises but does not begin with "/" is
// refused.
std::optional<DavUrl> with_path(DavUrl url, std::string_view raw_path) {
    auto path = normalize_path(raw_path.empty() ? std::string_view("/") : raw_path);
    if (!path || !path->starts_with('/')) return std::nullopt;
    url.path = std::move(*path);
    return url;
}

}  // namespace

// The default port is left out, so an explicit ":443" and no port give the same text.
std::string DavUrl::origin() const {
    std::string out = "https://" + host;
    if (port != 443) out += ":" + std::to_string(port);
    return out;
}

// Example: "%7e" decodes to "~", "%c3%a9" stays escaped as "%C3%A9", and a raw "é" is escaped to
// the same "%C3%A9". A raw "[" becomes "%5B". "%2f" is refused, and so is a "%" with fewer than
// two characters after it.
std::optional<std::string> normalize_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
        if (c == '%') {
            if (i + 2 >= path.size()) return std::nullopt;
            const int hi = hex_value(path[i + 1]), lo = hex_value(path[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            const auto value = static_cast<unsigned char>(hi * 16 + lo);
            if (value == '/') return std::nullopt;
            if (is_unreserved(value) || value == '@' || value == ':')
                out += static_cast<char>(value);
            else
                append_escaped(out, value);
            i += 2;
        } else if (is_path_char(c)) {
            out += static_cast<char>(c);
        } else {
            append_escaped(out, c);
        }
    }
    // Segments are checked after decoding, so "%2E%2E" has already become ".." and is refused. A
    // trailing "/" only adds an empty segment, which passes.
    for (std::size_t start = 0; start <= out.size();) {
        auto end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        const std::string_view segment(out.data() + start, end - start);
        if (segment == "." || segment == "..") return std::nullopt;
        start = end + 1;
    }
    return out;
}

std::optional<DavUrl> parse_dav_url(std::string_view text) {
    constexpr std::string_view kScheme = "https://";
    if (text.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (ascii_lower(text[i]) != kScheme[i]) return std::nullopt;
    const std::string_view rest = text.substr(kScheme.size());
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    const auto slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host = authority, port;
    const auto close = authority.rfind(']');
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!valid_host(host)) return std::nullopt;
    DavUrl url;
    for (char c : host) url.host += ascii_lower(c);
    const auto port_value = parse_port(port);
    if (!port_value) return std::nullopt;
    url.port = *port_value;
    return with_path(std::move(url), slash == std::string_view::npos ? "/" : rest.substr(slash));
}

// A relative href replaces what follows the last "/" of the base path. Base "/dav/files/" with
// "a%20b" gives "/dav/files/a%20b"; base "/dav/x" with "y" gives "/dav/y". A "//" href is treated
// as scheme-relative by prefixing "https:".
std::optional<DavUrl> resolve_href(const DavUrl& base, std::string_view href) {
    if (href.starts_with("//")) return parse_dav_url("https:" + std::string(href));
    if (has_scheme(href)) return parse_dav_url(href);
    if (href.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    if (href.starts_with('/')) return with_path(base, href);
    const auto folder = base.path.substr(0, base.path.rfind('/') + 1);
    return with_path(base, folder + std::string(href));
}

// A URL equal to root also passes. Root's trailing "/" is what keeps "/dav2/" from counting as
// under "/dav/".
bool lies_under(const DavUrl& root, const DavUrl& url) {
    return root.same_origin(url) && url.path.starts_with(root.path);
}

// Even "@", ":" and "/" are escaped; for example, "a b" becomes "a%20b".
std::string encode_segment(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c))
            out += ch;
        else
            append_escaped(out, c);
    }
    return out;
}

// Lenient: a "%" without two hex digits after it is kept as it is. The decoded bytes are not
// checked, so the result may hold any byte value, including "/".
std::string decode_segment(std::string_view segment) {
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size()) {
            const int hi = hex_value(segment[i + 1]), lo = hex_value(segment[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += segment[i];
    }
    return out;
}

// For "/a/b/" this returns an empty view; a path with no "/" is returned whole.
std::string_view last_segment(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace file_explorer::remote
