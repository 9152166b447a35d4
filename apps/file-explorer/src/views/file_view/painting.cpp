// Painting of the file view: rows and the header in list mode, cells in grid
// mode, then the keyboard cursor. Only entries in the visible range are
// touched, so a frame costs the same for any folder size.
#include <algorithm>
#include <cmath>

#include "i18n/i18n.h"
#include "thumbnail/service.h"
#include "views/file_view/elide.h"
#include "views/file_view/entry_state.h"
#include "views/file_view/file_view.h"
#include "views/file_view/item_layout.h"
#include "views/file_view/tile.h"
#include "views/file_view/thumbs.h"
#include "vesk_ui/icons.h"
#include "vesk_ui/theme.h"

namespace file_explorer::views {

using vesk_ui::Color;
using vesk_ui::Painter;
using vesk_ui::Point;
using vesk_ui::Rect;

namespace {

constexpr std::string_view dash = "\xE2\x80\x94";              // —
constexpr std::string_view conflict_mark = "  \xE2\x9A\xA0";   // two spaces, ⚠
constexpr std::string_view arrow_up = "\xE2\x96\xB4";          // ▴
constexpr std::string_view arrow_down = "\xE2\x96\xBE";        // ▾

// Device-pixel snapping, so hairlines and edges stay crisp.
float snap(float v, float scale) {
    // A zero, negative or NaN scale leaves the value unsnapped. Example: scale 1.5 and 10.2 give
    // round(15.3) / 1.5 = 10.
    if (!(scale > 0)) return v;
    return std::round(v * scale) / scale;
}

std::string size_text(const model::FileEntry& entry) {
    return entry.is_dir ? std::string(dash) : i18n::format_size(entry.size);
}

std::string modified_text(const model::FileEntry& entry) {
    // Both a missing time and a failed local conversion show the dash.
    if (!entry.modified) return std::string(dash);
    auto local = model::to_local_time(*entry.modified);
    return local ? i18n::format_local_datetime(*local) : std::string(dash);
}

void draw_text_line(Painter& p, const vesk_ui::TextRenderer& text, float left, float top, float width,
                    std::string_view s, const vesk_ui::FontSpec& font, Color c) {
    // Nothing is drawn for zero width or empty text; otherwise the text is elided in the middle to
    // fit the width.
    if (width <= 0 || s.empty()) return;
    std::string shown = elide_middle(s, width, text, font);
    p.draw_text({left, top}, shown, font, c);
}

void draw_badge(Painter& p, const vesk_ui::DrawContext& ctx, const EntryState& state, const Rect& icon, bool grid) {
    auto badge = badge_for(state);
    // Two early exits: the state has no badge, or the badge's code has no glyph.
    if (!badge) return;
    auto glyph = vesk_ui::icons::badge_for_code(badge->glyph);
    if (!glyph) return;
    // Tone A uses accent_a, and every other tone uses accent_b.
    Color c = badge->tone == BadgeTone::A ? ctx.theme.accent_a : ctx.theme.accent_b;
    vesk_ui::draw_icon(p, *glyph, ItemLayout::badge_rect(icon, grid), c, ctx.scale);
}

// A link to a folder looks like a folder; the link badge tells it apart.
bool shown_as_folder(const model::FileEntry& entry) {
    return entry.is_dir || entry.link == model::LinkTarget::Folder;
}

vesk_ui::Icon entry_icon(const model::FileEntry& entry) {
    return vesk_ui::icons::icon_for_path(entry.path, shown_as_folder(entry), entry.mime.text());
}

void draw_link_badge(Painter& p, const vesk_ui::DrawContext& ctx, const model::FileEntry& entry, const Rect& icon,
                     bool grid) {
    // Every link kind except None gets the badge, Missing included.
    if (entry.link == model::LinkTarget::None) return;
    vesk_ui::draw_icon(p, vesk_ui::Icon::BadgeLink, ItemLayout::link_badge_rect(icon, grid), ctx.theme.accent_a,
                       ctx.scale);
}

// A link whose target is gone is drawn faded, as a thing that will not open.
class DimIfDangling {
public:
    // The opacity is pushed only for a Missing link target and popped by the destructor, so the
    // push and pop stay paired across the early return in draw_grid_cell. Copying is deleted so
    // the pop cannot run twice.
    DimIfDangling(Painter& p, const model::FileEntry& entry)
        : p_(p), dim_(entry.link == model::LinkTarget::Missing) {
        if (dim_) p_.push_opacity(0.45f);
    }
    ~DimIfDangling() {
        if (dim_) p_.pop_opacity();
    }
    DimIfDangling(const DimIfDangling&) = delete;
    DimIfDangling& operator=(const DimIfDangling&) = delete;

private:
    Painter& p_;
    bool dim_;
};

void draw_thumbnail(Painter& p, const vesk_ui::Image& image, const Rect& box, float radius) {
    // Does nothing for an empty box or image.
    if (box.empty() || image.empty()) return;
    // Cover the box: crop the picture's longer side around its centre.
    float iw = static_cast<float>(image.width);
    float ih = static_cast<float>(image.height);
    float box_ratio = box.width() / box.height();
    Rect src{0, 0, iw, ih};
    // Example: a 400×200 picture in a square box has ratio 2 > 1, so w is 200 and columns 100 to
    // 300 are taken.
    if (iw / ih > box_ratio) {
        float w = ih * box_ratio;
        src.left = (iw - w) / 2;
        src.right = src.left + w;
    } else {
        float h = iw / box_ratio;
        src.top = (ih - h) / 2;
        src.bottom = src.top + h;
    }
    p.draw_image(image, box, src, radius);
}

}  // namespace

void FileView::draw(Painter& painter, const vesk_ui::DrawContext& ctx) {
    if (mode_ == ViewLayoutMode::List)
        draw_list(painter, ctx);
    else
        draw_grid(painter, ctx);
    // The cursor is drawn after all content, so its outline is on top.
    draw_cursor(painter, ctx);
}

std::optional<vesk_ui::Image> FileView::thumbnail_for(std::size_t i) {
    // Not bounds-checked: the callers pass indices from visible_range, which is capped at the
    // entry count, or from rename state.
    const model::FileEntry& entry = entries_[i];
    // Folders never get thumbnails, and without a service every entry falls back to its icon.
    if (!thumbnails_ || entry.is_dir) return std::nullopt;
    EntryState state = entry_state(entry);
    auto request = thumb_request(entry, state, workspace_roots_, thumbnails_->size());
    if (!request) return std::nullopt;
    // An empty cached image counts as a miss and is requested again.
    if (auto image = thumbnails_->lookup(request->key); image && !image->empty()) return image;
    // The service coalesces repeated requests of a key, so asking on every
    // frame until the picture is ready costs one look-up.
    if (request->collaborative)
        thumbnails_->request_collaborative(request->key, entry.path, request->source, request->category);
    else
        thumbnails_->request(request->key, entry.path, request->category);
    // A miss returns nothing this frame, so the caller draws the icon or tile until the picture
    // arrives.
    return std::nullopt;
}

void FileView::draw_item_background(Painter& painter, const vesk_ui::DrawContext& ctx, std::size_t i,
                                    const Rect& rect) {
    bool selected = selection_.is_selected(i);
    // Hover shows only on an unselected entry while a pointer is present; a selection's colour
    // depends on focus.
    bool hovered = !selected && pointer_ && hover_ == i;
    if (!selected && !hovered) return;
    Color c = selected ? (focused_ ? ctx.theme.selection_focused : ctx.theme.selection) : ctx.theme.selection_hover;
    painter.fill_rounded_rect(rect, ctx.theme.radius_m, c);
}

void FileView::draw_list(Painter& painter, const vesk_ui::DrawContext& ctx) {
    IndexRange range = geometry_.visible_range(viewport_, entries_.size());
    // Built every frame from ctx.theme, so the fonts follow the current zoom and theme.
    ItemLayout item(geometry_, vesk_ui::text_renderer(), ctx.theme);
    for (std::size_t i = range.first; i < range.end; ++i) draw_list_row(painter, ctx, item, i);
    draw_rename_field(painter, ctx);
    // The header is painted after the rows and the rename field, and its opaque band covers rows
    // scrolled beneath it.
    draw_header(painter, ctx, item);
}

void FileView::draw_list_row(Painter& painter, const vesk_ui::DrawContext& ctx, const ItemLayout& item,
                             std::size_t i) {
    const model::FileEntry& entry = entries_[i];
    const vesk_ui::TextRenderer& text = vesk_ui::text_renderer();
    Rect row = geometry_.item_rect(i);
    // In list mode the background uses the same inset rect as the cursor outline.
    draw_item_background(painter, ctx, i, ItemLayout::highlight_rect(row));

    // Lives until the function returns, so the icon, badges and all text of a dangling link are
    // faded.
    const DimIfDangling dim(painter, entry);
    Rect icon = item.list_icon_rect(row);
    if (auto thumb = thumbnail_for(i))
        draw_thumbnail(painter, *thumb, icon, 3);
    else
        vesk_ui::draw_icon(painter, entry_icon(entry), icon, ctx.theme, ctx.scale);
    EntryState state = entry_state(entry);
    draw_badge(painter, ctx, state, icon, false);
    draw_link_badge(painter, ctx, entry, icon, false);
    const std::string name_text = visible_name(entry.name);

    const vesk_ui::FontSpec& font = item.text_font();
    float top = item.list_text_top(row);
    // The row being renamed draws no name, so only the editor shows there.
    if (rename_.index != i) {
        Span name = item.list_name_span(row);
        // The mark's width is reserved first, the name is elided into the rest, and the mark is
        // placed right after the elided name's measured width.
        if (state.conflict) {
            float mark = text.measure(conflict_mark, font).width;
            std::string shown = elide_middle(name_text, std::max(name.width() - mark, 0.0f), text, font);
            painter.draw_text({name.left, top}, shown, font, ctx.theme.text_primary);
            float after = name.left + text.measure(shown, font).width;
            painter.draw_text({after, top}, conflict_mark, font, ctx.theme.warning);
        } else {
            draw_text_line(painter, text, name.left, top, name.width(), name_text, font, ctx.theme.text_primary);
        }
    }
    const ListColumns& cols = geometry_.columns();
    if (cols.size)
        draw_text_line(painter, text, cols.size->left, top, cols.size->width(), size_text(entry), font,
                       ctx.theme.text_secondary);
    if (cols.modified)
        draw_text_line(painter, text, cols.modified->left, top, cols.modified->width(), modified_text(entry), font,
                       ctx.theme.text_secondary);
}

void FileView::draw_header(Painter& painter, const vesk_ui::DrawContext& ctx, const ItemLayout& item) {
    const vesk_ui::TextRenderer& text = vesk_ui::text_renderer();
    Rect band = geometry_.header_rect(viewport_);
    // Opaque, so rows scrolled under the sticky header do not show through.
    painter.fill_rect(band, ctx.theme.surface);

    const vesk_ui::FontSpec& font = item.header_font();
    // Centred on the header font's own line height, not the row text height, then snapped to
    // device pixels.
    float top = band.top + (band.height() - text.measure("Ag", font).height) / 2;
    top = snap(top, ctx.scale);
    const ListColumns& cols = geometry_.columns();
    auto title = [&](Column column, float left, float right, std::string_view id) {
        std::string label = i18n::tr(id);
        float width = right - left;
        // Column numbers start at 1, so the column is compared with the sort key's number plus
        // one.
        bool active = static_cast<int>(column) == static_cast<int>(sort_key_) + 1;
        std::string_view arrow = sort_direction_ == model::SortDirection::Ascending ? arrow_up : arrow_down;
        // Only the active column reserves 4 units plus the arrow's width, so inactive titles get
        // the full width.
        float arrow_w = active ? 4 + text.measure(arrow, font).width : 0;
        std::string shown = elide_middle(label, std::max(width - arrow_w, 0.0f), text, font);
        painter.draw_text({left, top}, shown, font, ctx.theme.text_secondary);
        if (active)
            painter.draw_text({left + text.measure(shown, font).width + 4, top}, arrow, font, ctx.theme.accent_b);
    };
    // The Name title starts in line with the row icons rather than at the column's left edge.
    title(Column::Name, item.name_title_left(), cols.name.right, "files-column-name");
    if (cols.size) title(Column::Size, cols.size->left, cols.size->right, "files-column-size");
    if (cols.modified) title(Column::Modified, cols.modified->left, cols.modified->right, "files-column-modified");

    // A one-unit hairline on the header's bottom edge, on whole device pixels.
    float inset = 10 * geometry_.zoom();
    float bottom = snap(band.bottom, ctx.scale);
    // The hairline is inset 10·z on each side and ends on the snapped bottom edge, one unit high.
    painter.fill_rect({snap(band.left + inset, ctx.scale), bottom - 1, snap(band.right - inset, ctx.scale), bottom},
                      ctx.theme.divider);
}

void FileView::draw_grid(Painter& painter, const vesk_ui::DrawContext& ctx) {
    IndexRange range = geometry_.visible_range(viewport_, entries_.size());
    ItemLayout item(geometry_, vesk_ui::text_renderer(), ctx.theme);
    for (std::size_t i = range.first; i < range.end; ++i) draw_grid_cell(painter, ctx, item, i);
    // The grid has no header band.
    draw_rename_field(painter, ctx);
}

void FileView::draw_grid_cell(Painter& painter, const vesk_ui::DrawContext& ctx, const ItemLayout& item,
                              std::size_t i) {
    const model::FileEntry& entry = entries_[i];
    const vesk_ui::TextRenderer& text = vesk_ui::text_renderer();
    Rect cell = geometry_.item_rect(i);
    draw_item_background(painter, ctx, i, cell);

    const DimIfDangling dim(painter, entry);
    // Folder-like entries get the smaller folder box, centred in a file's area.
    Rect box = item.grid_icon_box(cell, shown_as_folder(entry));
    float z = geometry_.zoom();
    // Folders and folder links always use their icon; files use a thumbnail when ready, otherwise
    // a tile coloured by the category found from the path.
    if (shown_as_folder(entry)) {
        vesk_ui::draw_icon(painter, entry_icon(entry), box, ctx.theme, ctx.scale);
    } else if (auto thumb = thumbnail_for(i)) {
        draw_thumbnail(painter, *thumb, box, 6 * z);
    } else {
        auto category = to_file_category(thumbnail::category_for_path(entry.path, false));
        draw_file_tile(painter, ctx, box, z, entry, ctx.theme.category_color(category));
    }
    draw_badge(painter, ctx, entry_state(entry), box, true);
    draw_link_badge(painter, ctx, entry, box, true);

    // During a rename the badges are still drawn, but the label is left to the editor.
    if (rename_.index == i) return;
    Rect label = item.grid_label_rect(cell);
    const vesk_ui::FontSpec& font = item.text_font();
    std::string shown = elide_middle(visible_name(entry.name), item.grid_label_width(cell), text, font);
    float width = text.measure(shown, font).width;
    // Centred by the measured width of the elided text, within the cell less 10.
    painter.draw_text({cell.left + (cell.width() - width) / 2, label.top}, shown, font, ctx.theme.text_primary);
}

void FileView::draw_rename_field(Painter& painter, const vesk_ui::DrawContext& ctx) {
    // Drawn only when both the field and its rect exist.
    if (rename_.field && rename_rect_) rename_.field->draw(painter, ctx);
}

void FileView::draw_cursor(Painter& painter, const vesk_ui::DrawContext& ctx) {
    if (!focused_) return;
    auto cursor = selection_.primary();
    // A primary index past the entries, e.g. after the folder shrank, draws nothing.
    if (!cursor || *cursor >= entries_.size()) return;
    Rect item = geometry_.item_rect(*cursor);
    Rect outline = mode_ == ViewLayoutMode::List ? ItemLayout::highlight_rect(item) : item;
    // Skipped when the outline is more than 4 units beyond the viewport.
    if (viewport_ && (outline.bottom < viewport_->top - 4 || outline.top > viewport_->bottom + 4)) return;
    // The radius is half the shorter side, capped at 8; the stroke is 2 units wide.
    float radius = std::min(std::min(outline.width(), outline.height()) / 2, 8.0f);
    painter.stroke_rounded_rect(outline, radius, 2, ctx.theme.cursor_outline);
}

}  // namespace file_explorer::views
