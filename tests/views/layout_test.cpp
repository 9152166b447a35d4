/*
 * Checks the file view's geometry against hand-worked numbers: how zoom steps and scale set row
 * height, which list columns fit a width, and how many grid cells fit a row. It also checks which
 * item indexes a viewport covers, what a point hits, and how tall the content grows. Each case
 * builds a ViewGeometry or calls a free layout function with fixed inputs. A change to any margin,
 * gap or clamp in the layout code shows up here as a changed number.
 */
#include "views/file_view/layout.h"

#include <cmath>

#include <gtest/gtest.h>

namespace file_explorer::views {
namespace {

using vesk_ui::Rect;

TEST(FileViewLayout, RowHeightFollowsZoomStep) {
    struct Case { int step; float row; };
    // Step 0 gives rows 34 high, and the other expected heights are 1.9 and 0.7 times that, so row
    // height follows whatever zoom zoom_for_step returns.
    for (Case c : {Case{0, 34.0f}, Case{6, 64.6f}, Case{-2, 23.8f}}) {
        ViewGeometry g(ViewLayoutMode::List, zoom_for_step(c.step), 1.0f, Rect{0, 0, 500, 500});
        EXPECT_NEAR(g.row_height(), c.row, 1e-3) << "step " << c.step;
    }
}

TEST(FileViewLayout, ZoomAndScaleAreClamped) {
    // A zoom of 9 is clamped down to 3 and a scale of 0.1 up to 0.5; non-finite inputs such as NaN
    // and infinity fall back to 1.
    ViewGeometry g(ViewLayoutMode::List, 9.0f, 0.1f, Rect{0, 0, 500, 500});
    EXPECT_FLOAT_EQ(g.zoom(), 3.0f);
    EXPECT_FLOAT_EQ(g.scale(), 0.5f);
    ViewGeometry nan(ViewLayoutMode::List, NAN, INFINITY, Rect{0, 0, 500, 500});
    EXPECT_FLOAT_EQ(nan.zoom(), 1.0f);
    EXPECT_FLOAT_EQ(nan.scale(), 1.0f);
}

TEST(FileViewLayout, ColumnsShownByWidth) {
    struct Case { float width; bool size; bool modified; };
    // Widening from 300 to 400 to 600 adds the size column and then the modified column, while the
    // name column's left edge stays at 10.
    for (Case c : {Case{300, false, false}, Case{400, true, false}, Case{600, true, true}}) {
        ListColumns cols = list_columns(0, c.width, 1, 1);
        EXPECT_EQ(cols.size.has_value(), c.size) << c.width;
        EXPECT_EQ(cols.modified.has_value(), c.modified) << c.width;
        EXPECT_FLOAT_EQ(cols.name.left, 10);
    }
    // At width 600 the columns run right to left with a 10 margin and 10 gaps: modified 432..590,
    // size 326..422, name ending at 316.
    ListColumns all = list_columns(0, 600, 1, 1);
    EXPECT_FLOAT_EQ(all.modified->right, 590);
    EXPECT_FLOAT_EQ(all.modified->left, 432);
    EXPECT_FLOAT_EQ(all.size->right, 422);
    EXPECT_FLOAT_EQ(all.size->left, 326);
    EXPECT_FLOAT_EQ(all.name.right, 316);
}

TEST(FileViewLayout, GridCellsFromWidth) {
    // At scale 1 cells are 112 by 104; at width 250 only one fits, while at 300 two cells plus a
    // 16 gap (240) fit inside the width less 20 of margins.
    GridCells narrow = grid_cells(250, 1, 1);
    EXPECT_FLOAT_EQ(narrow.cell_width, 112);
    EXPECT_FLOAT_EQ(narrow.cell_height, 104);
    EXPECT_EQ(narrow.columns, 1u);

    GridCells two = grid_cells(300, 1, 1);
    EXPECT_FLOAT_EQ(two.cell_width, 112);
    EXPECT_EQ(two.columns, 2u);

    // Scale 1.5 does not just multiply the scale-1 sizes: the width 112 becomes about 140.2, the
    // height 104 becomes 122, and the gap is about 19.6.
    GridCells scaled = grid_cells(320, 1, 1.5f);
    EXPECT_NEAR(scaled.gap, 19.596f, 1e-2);
    EXPECT_NEAR(scaled.cell_width, 140.2f, 0.05);
    EXPECT_NEAR(scaled.cell_height, 122, 1e-3);
    EXPECT_EQ(scaled.columns, 2u);

    // Even a zero width yields one column rather than none.
    EXPECT_EQ(grid_cells(0, 1, 1).columns, 1u);
}

// Exact fits sit on the edge of a band: the count there must be the exact
// ratio, and a hundredth of a unit narrower one column fewer. Within the
// band of half-width cells the ratio is exactly 2 at any width.
TEST(FileViewLayout, GridColumnsAtBandEdges) {
    struct Case { int step; float t; float width; std::size_t columns; };
    const Case cases[] = {
        {2, 1, 320, 2},         {6, 1, 420, 2},         {5, 2.7f, 400, 2},       {5, 2.7f, 600, 2},
        {5, 2.7f, 1000, 2},     {0, 1, 388, 3},         {0, 1, 387.99f, 2},      {0, 1, 516, 4},
        {0, 1, 515.99f, 3},     {2, 1, 504.4f, 3},      {2, 1, 504.39f, 2},      {-2, 1, 450.8f, 5},
        {-2, 1, 450.79f, 4},    {0, 1.5f, 303.6f, 2},   {0, 1.5f, 303.59f, 1},   {6, 1, 419.5f, 2},
    };
    for (const Case& c : cases) {
        // Each case checks the column count first, then checks that the cells and the gaps between
        // them fit within the width less 20 × zoom of margins, with 0.01 of slack for float error.
        GridCells g = grid_cells(c.width, zoom_for_step(c.step), c.t);
        EXPECT_EQ(g.columns, c.columns) << "step " << c.step << ", scale " << c.t << ", width " << c.width;
        // The cells of a row fit the width between the margins.
        float z = zoom_for_step(c.step);
        float row = static_cast<float>(g.columns) * g.cell_width + static_cast<float>(g.columns - 1) * g.gap;
        EXPECT_LE(row, c.width - 20 * z + 0.01f) << c.width;
    }
}

TEST(FileViewLayout, ListVisibleRange) {
    ViewGeometry g(ViewLayoutMode::List, 1, 1, Rect{0, 0, 400, 34000});
    // With no viewport, every item counts as visible.
    EXPECT_EQ(g.visible_range(std::nullopt, 1000), (IndexRange{0, 1000}));
    // Rows start at 30 and are 34 high.
    EXPECT_EQ(g.visible_range(Rect{0, 0, 400, 300}, 1000), (IndexRange{0, 9}));
    // vt = 30 + 34 * 10 + 5 → first row 10, one more above; vb gives ceil + 1.
    EXPECT_EQ(g.visible_range(Rect{0, 375, 400, 675}, 1000), (IndexRange{9, 20}));
    // The end of the range is capped at the item count, so 20 becomes 12.
    EXPECT_EQ(g.visible_range(Rect{0, 375, 400, 675}, 12), (IndexRange{9, 12}));
    // A viewport past the last row gives the empty range 12..12 rather than a start beyond the
    // count.
    EXPECT_EQ(g.visible_range(Rect{0, 90000, 400, 90300}, 12), (IndexRange{12, 12}));
}

TEST(FileViewLayout, GridVisibleRangeCoversWholeRows) {
    ViewGeometry g(ViewLayoutMode::Grid, 1, 1, Rect{0, 0, 300, 10000});
    ASSERT_EQ(g.cells().columns, 2u);
    // Rows of 104 + 16 starting at 10; a viewport over rows 3 to 5.
    auto r = g.visible_range(Rect{0, 10 + 120 * 3 + 1, 300, 10 + 120 * 5}, 100);
    // Range 4..12 is rows 2 to 5 at two items per row: one extra row above the first row touched,
    // and always whole rows.
    EXPECT_EQ(r, (IndexRange{4, 12}));
}

TEST(FileViewLayout, ListHitTest) {
    ViewGeometry g(ViewLayoutMode::List, 1, 1, Rect{0, 0, 400, 1000});
    struct Case { float x, y; std::optional<std::size_t> hit; };
    for (Case c : {Case{50, 10, std::nullopt},   // header band
                   Case{50, 31, 0}, Case{50, 30 + 34 * 2 + 1, 2}, Case{50, 30 + 34 * 5, std::nullopt},
                   Case{-1, 40, std::nullopt}, Case{400, 40, std::nullopt}, Case{50, -5, std::nullopt}}) {
        // With five items, y 31 is row 0 and y 99 is row 2, while y 200 would start row 5, which
        // does not exist; x of -1 or 400 lies outside the 400-wide view, so the right edge is
        // excluded.
        EXPECT_EQ(g.hit_test({c.x, c.y}, std::nullopt, 5), c.hit) << c.x << "," << c.y;
    }
    // Scrolled: the header sticks to the viewport's top and hides the row under it.
    Rect viewport{0, 200, 400, 500};
    // With the viewport at 200, the header covers 200..230, so y 210 hits nothing; y 240 is (240 −
    // 30) / 34 ≈ 6.2, which is row 6.
    EXPECT_EQ(g.hit_test({50, 210}, viewport, 20), std::nullopt);
    EXPECT_EQ(g.hit_test({50, 240}, viewport, 20), std::optional<std::size_t>(6));
    // The same point that missed the rows hits the Name header instead.
    EXPECT_EQ(g.header_hit({50, 210}, viewport), Column::Name);
}

TEST(FileViewLayout, HeaderHitFindsShownColumnsOnly) {
    ViewGeometry wide(ViewLayoutMode::List, 1, 1, Rect{0, 0, 600, 1000});
    // The header band lies above y 30; at width 600 the name column ends at 316 and size starts at
    // 326, so x 320 falls between them.
    EXPECT_EQ(wide.header_hit({100, 15}, std::nullopt), Column::Name);
    EXPECT_EQ(wide.header_hit({400, 15}, std::nullopt), Column::Size);
    EXPECT_EQ(wide.header_hit({500, 15}, std::nullopt), Column::Modified);
    EXPECT_EQ(wide.header_hit({320, 15}, std::nullopt), std::nullopt);  // gap between columns
    EXPECT_EQ(wide.header_hit({100, 40}, std::nullopt), std::nullopt);
    ViewGeometry narrow(ViewLayoutMode::List, 1, 1, Rect{0, 0, 300, 1000});
    // At width 300 only the name column is shown, so x 250 still hits Name.
    EXPECT_EQ(narrow.header_hit({250, 15}, std::nullopt), Column::Name);
}

TEST(FileViewLayout, GridHitTestSkipsGaps) {
    ViewGeometry g(ViewLayoutMode::Grid, 1, 1, Rect{0, 0, 300, 1000});
    // Cells at x 10..122 and 138..250, rows at y 10..114, 130..234.
    struct Case { float x, y; std::optional<std::size_t> hit; };
    // Misses: x 130 is in the gap between 122 and 138, y 120 falls between rows, x 5 is in the
    // left margin, x 270 is right of the second cell, and (140, 140) would be cell 3, which does
    // not exist with three items.
    for (Case c : {Case{20, 20, 0}, Case{140, 20, 1}, Case{20, 140, 2}, Case{130, 20, std::nullopt},
                   Case{20, 120, std::nullopt}, Case{5, 20, std::nullopt}, Case{270, 20, std::nullopt},
                   Case{140, 140, std::nullopt}}) {
        EXPECT_EQ(g.hit_test({c.x, c.y}, std::nullopt, 3), c.hit) << c.x << "," << c.y;
    }
}

TEST(FileViewLayout, ContentHeight) {
    // List height is the 30 header, plus 34 for each of the 10 rows, plus 6 at the bottom.
    EXPECT_FLOAT_EQ(ViewGeometry::list_content_height(1, 1, 10), 30 + 340 + 6);
    GridCells cells = grid_cells(300, 1, 1);
    EXPECT_FLOAT_EQ(ViewGeometry::grid_content_height(1, cells, 0), 10);
    // Three items in two columns make two rows, each counted as 104 high plus a 16 gap, below the
    // 10 top margin.
    EXPECT_FLOAT_EQ(ViewGeometry::grid_content_height(1, cells, 3), 10 + 2 * 120);
}

}  // namespace
}  // namespace file_explorer::views
