/*
 * Builds a table of digit shapes from elliptical arcs and straight corner points, with one
 * polyline for each time the pen goes down. makeForms() writes the table out, and digitForms() has
 * it built on its first call and gives every later caller the same list. Points stand in drawing
 * order, so swapping an arc's two angles changes the way the pen goes round even where the shape
 * looks the same.
 */
#include "handwriting/testing/forms.h"

#include <cmath>
#include <numbers>

namespace horomi::handwriting::testing {

namespace {

// An arc about (cx, cy) of radii rx, ry from angle a0 to a1 (radians, 0 to
// the right, growing clockwise on the page as y grows down).
Polyline arc(float cx, float cy, float rx, float ry, float a0, float a1) {
    Polyline line;
    // Pieces of less than 0.15 radians keep the curve smooth: a full turn is 41.9 of them, rounded
    // up to 42 and one more, so 43 pieces and 44 points. The extra one keeps the division below
    // from being by zero when a0 equals a1.
    const int steps = static_cast<int>(std::ceil(std::abs(a1 - a0) / 0.15f)) + 1;
    for (int i = 0; i <= steps; ++i) {
        const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
        line.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return line;
}

// The pen stays down: b's first point follows a's last in the same polyline, so a straight line
// bridges any distance between them.
Polyline joined(Polyline a, const Polyline& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr float kPi = std::numbers::pi_v<float>;

std::vector<DigitForm> makeForms() {
    std::vector<DigitForm> forms;
    forms.push_back({"0", 0, {arc(0.35f, 0.5f, 0.33f, 0.5f, -kPi / 2, 1.5f * kPi)}});
    // The arc sweeps 1.75 pi of the full 2 pi, which leaves an eighth of the turn open at the top.
    forms.push_back(
        {"0 not quite closed", 0, {arc(0.35f, 0.5f, 0.33f, 0.5f, -0.4f * kPi, 1.35f * kPi)}});
    forms.push_back({"1 as a bar", 1, {{{0.1f, 0.0f}, {0.1f, 1.0f}}}});
    forms.push_back({"1 with a flag", 1, {{{0.0f, 0.2f}, {0.22f, 0.0f}, {0.22f, 1.0f}}}});
    forms.push_back({"2",
                     2,
                     {joined(arc(0.33f, 0.28f, 0.3f, 0.27f, 1.1f * kPi, 2.2f * kPi),
                             {{0.02f, 1.0f}, {0.68f, 1.0f}})}});
    forms.push_back({"3",
                     3,
                     {joined(arc(0.32f, 0.26f, 0.3f, 0.25f, -0.9f * kPi, 0.5f * kPi),
                             arc(0.32f, 0.74f, 0.33f, 0.25f, -0.5f * kPi, 0.85f * kPi))}});
    forms.push_back(
        {"4 open",
         4,
         {{{0.42f, 0.0f}, {0.0f, 0.68f}, {0.72f, 0.68f}}, {{0.52f, 0.25f}, {0.52f, 1.0f}}}});
    forms.push_back(
        {"4 closed at the top",
         4,
         {{{0.52f, 0.0f}, {0.0f, 0.68f}, {0.72f, 0.68f}}, {{0.52f, 0.0f}, {0.52f, 1.0f}}}});
    forms.push_back({"5",
                     5,
                     {joined({{0.1f, 0.0f}, {0.06f, 0.42f}},
                             arc(0.34f, 0.68f, 0.32f, 0.3f, -0.8f * kPi, 0.8f * kPi)),
                      {{0.1f, 0.0f}, {0.62f, 0.0f}}}});
    forms.push_back(
        {"6",
         6,
         {joined({{0.55f, 0.0f}, {0.12f, 0.5f}}, arc(0.34f, 0.7f, 0.3f, 0.3f, kPi, 3.0f * kPi))}});
    forms.push_back({"7", 7, {{{0.0f, 0.0f}, {0.68f, 0.0f}, {0.25f, 1.0f}}}});
    forms.push_back(
        {"7 with a bent stem",
         7,
         {{{0.0f, 0.12f}, {0.0f, 0.0f}, {0.68f, 0.0f}, {0.45f, 0.45f}, {0.42f, 1.0f}}}});
    // Three quarters of the upper loop run against the clock from its right side to its bottom,
    // then the whole lower loop clockwise, then the last quarter of the upper loop back to the
    // start.
    forms.push_back({"8 as one stroke",
                     8,
                     {joined(arc(0.32f, 0.25f, 0.24f, 0.25f, 0.0f, -1.5f * kPi),
                             joined(arc(0.32f, 0.74f, 0.3f, 0.26f, -0.5f * kPi, 1.5f * kPi),
                                    arc(0.32f, 0.25f, 0.24f, 0.25f, 0.5f * kPi, 0.0f)))}});
    forms.push_back({"8 as two loops",
                     8,
                     {arc(0.32f, 0.25f, 0.24f, 0.25f, 0.5f * kPi, 2.5f * kPi),
                      arc(0.32f, 0.74f, 0.3f, 0.26f, -0.5f * kPi, 1.5f * kPi)}});
    forms.push_back({"9 with a straight stem",
                     9,
                     {joined(arc(0.33f, 0.28f, 0.3f, 0.28f, 0.0f, -2.0f * kPi),
                             {{0.63f, 0.28f}, {0.63f, 1.0f}})}});
    return forms;
}

}  // namespace

const std::vector<DigitForm>& digitForms() {
    static const std::vector<DigitForm> forms = makeForms();
    return forms;
}

}  // namespace horomi::handwriting::testing
