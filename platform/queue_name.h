#pragma once

#include <string>

namespace horomi {

// A queue is named "name" or "name/instance"; the print server and the
// system's spooler know it by the name. A plain loop: GCC 12 at -O3 takes
// string::find here for a read past any object.
inline std::string queueWithoutInstance(const std::string& queue) {
    std::string name;
    for (const char c : queue) {
        if (c == '/') {
            break;
        }
        name += c;
    }
    return name;
}

}  // namespace horomi
