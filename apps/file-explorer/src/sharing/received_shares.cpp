/*
 * Turns the received-file service's answer, or the request's failure text, into what the explorer
 * does next: show a message, report an admission with nowhere to go, or open a folder.
 */
#include "sharing/received_shares.h"

#include <sys/stat.h>

#include "i18n/i18n.h"

namespace file_explorer::sharing {
namespace {

ReceivedOutcome outcome(ReceivedOutcome::Kind kind) {
    ReceivedOutcome out;
    out.kind = kind;
    return out;
}

ReceivedOutcome message(std::string text) {
    ReceivedOutcome out = outcome(ReceivedOutcome::Kind::Message);
    out.message = std::move(text);
    return out;
}

// lstat examines the path itself and not a link's target, so a symbolic link to a folder is
// treated as an item and selected inside its parent.
ReceivedOutcome open(const AdmittedLocation& location, bool single_file) {
    ReceivedOutcome out = outcome(ReceivedOutcome::Kind::Open);
    out.folder = location.path;
    out.single_file = single_file;
    struct stat st {};
    // A folder is opened itself; anything else (or nothing yet, while a
    // mount is starting, is taken as a folder) from the folder holding it.
    if (::lstat(location.path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return out;
    const auto slash = location.path.find_last_of('/');
    // The parent is everything before the last slash, and a top-level item maps to the root:
    // /data/a.txt opens /data and selects /data/a.txt, while /a.txt opens /.
    out.folder = slash == 0 ? "/" : location.path.substr(0, slash);
    out.select = location.path;
    return out;
}

}  // namespace

ReceivedOutcome received_outcome(const std::expected<ReceivedResponse, std::string>& response) {
    if (!response) return message(response.error());
    if (const auto* refused = std::get_if<ReceivedRefused>(&*response))
        return message(i18n::tr_args("files-received-refused",
                                     i18n::Args().text("code", std::string(refusal_name(refused->reason)))));
    // An OtherAdmission answer to this request is shown as the wrong-response message and not
    // acted on.
    if (std::holds_alternative<OtherAdmission>(*response)) return message(i18n::tr("files-received-wrong-response"));
    const Admitted& admitted = std::get<Admitted>(*response);
    if (!admitted.details.location) return outcome(ReceivedOutcome::Kind::Admitted);
    return open(*admitted.details.location, admitted.single_file);
}

}  // namespace file_explorer::sharing
