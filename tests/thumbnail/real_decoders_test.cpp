// The Qt raster codec and the service's PDF and EPUB producers on small
// files made here.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <future>
#include <memory>

#include "test_dir.h"
#include "thumbnail/service.h"
#include "vesk_ui/image_codec.h"

namespace codec = vesk_ui::image_codec;
using thumbnail::Category;
using thumbnail::ThumbKey;
using thumbnail::ThumbnailService;
using State = ThumbnailService::State;
using namespace std::chrono_literals;

namespace {

// Pure red and pure blue with full alpha; they differ by 255 in two channels, far beyond the
// tolerance that near() allows, so the two can't be mistaken for each other.
constexpr QRgb red = 0xffff0000, blue = 0xff0000ff;

// Compares each of the four channels separately and accepts a difference below 48 in each. This
// lets lossy formats such as jpg and webp, and the blending that scaling adds, still count as the
// wanted colour.
bool near(std::uint32_t pixel, QRgb want) {
    auto close = [](int a, int b) { return std::abs(a - b) < 48; };
    return close(qAlpha(pixel), qAlpha(want)) && close(qRed(pixel), qRed(want)) &&
           close(qGreen(pixel), qGreen(want)) && close(qBlue(pixel), qBlue(want));
}

std::uint32_t at(const vesk_ui::Image& image, int x, int y) {
    // Pixels are stored row by row, so (x, y) is at y * width + x; for example (20, 64) in a
    // 256-wide image is index 16404. The size_t cast makes the multiplication happen in size_t
    // instead of int.
    return (*image.pixels)[std::size_t(y) * image.width + x];
}

// Left half red, right half blue.
QImage two_tone(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        // For w = 600, columns 0 to 299 are red and 300 to 599 are blue.
        for (int x = 0; x < w; ++x) img.setPixel(x, y, x < w / 2 ? red : blue);
    }
    return img;
}

std::vector<std::uint8_t> png_of(int w, int h, QRgb colour) {
    // w * h copies of the same colour, handed over to the Image by move.
    auto pixels = std::vector<std::uint32_t>(std::size_t(w) * h, colour);
    auto png = codec::encode_png(vesk_ui::Image::from_pixels(w, h, std::move(pixels)));
    // EXPECT rather than ASSERT, because a fatal assertion can't return a value; on failure the
    // caller gets an empty vector.
    EXPECT_TRUE(png);
    return png.value_or(std::vector<std::uint8_t>{});
}

thumbnail::Decoders real_decoders() {
    // Aggregate initialisation fills the members of thumbnail::Decoders in their declaration
    // order.
    return {&codec::decode_file, &codec::decode_bytes, &codec::encode_png};
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; the result is empty when the file can't be opened.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ImageCodec, RasterFormatsDecodeScaledDown) {
    TestDir dir;
    for (const char* format : {"png", "jpg", "bmp", "webp"}) {
        std::string path = (dir.path / (std::string("picture.") + format)).string();
        ASSERT_TRUE(two_tone(600, 300).save(QString::fromStdString(path), format)) << format;

        // A 600 x 300 picture with a limit of 256: the longer side becomes 256 and the 2:1 ratio
        // gives a height of 128.
        auto image = codec::decode_file(path, 256);
        ASSERT_TRUE(image) << format << ": " << image.error();
        EXPECT_EQ(image->width, 256) << format;
        EXPECT_EQ(image->height, 128) << format;
        // Column 20 is deep in the red half (0 to 127) and column 235 is deep in the blue half;
        // both stay away from column 128, where scaling blends the two colours.
        EXPECT_TRUE(near(at(*image, 20, 64), red)) << format;
        EXPECT_TRUE(near(at(*image, 235, 64), blue)) << format;

        std::string bytes = read_all(path);
        // The same file read from memory with a limit of 100 must give 100 x 50.
        auto from_bytes = codec::decode_bytes(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 100);
        ASSERT_TRUE(from_bytes) << format;
        EXPECT_EQ(from_bytes->width, 100) << format;
        EXPECT_EQ(from_bytes->height, 50) << format;
    }
}

TEST(ImageCodec, ExifOrientationIsApplied) {
    TestDir dir;
    std::string path = (dir.path / "rotated.jpg").string();
    QImageWriter writer(QString::fromStdString(path), "jpg");
    // Skips the test when the installed jpg writer can't store an orientation, because the file
    // could not carry the rotation.
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation)) GTEST_SKIP() << "no EXIF writer";
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(two_tone(600, 300)));

    // Turned a quarter clockwise: upright 300 x 600, the red half on top.
    auto image = codec::decode_file(path, 256);
    ASSERT_TRUE(image);
    // The 600 x 300 picture turned upright is 300 x 600, and scaling it down to a 256 limit gives
    // 128 x 256.
    EXPECT_EQ(image->width, 128);
    EXPECT_EQ(image->height, 256);
    // Column 64 is the middle; row 20 lies in the top (red) half and row 235 in the bottom (blue)
    // half.
    EXPECT_TRUE(near(at(*image, 64, 20), red));
    EXPECT_TRUE(near(at(*image, 64, 235), blue));
}

TEST(ImageCodec, GifFirstFrameAndNoEnlarging) {
    // A 1 x 1 GIF whose only pixel is red.
    const std::uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0,
                                0, 0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
    // Asking for up to 256 pixels must still give 1 x 1, so a small image is never scaled up.
    auto image = codec::decode_bytes(gif, 256);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 1);
    EXPECT_EQ(image->height, 1);
    EXPECT_TRUE(near(at(*image, 0, 0), red));
}

TEST(ImageCodec, PngRoundTripKeepsPixels) {
    std::vector<std::uint32_t> pixels = {0xff102030, 0x00000000, 0xffffffff, 0xff0000ff, 0xff00ff00, 0xffff0000};
    auto original = vesk_ui::Image::from_pixels(3, 2, pixels);
    auto png = codec::encode_png(original);
    ASSERT_TRUE(png);
    // The checks below expect a limit of 0 to return the image at its own 3 x 2 size.
    auto back = codec::decode_bytes(*png, 0);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, 3);
    ASSERT_EQ(back->height, 2);
    // Compared exactly, including the fully transparent pixel, because PNG is lossless in both
    // directions.
    EXPECT_EQ(*back->pixels, pixels);
}

TEST(ImageCodec, UnreadableInputIsAnError) {
    TestDir dir;
    const std::uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(codec::decode_bytes(junk, 256));
    EXPECT_FALSE(codec::decode_bytes({}, 256));
    EXPECT_FALSE(codec::decode_file((dir.path / "missing.png").string(), 256));
    // The name ends in .png but the content is plain text, and this must still fail.
    EXPECT_FALSE(codec::decode_file(dir.write("fake.png", "not a png"), 256));
    // A default-constructed Image has nothing to encode, so encoding it must fail.
    EXPECT_FALSE(codec::encode_png(vesk_ui::Image{}));
}

namespace {

// A one-page PDF, 400 x 200 points, whose left quarter is red.
std::string one_page_pdf() {
    // Sets the fill colour to red, then fills the rectangle 0 0 100 200, which is the left 100 of
    // the page's 400 points.
    std::string content = "1 0 0 rg 0 0 100 200 re f\n";
    // The objects are numbered 1 to 4 by their position here, so references such as "2 0 R" and "4
    // 0 R" depend on this order.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Each object's byte offset from the start of the file is recorded before the object is
        // appended; the cross-reference table lists these offsets.
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // startxref at the end must point at this offset.
    std::size_t xref = out.size();
    // One subsection starting at object 0 with 5 entries: the required free entry 0 with
    // generation 65535, then one entry per object.
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, a
        // space, "n", a space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    // Size counts entry 0 too, and Root names the catalog, object 1.
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

using Members = std::vector<std::pair<std::string, std::string>>;

std::string write_zip(const std::string& path, const Members& members) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    // EXPECT rather than ASSERT, because the function returns a value.
    EXPECT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& [name, data] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The header states each member's size before its data is written.
        archive_entry_set_size(entry, la_int64_t(data.size()));
        archive_write_header(a, entry);
        archive_write_data(a, data.data(), data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    // Returns the path so that the call can be used inline where a path is needed.
    return path;
}

std::string container(const std::string& package) {
    // Builds META-INF/container.xml, which names the package document by its path inside the
    // archive.
    return "<?xml version=\"1.0\"?><container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
           package + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
}

// Every package has a title, a chapter item "ch1" and a spine. The caller adds extra metadata, and
// manifest items placed after the chapter.
std::string package(const std::string& metadata, const std::string& manifest) {
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>The Lantern-Keeper</dc:title>" +
           metadata + "</metadata><manifest>" +
           "<item id=\"ch1\" href=\"chapter.xhtml\" media-type=\"application/xhtml+xml\"/>" + manifest +
           "</manifest><spine><itemref idref=\"ch1\"/></spine></package>";
}

// An image/png manifest item; extra holds further attributes such as properties.
std::string item(const std::string& id, const std::string& href, const std::string& extra = "") {
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"image/png\" " + extra + "/>";
}

}  // namespace

TEST(RealThumbnails, PdfFirstPage) {
    TestDir dir;
    std::string pdf = dir.write("Field guide.pdf", one_page_pdf());
    // Only a header with no objects, so producing a thumbnail for this file must fail.
    std::string broken = dir.write("broken.pdf", "%PDF-1.4 nothing else");
    ThumbnailService service(dir.path / "cache", real_decoders());
    ThumbKey key = ThumbKey::from_file(pdf, 1, 1, 256), bad = ThumbKey::from_file(broken, 1, 1, 256);
    service.request(key, pdf, Category::Pdf);
    service.request(bad, broken, Category::Pdf);
    // Waits for both requests, with a time bound so a hang fails the test.
    ASSERT_TRUE(service.wait_idle(30s));

    auto image = service.lookup(key);
    ASSERT_TRUE(image);
    // The 400 x 200 point page scaled to a 256 limit gives 256 x 128.
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 128);
    // Column 20 lies in the red quarter (0 to 63 at this size). Column 200 lies in the unpainted
    // part, which is expected to be rendered white.
    EXPECT_TRUE(near(at(*image, 20, 64), red));
    EXPECT_TRUE(near(at(*image, 200, 64), 0xffffffff));
    // The broken file fails on its own, without keeping the good PDF from being rendered.
    EXPECT_EQ(service.state(bad), State::Failed);
}

TEST(RealThumbnails, EpubCover) {
    TestDir dir;
    // The cover (120 x 240, red) and the other image (50 x 50, blue) differ in both size and
    // colour, so the checks can tell which one was chosen.
    std::string cover = [] { auto b = png_of(120, 240, red); return std::string(b.begin(), b.end()); }();
    std::string other = [] { auto b = png_of(50, 50, blue); return std::string(b.begin(), b.end()); }();
    std::string chapter = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Once</p></body></html>";
    // Puts mimetype first and the container, the package and the chapter after it; each case's
    // images follow.
    auto book = [&](const std::string& opf_path, const std::string& opf, Members images) {
        Members m = {{"mimetype", "application/epub+zip"},
                     {"META-INF/container.xml", container(opf_path)},
                     {opf_path, opf},
                     {"OEBPS/chapter.xhtml", chapter}};
        m.insert(m.end(), images.begin(), images.end());
        return m;
    };
    // The cases cover: a cover-image property that beats an earlier item; a cover meta naming the
    // id "c"; falling back to the first image; an href resolved from OEBPS/pkg to OEBPS/Images
    // with %20 read as a space and #x dropped; an href that climbs above the archive root; a
    // missing cover; a 33 MiB cover; and a broken package.
    struct Case {
        const char* name;
        Members members;
        bool ready;
    } cases[] = {
        {"cover-image property",
         book("OEBPS/content.opf",
              package("", item("a", "other.png") + item("c", "cover.png", "properties=\"cover-image\"")),
              {{"OEBPS/other.png", other}, {"OEBPS/cover.png", cover}}),
         true},
        {"cover meta",
         book("OEBPS/content.opf",
              package("<meta name=\"cover\" content=\"c\"/>", item("a", "other.png") + item("c", "cover.png")),
              {{"OEBPS/other.png", other}, {"OEBPS/cover.png", cover}}),
         true},
        {"first image", book("OEBPS/content.opf", package("", item("c", "cover.png") + item("a", "other.png")),
                             {{"OEBPS/other.png", other}, {"OEBPS/cover.png", cover}}),
         true},
        {"relative href", book("OEBPS/pkg/content.opf",
                               package("", item("c", "../Images/Cover%20Art.png#x", "properties=\"cover-image\"")),
                               {{"OEBPS/Images/Cover Art.png", cover}}),
         true},
        {"no container", {{"mimetype", "application/epub+zip"}, {"OEBPS/cover.png", cover}}, false},
        {"href leaves the book",
         book("OEBPS/content.opf", package("", item("c", "../../cover.png", "properties=\"cover-image\"")),
              {{"cover.png", cover}}),
         false},
        {"cover missing", book("OEBPS/content.opf", package("", item("c", "cover.png")), {}), false},
        {"cover too large",
         book("OEBPS/content.opf", package("", item("c", "cover.png")),
              {{"OEBPS/cover.png", std::string(33u << 20, '\0')}}),
         false},
        {"package not XML", book("OEBPS/content.opf", "<package><manifest><item", {}), false},
    };

    ThumbnailService service(dir.path / "cache", real_decoders());
    std::vector<ThumbKey> keys;
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets its own numbered .epub file and key, and all of them share one service.
        std::string path = write_zip((dir.path / ("book" + std::to_string(n++) + ".epub")).string(), c.members);
        keys.push_back(ThumbKey::from_file(path, 1, 1, 256));
        service.request(keys.back(), path, Category::Ebook);
    }
    // Plain text with an .epub name, so opening it as an archive must fail.
    std::string not_zip = dir.write("plain.epub", "just text");
    ThumbKey not_zip_key = ThumbKey::from_file(not_zip, 1, 1, 256);
    service.request(not_zip_key, not_zip, Category::Ebook);
    // Waits for every book at once, with a time bound so a hang fails the test.
    ASSERT_TRUE(service.wait_idle(60s));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto image = service.lookup(keys[i]);
        EXPECT_EQ(image.has_value(), cases[i].ready) << cases[i].name;
        if (!image) continue;
        // Every accepted book must yield the red cover, not the other image, at its own 120 x 240
        // size; this already fits within the 256 limit.
        EXPECT_EQ(image->width, 120) << cases[i].name;
        EXPECT_EQ(image->height, 240) << cases[i].name;
        EXPECT_TRUE(near(at(*image, 60, 120), red)) << cases[i].name;
    }
    EXPECT_EQ(service.state(not_zip_key), State::Failed);
}

namespace {

// Opens the write end of a FIFO for a moment: a reader stuck in open() wakes
// up and sees the end, so a regression fails the test instead of hanging it.
class FifoRelease {
public:
    explicit FifoRelease(std::string path) : path_(std::move(path)) {}
    // When a reader is blocked in open(), opening the write end lets it continue. When no reader
    // is waiting, a non-blocking write-only open fails at once, and nothing happens.
    ~FifoRelease() {
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

private:
    std::string path_;
};

}  // namespace

TEST(ImageCodec, AFifoNamedLikeAPictureIsAnErrorAtOnce) {
    TestDir dir;
    const std::string fifo = (dir.path / "pic.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto decoded = std::async(std::launch::async, [&] { return codec::decode_file(fifo, 256); });
    // Declared after the future, so it is destroyed first. A decode stuck in open() is then woken
    // before the future's destructor waits for it.
    FifoRelease release(fifo);
    // Checked while the release is still alive, so a ready result means decode_file did not block
    // on the FIFO.
    ASSERT_EQ(decoded.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_FALSE(decoded.get());
}

TEST(ThumbnailService, FifosOfEveryKindFailAndNeitherIdleNorShutdownWaits) {
    TestDir dir;
    const std::pair<const char*, thumbnail::Category> kinds[] = {
        {"pic.png", thumbnail::Category::Image},
        {"paper.pdf", thumbnail::Category::Pdf},
        {"book.epub", thumbnail::Category::Ebook},
    };
    std::vector<std::unique_ptr<FifoRelease>> releases;
    auto service = std::make_unique<thumbnail::ThumbnailService>(dir.path / "cache", real_decoders(), 256, 1);
    std::vector<thumbnail::ThumbKey> keys;
    for (auto [name, category] : kinds) {
        const std::string fifo = (dir.path / name).string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Each FIFO gets its release before its request, so a worker stuck in open() can always be
        // woken.
        releases.push_back(std::make_unique<FifoRelease>(fifo));
        keys.push_back(thumbnail::ThumbKey::from_file(fifo, 1, 1, 256));
        service->request(keys.back(), fifo, category);
    }
    EXPECT_TRUE(service->wait_idle(std::chrono::seconds(10)));
    for (const auto& key : keys) EXPECT_EQ(service->state(key), thumbnail::ThumbnailService::State::Failed);
    // A worker stuck in open() would make this join wait for the releases.
    auto stopped = std::async(std::launch::async, [&] { service.reset(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Wakes any worker still stuck in open(), so the task above and its future can finish.
    releases.clear();
}
