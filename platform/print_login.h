#pragma once

#include <functional>
#include <optional>
#include <string>

namespace horomi {

// What the print server's request for a login is shown with.
struct LoginQuestion {
    std::string server;  // the server's name as messages show it
    std::string user;    // the user name to offer: the login name, or the one tried last
    int attempt = 1;     // 1 for the first question, up to 3 after refused passwords
};

// A person's answer. Kept in memory only, for as long as the server needs
// it: never written to a file, a log or a message.
struct Login {
    std::string user;
    std::string password;
};

// Asks the person for a login to the print server. Called on the thread that
// talks to the server, which waits until the person answers; the bound of
// the request under way is paused meanwhile. nullopt: the person declined,
// or the run was cancelled while asking. Called at most three times for one
// request: a refused password is asked for again.
using AskLogin = std::function<std::optional<Login>(const LoginQuestion&)>;

}  // namespace horomi
