#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace horomi::assets {

// A picture file compiled into the program, byte for byte.
struct EmbeddedFile {
    std::string_view name;  // file name in assets/, e.g. "Image1.jpg"
    std::span<const std::byte> bytes;
};

// Every embedded file.
std::span<const EmbeddedFile> all();

// The bytes of the named file; an empty span when there is none.
std::span<const std::byte> find(std::string_view name);

}  // namespace horomi::assets
