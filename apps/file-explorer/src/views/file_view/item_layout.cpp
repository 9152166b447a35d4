/*
 * Computes where each part of a list row or grid cell goes, reading zoom, scale, columns and cells
 * from a ViewGeometry that it holds by reference, so that geometry must outlive the ItemLayout.
 * The constructor scales the theme's body and caption fonts by zoom times scale and measures two
 * sample strings once; every later method reuses those heights. In the grid, grid_icon_side feeds
 * both grid_icon_box and grid_label_rect, and rename_rect reuses the label rect or the name span
 * so the editor covers the text it replaces. The badge rects are static and depend only on the
 * icon box.
 */
#include "views/file_view/item_layout.h"

#include <algorithm>

#include "vesk_ui/theme.h"

namespace file_explorer::views {

using vesk_ui::Rect;

namespace {

// The font is taken by value, so the theme's spec is untouched; only the size changes, e.g. 13 at
// factor 1.5 becomes 19.5.
vesk_ui::FontSpec scaled(vesk_ui::FontSpec font, float factor) {
    font.size *= factor;
    return font;
}

}  // namespace

ItemLayout::ItemLayout(const ViewGeometry& geometry, const vesk_ui::TextRenderer& text)
    : ItemLayout(geometry, text, vesk_ui::Theme::dark()) {}

ItemLayout::ItemLayout(const ViewGeometry& geometry, const vesk_ui::TextRenderer& text,
                       const vesk_ui::Theme& theme)
    : g_(geometry) {
    // The geometry has already clamped zoom to 0.5–3 and scale to 0.5–4, so the factor stays
    // between 0.25 and 12.
    float factor = geometry.zoom() * geometry.scale();
    text_font_ = scaled(theme.body, factor);
    header_font_ = scaled(theme.caption, factor);
    header_font_.weight = vesk_ui::FontWeight::Medium;
    text_height_ = text.measure("Ag", text_font_).height;
    label_height_ = text.measure("Mg", text_font_).height;
}

Rect ItemLayout::list_icon_rect(const Rect& row) const {
    // The side scales with zoom only, while the row scales with zoom and scale; at zoom 1 and
    // scale 2 an 18-unit icon is centred in a 68-unit row.
    float side = 18 * g_.zoom();
    float left = g_.columns().name.left + 4;
    float top = row.top + (row.height() - side) / 2;
    return Rect::from_xywh(left, top, side, side);
}

Span ItemLayout::list_name_span(const Rect& row) const {
    float left = list_icon_rect(row).right + 12;
    float right = g_.columns().name.right - 12;
    // When the Name column is too narrow, right is raised to left, giving a zero-width span
    // instead of a negative one.
    return {left, std::max(left, right)};
}

float ItemLayout::list_text_top(const Rect& row) const { return row.top + (row.height() - text_height_) / 2; }

float ItemLayout::header_text_top(const Rect& header) const {
    return header.top + (header.height() - text_height_) / 2;
}

float ItemLayout::name_title_left() const { return g_.columns().name.left + 4; }

float ItemLayout::grid_icon_side(bool is_dir) const {
    float z = g_.zoom();
    // Cell height less 12·z top padding, 6·z gap, the label and 6·z bottom padding; at zoom 1 with
    // a 104-unit cell and a 16-unit label that leaves 64, so folders get 46 and files get 59.8.
    float room = g_.cells().cell_height - 12 * z - 6 * z - label_height_ - 6 * z;
    float most = is_dir ? 46 * z : 1.3f * 46 * z;
    // The 44 floor is not scaled: at zoom 0.5 folders (23) and files (29.9) both get 44, which can
    // be more than the room left.
    return std::max(44.0f, std::min(most, room));
}

Rect ItemLayout::grid_icon_box(const Rect& cell, bool is_dir) const {
    float area = grid_icon_side(false);
    float side = grid_icon_side(is_dir);
    // The icon area is always a file's side. A 46-unit folder in a 59.8-unit area is pushed down
    // 6.9, so its label sits where a file's would.
    float top = cell.top + 12 * g_.zoom() + (area - side) / 2;
    float left = cell.left + (cell.width() - side) / 2;
    return Rect::from_xywh(left, top, side, side);
}

Rect ItemLayout::grid_label_rect(const Rect& cell) const {
    float top = cell.top + 12 * g_.zoom() + grid_icon_side(false) + 6 * g_.zoom();
    // A 5-unit inset on each side, matching grid_label_width's cell width minus 10.
    return {cell.left + 5, top, cell.right - 5, top + label_height_};
}

Rect ItemLayout::badge_rect(const Rect& icon, bool grid) {
    // Hang over the icon's lower right corner, as badges on desktop icons do;
    // in the grid far enough out to leave a tile's extension label readable.
    float side = grid ? std::clamp(icon.width() * 0.3f, 12.0f, 22.0f) : std::max(icon.width() * 0.62f, 8.0f);
    float overhang = grid ? side * 0.4f : side * 0.25f;
    return {icon.right - side + overhang, icon.bottom - side + overhang, icon.right + overhang,
            icon.bottom + overhang};
}

Rect ItemLayout::link_badge_rect(const Rect& icon, bool grid) {
    const Rect state = badge_rect(icon, grid);
    // The overhang is taken from the state badge and mirrored to the left edge, so both badges
    // share size and height.
    const float overhang = state.right - icon.right;
    return {icon.left - overhang, state.top, icon.left - overhang + state.width(), state.bottom};
}

Rect ItemLayout::rename_rect(std::size_t i) const {
    Rect item = g_.item_rect(i);
    if (g_.mode() == ViewLayoutMode::Grid) {
        Rect label = grid_label_rect(item);
        // The grid editor spans the cell less 6 on each side, and runs from 4 above the label to 6
        // below it.
        return {item.left + 6, label.top - 4, item.right - 6, label.top + label_height_ + 6};
    }
    Span name = list_name_span(item);
    Rect inner = highlight_rect(item);
    // The list editor is the text height plus 8, capped by the highlight's height, which is the
    // row less 4.
    float height = std::min(text_height_ + 8, inner.height());
    float top = item.top + (item.height() - height) / 2;
    return {name.left, top, name.right, top + height};
}

}  // namespace file_explorer::views
