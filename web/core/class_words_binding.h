#pragma once

#include <string>

#include <emscripten/val.h>

#include "messages/class_words.h"

namespace horomi {

// The words of a class's results, by the names the page knows them by: the
// pupil's side has them from the core's module, the teacher's view from
// its own.
inline emscripten::val classWordsOf() {
    emscripten::val words = emscripten::val::object();
    for (const ClassWordRow& row : classWords()) {
        words.set(std::string(row.key), std::string(row.text));
    }
    return words;
}

}  // namespace horomi
