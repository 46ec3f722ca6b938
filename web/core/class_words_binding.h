#pragma once

#include <span>
#include <string>

#include <emscripten/val.h>

#include "messages/class_words.h"
#include "web/core/values.h"

namespace horomi {

// The words of a class's results, by the names the page knows them by: the
// pupil's side has them from the core's module, the teacher's view from
// its own.
inline WordTable wordsOf(std::span<const ClassWordRow> rows) {
    emscripten::val words = emscripten::val::object();
    for (const ClassWordRow& row : rows) {
        words.set(std::string(row.key), std::string(row.text));
    }
    return words;
}

inline WordTable classWordsOf() { return wordsOf(classWords()); }
// Those the pupil reads, for the practice view.
inline WordTable pupilWordsOf() { return wordsOf(pupilClassWords()); }

}  // namespace horomi
