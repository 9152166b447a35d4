/*
 * Pure layout arithmetic for the file view. Free functions clamp zoom and scale, split the list
 * width into Name, Size and Modified spans, and pick the grid cell size and column count.
 * ViewGeometry computes these once in its constructor from the clamped zoom and scale and the
 * bounds, then answers item rects, visible ranges, page sizes and hit tests from the cached
 * results. List rows stack below a header band, while grid cells start one margin in from the top
 * left and step by cell size plus gap. Floating values that become indices pass through to_index,
 * which saturates at a limit.
 */
#include "views/file_view/layout.h"

#include <algorithm>
#include <cmath>

namespace file_explorer::views {

using vesk_ui::Point;
using vesk_ui::Rect;

namespace {

// A row index from a float that may be negative, huge or not a number.
std::size_t to_index(double value, std::size_t limit) {
    // The negated test also catches NaN, because any comparison with NaN is false.
    if (!(value > 0)) return 0;
    // Saturating before the cast keeps it defined; for example, 1e30 with a limit of 50 gives 50.
    if (value >= static_cast<double>(limit)) return limit;
    return static_cast<std::size_t>(value);
}

// First and end row for a viewport, in rows of `pitch` starting at `top`.
// One extra row above and below keeps partly visible rows painted.
std::pair<std::size_t, std::size_t> visible_rows(double top, double pitch, double vt, double vb, std::size_t rows) {
    // A zero, negative or NaN pitch paints every row.
    if (!(pitch > 0)) return {0, rows};
    double first = std::max(std::floor((vt - top) / pitch), 0.0);
    // Example: top 30, pitch 34 and a viewport top of 100 give floor(2.06) = 2, which becomes 1
    // after the extra row above.
    if (first > 0) first -= 1;
    std::size_t f = to_index(first, rows);
    // With a viewport bottom of 400 this gives ceil(10.88) + 1 = 12, capped at the row count.
    std::size_t e = to_index(std::ceil((vb - top) / pitch) + 1, rows);
    // Keeps first no larger than end, e.g. for an inverted viewport.
    return {std::min(f, e), e};
}

}  // namespace

// A non-finite zoom falls back to 1 instead of propagating NaN into every size.
float clamp_zoom(float z) {
    if (!std::isfinite(z)) return 1.0f;
    return std::clamp(z, 0.5f, 3.0f);
}

float clamp_scale(float t) {
    if (!std::isfinite(t)) return 1.0f;
    return std::clamp(t, 0.5f, 4.0f);
}

// Step 0 gives 1.0 and step 4 gives 1.6; step −4 (0.4) clamps to 0.5 and step 14 (3.1) clamps to
// 3.0.
float zoom_for_step(int step) { return clamp_zoom(1.0f + 0.15f * static_cast<float>(step)); }

// The columns are placed right to left, so the optional ones take their space first and Name gets
// the rest. The margin scales by zoom only, the widths by zoom times scale. Example at zoom 1 and
// scale 1 with a width of 600: Modified is [x1−168, x1−10], Size is [x1−274, x1−178] and Name is
// [x0+10, x1−284].
ListColumns list_columns(float x0, float x1, float z, float t) {
    float width = x1 - x0;
    float margin = 10 * z;
    ListColumns c;
    float right = x1 - margin;
    if (width > 560 * z * t) {
        c.modified = Span{right - 158 * z * t, right};
        right = c.modified->left - margin;
    }
    if (width > 340 * z * t) {
        c.size = Span{right - 96 * z * t, right};
        right = c.size->left - margin;
    }
    // Name's right end is never left of its start.
    c.name = Span{x0 + margin, std::max(right, x0 + margin)};
    return c;
}

GridCells grid_cells(float width, float z, float t) {
    // In double precision and with a slack of a thousandth of a unit:
    // single precision turns exact ratios such as 314.8 / 157.4 into
    // 1.9999998, one column short, and the rounding of z, t and the width
    // alone can leave an exact fit a hair short of its edge.
    constexpr double slack = 0.001;
    const double zd = z, td = t;
    // The width less a 10·z margin on each side, never negative.
    const double inner = std::max(double(width) - 20 * zd, 0.0);
    const double gap = 16 * zd * std::sqrt(td);
    const double nominal = 112 * zd * td;
    const double half = std::max((inner - gap) / 2, 0.0);
    const bool two_nominal_fit = 2 * nominal + gap <= inner + slack;
    // Half-width cells are used only when two nominal cells don't fit but a half is at least 132.
    // Example: zoom 1, scale 2 and width 320 give inner 300, gap 22.63 and nominal 224; two
    // nominal cells need 470.6, and the half of 138.7 qualifies.
    const double cell_width = (half + slack >= 132 && !two_nominal_fit) ? half : nominal;
    // Height grows 36·z per unit of scale over 1, e.g. 140 at scale 2.
    double cell_height = 104 * zd + 36 * zd * std::max(td - 1, 0.0);
    // Shrunk cells are at most 0.9 of their width, so 138.7 wide caps the height at 124.8.
    if (cell_width < nominal) cell_height = std::min(cell_height, 0.9 * cell_width);
    GridCells g;
    g.cell_width = static_cast<float>(cell_width);
    g.cell_height = static_cast<float>(cell_height);
    g.gap = static_cast<float>(gap);
    const double pitch = cell_width + gap;
    if (pitch > 0) {
        // n cells need n widths and n−1 gaps, hence the added gap. In the example, 322.63 / 161.31
        // is 2 exactly, and the slack keeps it from flooring to 1.
        const double n = std::floor((inner + gap + slack) / pitch);
        // Columns stays at its default of 1 unless two or more fit, and it is capped at a million.
        // It is never zero, which item_rect's modulo and the row counts below depend on.
        if (n > 1) g.columns = static_cast<std::size_t>(std::min(n, 1e6));
    }
    return g;
}

std::optional<GridMove> grid_move_for_key(std::string_view key) {
    if (key == "ArrowUp") return GridMove::Up;
    if (key == "ArrowDown") return GridMove::Down;
    if (key == "ArrowLeft") return GridMove::Left;
    if (key == "ArrowRight") return GridMove::Right;
    return std::nullopt;
}

std::size_t grid_step(std::optional<std::size_t> cursor, GridMove move, std::size_t columns, std::size_t count) {
    // An empty list also yields 0, an index with no entry behind it.
    if (!cursor || count == 0) return 0;
    std::size_t from = *cursor;
    std::size_t target = from;
    switch (move) {
        case GridMove::Down: target = from + columns; break;
        // Up and Left saturate at 0 instead of wrapping; Down and Right are clamped below.
        // Example: 4 columns, 10 entries, cursor 7, Down gives 11, then 9.
        case GridMove::Up: target = from >= columns ? from - columns : 0; break;
        case GridMove::Right: target = from + 1; break;
        case GridMove::Left: target = from > 0 ? from - 1 : 0; break;
    }
    return std::min(target, count - 1);
}

// Members initialise in declaration order, so z_ and t_ are clamped before columns_ and cells_
// read them.
ViewGeometry::ViewGeometry(ViewLayoutMode mode, float z, float t, const Rect& bounds)
    : mode_(mode), z_(clamp_zoom(z)), t_(clamp_scale(t)), bounds_(bounds),
      columns_(list_columns(bounds.left, bounds.right, z_, t_)),
      cells_(grid_cells(bounds.width(), z_, t_)) {}

Rect ViewGeometry::item_rect(std::size_t i) const {
    if (mode_ == ViewLayoutMode::List) {
        float top = bounds_.top + header_height() + row_height() * static_cast<float>(i);
        return {bounds_.left, top, bounds_.right, top + row_height()};
    }
    // Example: with 3 columns, entry 7 is in column 1, row 2. The index is not checked against any
    // count.
    std::size_t col = i % cells_.columns;
    std::size_t row = i / cells_.columns;
    float left = bounds_.left + margin() + static_cast<float>(col) * (cells_.cell_width + cells_.gap);
    float top = bounds_.top + margin() + static_cast<float>(row) * (cells_.cell_height + cells_.gap);
    return {left, top, left + cells_.cell_width, top + cells_.cell_height};
}

Rect ViewGeometry::reveal_rect(std::size_t i) const {
    Rect r = item_rect(i);
    // The list's rect reaches up by the header height, so a revealed row does not end up under the
    // sticky header.
    if (mode_ == ViewLayoutMode::List) return {r.left, r.top - header_height(), r.right, r.bottom};
    return {r.left, r.top - margin(), r.right, r.bottom + margin()};
}

std::size_t ViewGeometry::page_items(float height) const {
    // The grid's room gets one extra gap because the last row needs none. Example: cell height
    // 104, gap 16 and height 500 give floor(516 / 120) = 4 rows.
    const double room = mode_ == ViewLayoutMode::List ? double(height) - header_height() : double(height) + cells_.gap;
    const double pitch = mode_ == ViewLayoutMode::List ? row_height() : cells_.cell_height + cells_.gap;
    const std::size_t per_row = mode_ == ViewLayoutMode::List ? 1 : cells_.columns;
    // At least one row's worth is returned, even for a viewport shorter than one pitch.
    if (!(pitch > 0) || !(room >= pitch)) return per_row;
    return to_index(std::floor(room / pitch), 1000000) * per_row;
}

Rect ViewGeometry::header_rect(const std::optional<Rect>& viewport) const {
    float top = bounds_.top;
    // The header follows the viewport top while scrolled down; above that it stays at the bounds
    // top.
    if (viewport && viewport->top > top) top = viewport->top;
    return {bounds_.left, top, bounds_.right, top + header_height()};
}

IndexRange ViewGeometry::visible_range(const std::optional<Rect>& viewport, std::size_t count) const {
    if (!viewport) return {0, count};
    if (mode_ == ViewLayoutMode::List) {
        auto [f, e] = visible_rows(double(bounds_.top) + header_height(), row_height(), viewport->top,
                                   viewport->bottom, count);
        return {f, e};
    }
    std::size_t cols = cells_.columns;
    // Rows round up; they are turned back into entry indices below and capped at count, because
    // the last row may be partial. With 4 columns and 10 entries, rows is 3 and an end of 3 rows
    // gives 12, capped to 10.
    std::size_t rows = (count + cols - 1) / cols;
    auto [f, e] = visible_rows(double(bounds_.top) + margin(), cells_.cell_height + cells_.gap, viewport->top,
                               viewport->bottom, rows);
    return {std::min(f * cols, count), std::min(e * cols, count)};
}

bool ViewGeometry::in_header(Point p, const std::optional<Rect>& viewport) const {
    // The grid has no header band.
    if (mode_ != ViewLayoutMode::List) return false;
    Rect band = header_rect(viewport);
    return p.x >= bounds_.left && p.x < bounds_.right && p.y >= band.top && p.y < band.bottom;
}

std::optional<Column> ViewGeometry::header_hit(Point p, const std::optional<Rect>& viewport) const {
    if (!in_header(p, viewport)) return std::nullopt;
    // Name is tested first; points in the margins between spans hit no column.
    if (columns_.name.contains(p.x)) return Column::Name;
    if (columns_.size && columns_.size->contains(p.x)) return Column::Size;
    if (columns_.modified && columns_.modified->contains(p.x)) return Column::Modified;
    return std::nullopt;
}

std::optional<std::size_t> ViewGeometry::hit_test(Point p, const std::optional<Rect>& viewport,
                                                  std::size_t count) const {
    // Only the left, right and top are checked here; points below the last entry fail the count
    // checks further down.
    if (!(p.x >= bounds_.left && p.x < bounds_.right) || !(p.y >= bounds_.top)) return std::nullopt;
    if (mode_ == ViewLayoutMode::List) {
        // This excludes the header even while it floats over rows during scrolling.
        if (in_header(p, viewport)) return std::nullopt;
        double offset = double(p.y) - bounds_.top - header_height();
        if (offset < 0 || !(row_height() > 0)) return std::nullopt;
        // to_index caps at count, so out-of-range rows land on count and are rejected next.
        std::size_t i = to_index(std::floor(offset / row_height()), count);
        if (i >= count) return std::nullopt;
        return i;
    }
    double pitch_x = cells_.cell_width + cells_.gap;
    double pitch_y = cells_.cell_height + cells_.gap;
    double dx = double(p.x) - bounds_.left - margin();
    double dy = double(p.y) - bounds_.top - margin();
    if (dx < 0 || dy < 0 || !(pitch_x > 0) || !(pitch_y > 0)) return std::nullopt;
    double col = std::floor(dx / pitch_x);
    double row = std::floor(dy / pitch_y);
    // Inside the cell, not in the gap after it.
    if (dx - col * pitch_x >= cells_.cell_width || dy - row * pitch_y >= cells_.cell_height) return std::nullopt;
    if (col >= static_cast<double>(cells_.columns)) return std::nullopt;
    // Capping at count only bounds the cast; the combined index is checked against count
    // afterwards.
    std::size_t r = to_index(row, count);
    std::size_t c = static_cast<std::size_t>(col);
    if (r >= count) return std::nullopt;
    std::size_t i = r * cells_.columns + c;
    // This rejects the empty slots after the last entry in a partial final row.
    if (i >= count) return std::nullopt;
    return i;
}

float ViewGeometry::list_content_height(float z, float t, std::size_t count) {
    // Matches header_height plus row_height per entry, plus 6 units; zoom and scale are used here
    // without clamping.
    return 30 * z * t + 34 * z * t * static_cast<float>(count) + 6;
}

float ViewGeometry::grid_content_height(float z, const GridCells& cells, std::size_t count) {
    // Requires nonzero columns, which grid_cells guarantees; each row adds its height and one gap
    // after the 10·z top margin.
    std::size_t rows = (count + cells.columns - 1) / cells.columns;
    return 10 * z + static_cast<float>(rows) * (cells.cell_height + cells.gap);
}

}  // namespace file_explorer::views
