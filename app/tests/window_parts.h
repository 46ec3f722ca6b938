#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "printing/glyph_set.h"
#include "printing/pdf_pictures.h"
#include "problems/random_source.h"
#include "problems/splitmix64_seeds.h"

namespace horomi {

// What a test's window is made of besides its printer and dialogs: a random
// source seeded afresh on every run, with the seed shown when a check fails,
// and the pictures. Must outlive the window made of it.
class WindowParts {
public:
    WindowParts();
    WindowParts(const WindowParts&) = delete;
    WindowParts& operator=(const WindowParts&) = delete;

    const std::uint64_t seed;
    const ::testing::ScopedTrace trace;
    Splitmix64Seeds seeds{seed};
    RandomSource random{seeds};
    const GlyphSet glyphs;
    const PdfPictureSet pictures{glyphs};
};

}  // namespace horomi
