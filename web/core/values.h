#pragma once

// Structured values for JavaScript, shared by the modules' binding files.
//
// Every value handed to or taken from JavaScript as an emscripten::val has a
// Shaped type instead: a val to C++, and to embind a type of its own named
// by the TypeScript it is, so that the module's registrations say the whole
// of its interface (web/core/bound-interface.mjs reads them, and the test
// command compares them with the declarations the page is checked against).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

namespace horomi {

// A val whose shape the TypeScript Shape::kType spells. Each shape is
// registered once in a module (registerShape below).
template <class Shape>
class Shaped : public emscripten::val {
public:
    Shaped() : val(val::undefined()) {}
    // NOLINTNEXTLINE(google-explicit-constructor): made from a val as a val is
    Shaped(emscripten::val value) : val(std::move(value)) {}
};

template <class Shape>
void registerShape() {
    emscripten::internal::_embind_register_emval(emscripten::internal::TypeID<Shaped<Shape>>::get(),
                                                 Shape::kType);
}

// The shapes both modules hand out, registered by registerCommonShapes().
struct Int32ArrayShape {
    static constexpr const char* kType = "Int32Array<ArrayBuffer>";
};
struct Uint8ArrayShape {
    static constexpr const char* kType = "Uint8Array<ArrayBuffer>";
};
struct WordTableShape {
    static constexpr const char* kType = "Record<string, string>";
};
struct SlotsShape {
    static constexpr const char* kType = "number[][]";
};
using Int32Values = Shaped<Int32ArrayShape>;
using ByteValues = Shaped<Uint8ArrayShape>;
using WordTable = Shaped<WordTableShape>;
// Problems as the page keeps them: six numbers each (num, op, num, op,
// num, =), an empty slot all zeros.
using SlotList = Shaped<SlotsShape>;

inline void registerCommonShapes() {
    registerShape<Int32ArrayShape>();
    registerShape<Uint8ArrayShape>();
    registerShape<WordTableShape>();
    registerShape<SlotsShape>();
}

// A word table of the core (rows of key and text) by the names the page
// knows its words by.
template <class Rows>
WordTable wordTableOf(const Rows& rows) {
    emscripten::val words = emscripten::val::object();
    for (const auto& row : rows) {
        words.set(std::string(row.key), std::string(row.text));
    }
    return words;
}

// A JavaScript array of the items, each as embind converts it.
template <class T>
emscripten::val arrayOf(const std::vector<T>& items) {
    emscripten::val array = emscripten::val::array();
    for (const T& item : items) {
        array.call<void>("push", emscripten::val(item));
    }
    return array;
}

inline Int32Values int32Array(const std::vector<std::int32_t>& values) {
    emscripten::val array = emscripten::val::global("Int32Array").new_(values.size());
    if (!values.empty()) {
        array.call<void>(
            "set", emscripten::val(emscripten::typed_memory_view(values.size(), values.data())));
    }
    return array;
}

inline ByteValues uint8Array(std::span<const std::byte> bytes) {
    emscripten::val array = emscripten::val::global("Uint8Array").new_(bytes.size());
    if (!bytes.empty()) {
        array.call<void>("set",
                         emscripten::val(emscripten::typed_memory_view(
                             bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))));
    }
    return array;
}

}  // namespace horomi

namespace emscripten::internal {

// A shaped value crosses as a val does.
template <class Shape>
struct BindingType<horomi::Shaped<Shape>> {
    using WireType = EM_VAL;
    static WireType toWireType(const horomi::Shaped<Shape>& value) {
        return BindingType<val>::toWireType(value);
    }
    static horomi::Shaped<Shape> fromWireType(WireType handle) {
        return horomi::Shaped<Shape>(BindingType<val>::fromWireType(handle));
    }
};

}  // namespace emscripten::internal
