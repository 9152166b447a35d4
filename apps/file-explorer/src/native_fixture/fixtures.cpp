/*
 * Builds the temporary folders that the demonstration scenes open, chosen by scene name in
 * prepare_fixture. The archive scenes get a zip packed from a staging tree that is removed
 * afterwards. The thumbnails scene gets rendered pictures, a PDF, an EPUB packed the same way, and
 * short files of other kinds. The sync, thumbnails-fs and history scenes come from their own
 * builders. Each builder returns the folder or file to open, or nothing when its base item could
 * not be made; single files that fail are simply absent.
 */
#include "native_fixture/fixtures.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "fileops/archive_compress.h"
#include "native_fixture/fixture_files.h"
#include "native_fixture/history_fixture.h"
#include "native_fixture/pictures.h"
#include "native_fixture/workspace_fixtures.h"
#include "vesk_ui/image_codec.h"

namespace file_explorer::native_fixture {

namespace {

namespace fs = std::filesystem;

// Clears the zip and the staging tree left by an earlier run before rebuilding; remove_all reports
// into ec, which is not checked, so a missing item does not stop the fixture.
std::optional<std::string> archive_fixture() {
    const fs::path tmp = fs::temp_directory_path();
    const fs::path zip = tmp / "vesk-files-archive-demo.zip";
    const fs::path staging = tmp / "vesk-files-archive-demo.staging";
    std::error_code ec;
    fs::remove_all(zip, ec);
    fs::remove_all(staging, ec);
    write_file(staging / "Photos" / "Coast" / "IMG_2048.jpg", std::string(2048, '\x7f'));
    write_file(staging / "Photos" / "Coast" / "IMG_2051.jpg", std::string(3172, '\x3c'));
    write_file(staging / "Documents" / "Itinerary.pdf", "%PDF-1.4\n% itinerary\n");
    write_file(staging / "Documents" / "Packing list.txt", "Passport\nCharger\nRain jacket\n");
    write_file(staging / "Read me.txt", "Holiday files, packed for the trip.\n");
    // The zip is built from the three top-level items rather than from the staging folder itself.
    const std::vector<std::string> items = {(staging / "Photos").string(), (staging / "Documents").string(),
                                            (staging / "Read me.txt").string()};
    auto made = fileops::create_zip(items, zip.string());
    // Staging is removed whether or not the zip was made; only create_zip's result decides what is
    // returned.
    fs::remove_all(staging, ec);
    if (!made) return std::nullopt;
    return zip.string();
}

// A failed encoding writes nothing, so that picture is left out of the folder.
void write_bytes(const fs::path& path, const std::expected<std::vector<std::uint8_t>, std::string>& bytes) {
    if (bytes) write_file(path, std::string(bytes->begin(), bytes->end()));
}

// A small EPUB: mimetype, container, package, one chapter and a cover.
void write_epub(const fs::path& target, const fs::path& staging) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    // mimetype is the first item in the list given to create_zip below; the EPUB format expects it
    // as the archive's first entry.
    write_file(staging / "mimetype", "application/epub+zip");
    write_file(staging / "META-INF" / "container.xml",
               "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
               "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
               "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
               "</rootfiles></container>\n");
    write_file(staging / "OEBPS" / "content.opf",
               "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
               "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<dc:identifier id=\"id\">lantern-keeper</dc:identifier><dc:title>The Lantern-Keeper</dc:title>"
               "<dc:language>en</dc:language></metadata><manifest>"
               "<item id=\"cover\" href=\"cover.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\"/>"
               "<item id=\"ch1\" href=\"chapter1.xhtml\" media-type=\"application/xhtml+xml\"/>"
               "</manifest><spine><itemref idref=\"ch1\"/></spine></package>\n");
    write_file(staging / "OEBPS" / "chapter1.xhtml",
               "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>One</title>"
               "</head><body><h1>The light on the point</h1><p>Every evening she climbed the stair.</p></body></html>\n");
    // The cover is the Harbour scene at 400 by 600, a portrait shape; the manifest above marks
    // cover.jpg as the cover image.
    write_bytes(staging / "OEBPS" / "cover.jpg",
                vesk_ui::image_codec::encode_jpeg(make_picture(Scene::Harbour, 400, 600)));
    (void)fileops::create_zip({(staging / "mimetype").string(), (staging / "META-INF").string(),
                               (staging / "OEBPS").string()},
                              target.string());
    // Staging is cleared before and after packing, so files from an earlier run do not end up in
    // the book.
    fs::remove_all(staging, ec);
}

std::optional<std::string> thumbnails_fixture() {
    // Only a failure to make the folder returns nothing; every later step that fails just leaves
    // its file out.
    auto made = fresh_temp_folder("vesk-files-thumbnails-demo");
    if (!made) return std::nullopt;
    const fs::path dir = *made;
    std::error_code ec;
    fs::create_directories(dir / "Camera Roll", ec);
    write_bytes(dir / "sunset.png", vesk_ui::image_codec::encode_png(make_picture(Scene::Sunset, 640, 420)));
    write_bytes(dir / "harbour.jpg", vesk_ui::image_codec::encode_jpeg(make_picture(Scene::Harbour, 640, 420)));
    write_bytes(dir / "forest-path.png", vesk_ui::image_codec::encode_png(make_picture(Scene::Forest, 420, 560)));
    write_bytes(dir / "bloom.jpg", vesk_ui::image_codec::encode_jpeg(make_picture(Scene::Bloom, 560, 560)));
    write_bytes(dir / "study.png", vesk_ui::image_codec::encode_png(make_picture(Scene::Study, 640, 400)));
    write_file(dir / "Field guide.pdf", one_page_pdf());
    write_epub(dir / "The Lantern-Keeper.epub", fs::temp_directory_path() / "vesk-files-epub.staging");
    using namespace std::string_view_literals;  // the magic numbers hold NUL bytes
    // The entries built with sv literals keep their embedded NUL bytes; a plain literal turned
    // into string_view would stop at the first NUL.
    const std::pair<const char*, std::string_view> others[] = {
        {"launch-clip.mp4", "\0\0\0\x18" "ftypmp42"sv}, {"release.zip", "PK\x05\x06"},
        {"main.rs", "fn main() {\n    println!(\"hello\");\n}\n"}, {"Report.docx", "PK"},
        {"README.md", "# Demo\n\nFiles of every kind.\n"}, {"Inter.ttf", "\0\x01\0\0"sv},
        {"Budget.xlsx", "PK"}, {"theme.mp3", "ID3"}, {"config.json", "{\"theme\": \"dark\"}\n"},
    };
    // Copying each pair is cheap: both halves point into static literals.
    for (auto [name, content] : others) write_file(dir / name, content);
    return dir.string();
}

}  // namespace

// Unknown scenes get nothing, so render_shot keeps the --path start; both archive scenes share one
// fixture.
std::optional<std::string> prepare_fixture(const std::string& scene) {
    if (scene == "archive" || scene == "archive-menu") return archive_fixture();
    if (scene == "thumbnails") return thumbnails_fixture();
    if (scene == "sync") return sync_fixture();
    if (scene == "thumbnails-fs") return thumbnails_fs_fixture();
    if (scene == "history") return history_fixture();
    return std::nullopt;
}

}  // namespace file_explorer::native_fixture
