#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/command_table.h"

namespace horomi {

// The index in the button table of the button with that object name
// ("BitBtn4"); throws std::out_of_range for a name the table lacks.
inline std::size_t buttonIndex(std::string_view name) {
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (kButtons[i].name == name) {
            return i;
        }
    }
    throw std::out_of_range(std::string(name));
}

}  // namespace horomi
