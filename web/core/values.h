#pragma once

// Structured values for JavaScript, shared by the modules' binding files.
//
// Every value handed to or taken from JavaScript as an emscripten::val has a
// Shaped type instead: a val to C++, and to embind a type of its own named
// by the TypeScript it is, so that the module's registrations say the whole
// of its interface (web/core/bound-interface.mjs reads them, and the test
// command compares them with the declarations the page is checked against).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/val.h>

namespace horomi {

// The text of a TypeScript type, as a template argument.
template <std::size_t N>
struct TypeScript {
    // NOLINTNEXTLINE(google-explicit-constructor): written as the literal it is
    constexpr TypeScript(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N]{};
};

// A val of the TypeScript type Type: Shaped<"Button[]">. Embind knows it as
// a type of that name, registered once in a module before its first call,
// by the first binding that hands it over or takes it.
template <TypeScript Type>
class Shaped : public emscripten::val {
public:
    Shaped() : val(val::undefined()) {}
    // NOLINTNEXTLINE(google-explicit-constructor): made from a val as a val is
    Shaped(emscripten::val value) : val(std::move(value)) {}

    static inline const bool registered = [] {
        emscripten::internal::_embind_register_emval(emscripten::internal::TypeID<Shaped>::get(),
                                                     Type.chars);
        return true;
    }();
};

using Int32Values = Shaped<"Int32Array<ArrayBuffer>">;
using ByteValues = Shaped<"Uint8Array<ArrayBuffer>">;
using WordTable = Shaped<"Record<string, string>">;
// Problems as the page keeps them: six numbers each (num, op, num, op,
// num, =), an empty slot all zeros.
using SlotList = Shaped<"number[][]">;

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
template <horomi::TypeScript Type>
struct BindingType<horomi::Shaped<Type>> {
    using WireType = EM_VAL;
    static WireType toWireType(const horomi::Shaped<Type>& value) {
        static_cast<void>(horomi::Shaped<Type>::registered);
        return BindingType<val>::toWireType(value);
    }
    static horomi::Shaped<Type> fromWireType(WireType handle) {
        static_cast<void>(horomi::Shaped<Type>::registered);
        return horomi::Shaped<Type>(BindingType<val>::fromWireType(handle));
    }
};

}  // namespace emscripten::internal
