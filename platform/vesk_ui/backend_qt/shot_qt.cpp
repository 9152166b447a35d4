// The screenshot path: render, encode, publish atomically.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

#include "vesk_ui/offscreen.h"
#include "vesk_ui/shot.h"
#include "vesk_ui/theme.h"

namespace vesk_ui::shot {

namespace {

// VESK_UI_SCALE renders the shot at a display scale ("2" for a HiDPI
// screen): the same layout in logical units, in more pixels. Unset or not a
// number from 0.5 to 8 means 1.
float shot_scale() {
    const char* text = std::getenv("VESK_UI_SCALE");
    if (!text || !*text) return 1.0f;
    char* end = nullptr;
    const float scale = std::strtof(text, &end);
    return end && *end == '\0' && scale >= 0.5f && scale <= 8.0f ? scale : 1.0f;
}

}  // namespace

std::expected<void, std::string> render_png_to(Widget& root, Size size, const std::string& path) {
    auto renderer = offscreen::OffscreenRenderer::new_(int(std::lround(size.width)), int(std::lround(size.height)),
                                                       shot_scale());
    if (!renderer) return std::unexpected(renderer.error());
    if (auto drawn = renderer->render_resilient(root, launch::shot_theme()); !drawn)
        return std::unexpected(drawn.error());
    auto png = renderer->encode_png();
    if (!png) return std::unexpected(png.error());
    std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
    if (auto written = write_file_atomically(path, bytes); !written)
        return std::unexpected(fmt::format("atomically publish png: {}", written.error()));
    std::fputs(fmt::format("file-explorer: wrote shot to {}\n", path).c_str(), stdout);
    std::fflush(stdout);
    return {};
}

}  // namespace vesk_ui::shot
