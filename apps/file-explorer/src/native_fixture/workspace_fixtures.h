// The fixtures of the collaborative scenes: folders whose items carry the
// attributes the workspace service publishes, written by the fixture itself
// so that the scenes need no running service.
#pragma once

#include <optional>
#include <string>

namespace file_explorer::native_fixture {

// "vesk-files-sync-demo": six files in each sync state with a spread of
// availability, sharing and conflict records, and the subfolder
// "shared-assets". Contents, sizes and times are fixed, so the scene draws
// the same picture on every run.
std::optional<std::string> sync_fixture();

// "vesk-files-thumbnails-fs-demo": five online-only files without picture
// content, each with its content digest and a published picture small
// enough for an ext4 attribute.
std::optional<std::string> thumbnails_fs_fixture();

// Names of the pictures in the thumbnails-fs fixture, in the order made.
inline constexpr const char* kPublishedPictureNames[] = {"Sunset over bay.png", "Harbour.jpg", "Trail map.pdf",
                                                         "Cover art.png", "Studio.jpg"};

}  // namespace file_explorer::native_fixture
