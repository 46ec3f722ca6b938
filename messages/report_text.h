#pragma once

#include <string>
#include <string_view>

namespace horomi {

// The text a message box shows for a message (UTF-8): the message, with "."
// appended when its last character comes after "." in the character table.
// Both front-ends show every failure through it.
std::string reportText(std::string_view message);

}  // namespace horomi
