#pragma once

#include <functional>
#include <optional>
#include <string>

namespace horomi {

// A print server's request for a login, as the person is asked it.
struct LoginQuestion {
    std::string server;
    std::string user;
    int attempt;  // 1..3
};

struct Login {
    std::string user;
    std::string password;
};

// Called on the thread that talks to the server; blocks until the person
// answers. nullopt: declined or cancelled.
using AskLogin = std::function<std::optional<Login>(const LoginQuestion&)>;

}  // namespace horomi
