/*
 * Turns a WebDAV multistatus body into a list of entries. read_document parses the body with
 * libxml2, but only when it is well-formed UTF-8 with no document type declaration. collect walks
 * the whole tree, and read_response turns each response element into a DavEntry. Entries outside
 * the root, the root or listed folder themselves, and entries whose text breaks the rules are
 * dropped. The rest are kept in document order, without duplicates, up to kMaxListedEntries.
 */
#include "remote/dav_multistatus.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace file_explorer::remote {
namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// A document type declaration ends the parse before any of its
// declarations is read.
void refuse_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
    // _private doubles as a flag that read_document checks after the parse, so a stopped parse is
    // refused whatever document it returned.
    ctxt->_private = ctxt;
    xmlStopParser(ctxt);
}

std::unique_ptr<xmlDoc, DocFree> read_document(std::string_view body) {
    if (!is_utf8(body)) return nullptr;
    static std::once_flag once;
    // xmlInitParser runs once per process under call_once, since parsing may happen on several
    // worker threads.
    std::call_once(once, [] { xmlInitParser(); });
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) return nullptr;
    // Hooking both subsets covers a DTD written inline and one only referenced from outside.
    ctxt->sax->internalSubset = refuse_doctype;
    ctxt->sax->externalSubset = refuse_doctype;
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(ctxt.get(), body.data(), static_cast<int>(body.size()),
                                                           nullptr, "UTF-8",
                                                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Any sign of a doctype or a recoverable error refuses the body: the flag, a DTD kept on the
    // document, or a parse that was not well-formed.
    if (!doc || !ctxt->wellFormed || ctxt->_private || doc->intSubset || doc->extSubset) return nullptr;
    return doc;
}

bool named(const xmlNode* node, const char* local) {
    return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST local) == 0;
}

// The first descendant of `node` with the local name, in document order.
const xmlNode* find_descendant(const xmlNode* node, const char* local) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (named(child, local)) return child;
        if (const xmlNode* found = find_descendant(child, local)) return found;
    }
    return nullptr;
}

// Gives nullopt when the element is missing and "" when it has no content, so an absent property
// differs from an empty one.
std::optional<std::string> text_of(const xmlNode* node) {
    if (!node) return std::nullopt;
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) return std::string();
    std::string text(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return text;
}

std::string_view trim_ascii(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string_view without_trailing_slash(std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

std::optional<std::uint64_t> parse_size(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto digits = trim_ascii(*text);
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars into an unsigned type rejects a sign, and the end check rejects trailing text.
    // "12" gives 12, while "12 kB", "-1" and values above 2^64-1 give nullopt.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<std::string> bounded(std::optional<std::string> text, std::size_t max_chars) {
    if (!text || !is_clean_text(*text, max_chars)) return std::nullopt;
    return text;
}

bool same_folder(const DavUrl& a, const DavUrl& b) {
    return a.same_origin(b) && without_trailing_slash(a.path) == without_trailing_slash(b.path);
}

std::optional<DavEntry> read_response(const xmlNode* response, const DavUrl& root, const DavUrl& listed) {
    const auto href = text_of(find_descendant(response, "href"));
    if (!href) return std::nullopt;
    const auto url = resolve_href(root, trim_ascii(*href));
    if (!url || !lies_under(root, *url)) return std::nullopt;
    // Responses for the root or the listed folder itself are dropped, so neither shows up as an
    // item inside the listing.
    if (same_folder(*url, root) || same_folder(*url, listed)) return std::nullopt;
    DavEntry entry;
    entry.url = url->text();
    if (!is_clean_text(entry.url, kMaxUrlChars)) return std::nullopt;
    auto display = text_of(find_descendant(response, "displayname"));
    // A folder's href ends in "/"; its name is the segment before it, or
    // servers without display names (Apache) would list no folders at all.
    entry.name = display && !display->empty() ? *display
                                              : decode_segment(last_segment(without_trailing_slash(url->path)));
    // Both a display name and a decoded segment must pass is_dav_name, so no item can be named
    // "..", "a/b" or anything holding a control character.
    if (!is_dav_name(entry.name)) return std::nullopt;
    entry.folder = find_descendant(response, "collection") != nullptr;
    entry.size = parse_size(text_of(find_descendant(response, "getcontentlength")));
    // A content type or etag that is missing, empty, too long or not clean text becomes nullopt
    // instead of failing the entry.
    entry.content_type = bounded(text_of(find_descendant(response, "getcontenttype")), kMaxContentTypeChars);
    entry.etag = bounded(text_of(find_descendant(response, "getetag")), kMaxEtagChars);
    return entry;
}

void collect(const xmlNode* node, const DavUrl& root, const DavUrl& listed, std::unordered_set<std::string>& seen,
             std::vector<DavEntry>& out) {
    // Siblings are walked in a loop and children by recursion, so response elements at any depth
    // are found; the cap on out stops both.
    for (; node && out.size() < kMaxListedEntries; node = node->next) {
        if (named(node, "response")) {
            auto entry = read_response(node, root, listed);
            // The key drops the trailing slash, so "/a" and "/a/" count once and the first
            // response for an item wins.
            if (entry && seen.insert(std::string(without_trailing_slash(entry->url))).second)
                out.push_back(std::move(*entry));
        }
        collect(node->children, root, listed, seen, out);
    }
}

}  // namespace

std::expected<std::vector<DavEntry>, DavError> parse_multistatus(std::string_view body, const DavUrl& root) {
    return parse_multistatus(body, root, root);
}

std::expected<std::vector<DavEntry>, DavError> parse_multistatus(std::string_view body, const DavUrl& root,
                                                                 const DavUrl& listed) {
    const auto doc = read_document(body);
    if (!doc) return std::unexpected(DavError::invalid_response);
    std::vector<DavEntry> entries;
    std::unordered_set<std::string> seen;
    collect(xmlDocGetRootElement(doc.get()), root, listed, seen, entries);
    return entries;
}

}  // namespace file_explorer::remote
