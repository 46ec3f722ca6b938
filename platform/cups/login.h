#pragma once

#include <optional>
#include <string>

#include <cups/cups.h>

#include "platform/print_login.h"

namespace horomi {

// Makes libcups refuse, on the calling thread, every request for a password
// that a server makes outside a job submitter, rather than ask on the terminal.
void refuseTerminalLogins();

// Overwrites a secret before its memory is let go.
void wipe(std::string& secret);

// libcups' password callback that refuses every request for a password.
const char* refuseLogin(const char* prompt, http_t* http, const char* method, const char* resource,
                        void* data);

// Passwords asked for one request at most.
constexpr int kLoginTries = 3;

// What libcups' password callback (answerLogin) shares with the connection
// asking: both on the thread that sends the request.
struct LoginRound {
    const AskLogin* ask = nullptr;
    std::string server;
    std::string password;  // the last answer, wiped once used
    std::string lastUser;
    int asked = 0;
    bool declined = false;
};

// libcups' password callback that asks the person; data is the LoginRound.
const char* answerLogin(const char* prompt, http_t* http, const char* method, const char* resource,
                        void* data);

// Logins given this program, by server, for the program's life: in memory
// only, so that each run, connection and thread does not ask again. May be
// used from any thread.
struct RememberedLogin {
    std::string user;
    std::string authorization;  // as sent to the server
};
std::optional<RememberedLogin> rememberedLogin(const std::string& server);
void rememberLogin(const std::string& server, RememberedLogin login);
// Forgets the server's login if it is still `authorization`.
void forgetLogin(const std::string& server, const std::string& authorization);

}  // namespace horomi
