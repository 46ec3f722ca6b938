#pragma once

#include <string_view>
#include <vector>

#include "handwriting/testing/trace.h"

namespace horomi::handwriting::testing {

// A way of writing a digit as pupils learn it, as pen strokes in drawing
// order in a box one unit high (y down).
struct DigitForm {
    std::string_view name;
    int digit = 0;
    std::vector<Polyline> strokes;
};

// The forms first-graders write: 1 as a bar or with a small flag, 4 open
// or closed at the top, 7 with or without a bend in its stem, 9 with a
// straight stem, 0 not quite closed, 8 as two loops or one stroke, and the
// other digits as the school books draw them.
const std::vector<DigitForm>& digitForms();

}  // namespace horomi::handwriting::testing
