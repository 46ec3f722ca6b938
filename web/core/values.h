#pragma once

// Structured values for JavaScript, shared by the module's binding files.

#include <cstdint>
#include <vector>

#include <emscripten/val.h>

namespace horomi {

// A JavaScript array of the items, each as embind converts it.
template <class T>
emscripten::val arrayOf(const std::vector<T>& items) {
    emscripten::val array = emscripten::val::array();
    for (const T& item : items) {
        array.call<void>("push", emscripten::val(item));
    }
    return array;
}

inline emscripten::val int32Array(const std::vector<std::int32_t>& values) {
    emscripten::val array = emscripten::val::global("Int32Array").new_(values.size());
    if (!values.empty()) {
        array.call<void>(
            "set", emscripten::val(emscripten::typed_memory_view(values.size(), values.data())));
    }
    return array;
}

}  // namespace horomi
