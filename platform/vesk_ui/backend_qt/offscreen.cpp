/*
 * Draws a widget tree into an in-memory premultiplied ARGB picture of a given logical size and
 * pixel density, then hands it out as PNG bytes or raw pixels. new_() checks the size and scale
 * and allocates the picture. render_resilient() repaints the whole picture, logging and absorbing
 * widget exceptions. encode_png() and image() read back whatever was last drawn. The private Impl
 * holds the logical size, the scale and the physical-pixel QImage.
 */
#include "vesk_ui/offscreen.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <exception>

#include <fmt/format.h>

#include "frame.h"
#include "qt_painter.h"
#include "vesk_ui/backend.h"
#include "vesk_ui/persist.h"
#include "vesk_ui/services.h"
#include "vesk_ui/theme.h"

namespace vesk_ui::offscreen {

struct OffscreenRenderer::Impl {
    int width = 0;
    int height = 0;
    float scale = 1.0f;
    QImage image;
};

OffscreenRenderer::OffscreenRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OffscreenRenderer::OffscreenRenderer(OffscreenRenderer&&) noexcept = default;
OffscreenRenderer& OffscreenRenderer::operator=(OffscreenRenderer&&) noexcept = default;
OffscreenRenderer::~OffscreenRenderer() = default;

// Physical size is the logical size times the scale: 1280x800 at 1.5 gives 1920x1200. 12000 wide
// at scale 2 gives 24000 and is refused. `!(scale > 0)` also rejects NaN.
std::expected<OffscreenRenderer, std::string> OffscreenRenderer::new_(int width, int height, float scale) {
    // 16384 pixels a side is far beyond any screen and keeps the buffer
    // within what QImage can address.
    constexpr int kMaxSide = 16384;
    if (width <= 0 || height <= 0) return std::unexpected(fmt::format("invalid size {}x{}", width, height));
    if (!(scale > 0) || scale > 8) return std::unexpected(fmt::format("invalid scale {}", scale));
    const int pw = int(std::lround(width * double(scale)));
    const int ph = int(std::lround(height * double(scale)));
    if (pw > kMaxSide || ph > kMaxSide)
        return std::unexpected(fmt::format("size {}x{} exceeds {} pixels a side", pw, ph, kMaxSide));
    install_qt_backend(GuiMode::Offscreen);
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    impl->scale = scale;
    impl->image = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    // A null image means the allocation failed.
    if (impl->image.isNull()) return std::unexpected(fmt::format("cannot allocate a {}x{} picture", pw, ph));
    // With this ratio set, the painter works in logical units while pixels stay physical.
    impl->image.setDevicePixelRatio(scale);
    impl->image.fill(Qt::transparent);
    return OffscreenRenderer(std::move(impl));
}

// The background fill wipes the previous render. A widget exception is only logged: the call still
// succeeds and keeps what was drawn before the failure.
std::expected<void, std::string> OffscreenRenderer::render_resilient(Widget& root, const Theme& theme) {
    Impl& d = *impl_;
    d.image.fill(qt::to_qcolor(theme.window_bg));
    QPainter painter(&d.image);
    qt::QtPainter qp(painter);
    const Size size{float(d.width), float(d.height)};
    try {
        // Interface scale 1: the renderer's scale is the display's density
        // (see Driver::set_viewport).
        root.set_interaction_environment({1.0f, gesture::multi_click_interval()});
        qt::prepare_frame(root, size, Clock::now(), qt::SyncPolicy::Never);
        qt::draw_frame(root, qp, theme, d.scale, Clock::now());
    } catch (const std::exception& e) {
        diag::write_line(fmt::format("vesk_ui: drawing stopped by a widget failure: {}", e.what()));
    } catch (...) {
        diag::write_line("vesk_ui: drawing stopped by a widget failure");
    }
    // Painting is finished before the function returns and the picture is read.
    painter.end();
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> OffscreenRenderer::encode_png() const {
    const QImage& src = impl_->image;
    // An opaque picture is written without its alpha channel: smaller, and
    // quicker to compress.
    bool opaque = true;
    // The scan stops at the first pixel that is not fully opaque.
    for (int y = 0; y < src.height() && opaque; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                opaque = false;
                break;
            }
        }
    }
    // With no translucent pixel, dropping alpha loses nothing.
    QImage out = opaque ? src.convertToFormat(QImage::Format_RGB32) : src;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(out)) return std::unexpected(fmt::format("encode png: {}", writer.errorString().toStdString()));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

int OffscreenRenderer::width() const { return impl_->width; }
int OffscreenRenderer::height() const { return impl_->height; }
float OffscreenRenderer::scale() const { return impl_->scale; }

// Copies row by row because a QImage scanline may be longer than its width. Pixels stay
// premultiplied ARGB in physical size.
Image OffscreenRenderer::image() const {
    const QImage& img = impl_->image;
    std::vector<std::uint32_t> px(std::size_t(img.width()) * std::size_t(img.height()));
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        std::copy(line, line + img.width(), px.begin() + std::ptrdiff_t(y) * img.width());
    }
    return Image::from_pixels(img.width(), img.height(), std::move(px));
}

}  // namespace vesk_ui::offscreen
