# cmake -DINPUT=file -DOUTPUT=file.cpp -DFUNCTION=name -DHEADER=path -P embed_model.cmake
# Writes the bytes of a network's weights file INPUT as the array behind
# horomi::handwriting::FUNCTION(), declared in HEADER.
foreach(var INPUT OUTPUT FUNCTION HEADER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "embed_model.cmake needs -D${var}=...")
    endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
    message(FATAL_ERROR "${INPUT} is empty; run tools/recognizer/train.sh")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from handwriting/model/${name} by embed_model.cmake. Do not edit.
#include \"${HEADER}\"

namespace horomi::handwriting {

namespace {

alignas(16) const unsigned char k${FUNCTION}Bytes[] = {
    ${bytes}
};

}  // namespace

std::span<const std::byte> ${FUNCTION}() {
    return {reinterpret_cast<const std::byte*>(k${FUNCTION}Bytes), sizeof(k${FUNCTION}Bytes)};
}

}  // namespace horomi::handwriting
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
