/*
 * Checks the duration formatter and the property lines built from a FileEntry's collaborative
 * metadata.
 */
#include "model/collab_texts.h"

#include <gtest/gtest.h>

using namespace file_explorer::model;

TEST(CollabTexts, Durations) {
    struct Case {
        std::uint64_t ms;
        const char* text;
    };
    const Case cases[] = {
        {0, "0:00"},          {999, "0:00"},          {61'000, "1:01"},       {599'999, "9:59"},
        {3'599'999, "59:59"}, {3'600'000, "1:00:00"}, {3'725'000, "1:02:05"}, {36'000'000'000, "10000:00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(duration_text(c.ms), c.text) << c.ms;
}

TEST(CollabTexts, NoLinesWithoutCollaborativeFields) {
    FileEntry plain;
    EXPECT_TRUE(collab_property_lines(plain).empty());
    FileEntry image;
    MetadataProjection meta;
    meta.properties.image_width = 10;  // a width alone makes no dimensions line
    meta.properties.page_count = 3;
    image.collab.edit().metadata = meta;
    auto lines = collab_property_lines(image);
    ASSERT_EQ(lines.size(), 1u);
    // Only the page count makes a line.
    EXPECT_EQ(lines[0].id, "files-property-pages");
}
