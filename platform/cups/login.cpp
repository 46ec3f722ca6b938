/*
 * Answers or refuses libcups' password requests, and keeps one login per server in a map shared by
 * all threads. answerLogin works on the LoginRound it is handed, without a lock, while
 * rememberedLogin, rememberLogin and forgetLogin hold the map's mutex throughout.
 */
#include "platform/cups/login.h"

#include <cstddef>
#include <map>
#include <utility>

#include "platform/thread_annotations.h"

namespace horomi {
namespace {

struct LoginMemory {
    Mutex mutex;  // guards logins
    std::map<std::string, RememberedLogin> logins GUARDED_BY(mutex);
};

LoginMemory& loginMemory() {
    static LoginMemory memory;
    return memory;
}

}  // namespace

void wipe(std::string& secret) {
    // Volatile keeps the compiler from dropping writes to memory that is not read again.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) {
        bytes[i] = '\0';
    }
    secret.clear();
}

const char* refuseLogin(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

const char* answerLogin(const char*, http_t*, const char*, const char*, void* data) {
    LoginRound& round = *static_cast<LoginRound*>(data);
    if (round.ask == nullptr || !*round.ask) {
        round.declined = true;
        return nullptr;
    }
    // Leaves declined false, which tells running out of tries from a person's no: with kLoginTries
    // at 3, the fourth call ends here.
    if (round.asked >= kLoginTries) {
        return nullptr;
    }
    ++round.asked;
    std::optional<Login> login = (*round.ask)(
        {round.server, round.lastUser.empty() ? cupsUser() : round.lastUser, round.asked});
    if (!login) {
        round.declined = true;
        return nullptr;
    }
    round.lastUser = login->user;
    cupsSetUser(login->user.c_str());
    wipe(round.password);
    // The returned pointer must outlive login, so it points into the round and holds until
    // password next changes.
    round.password = login->password;
    wipe(login->password);
    return round.password.c_str();
}

std::optional<RememberedLogin> rememberedLogin(const std::string& server) {
    LoginMemory& memory = loginMemory();
    const MutexLock lock(memory.mutex);
    const auto found = memory.logins.find(server);
    if (found == memory.logins.end()) {
        return std::nullopt;
    }
    return found->second;
}

void rememberLogin(const std::string& server, RememberedLogin login) {
    LoginMemory& memory = loginMemory();
    const MutexLock lock(memory.mutex);
    RememberedLogin& kept = memory.logins[server];
    // Move assignment alone would let the old secret go without zeroing it.
    wipe(kept.authorization);
    kept = std::move(login);
}

void forgetLogin(const std::string& server, const std::string& authorization) {
    LoginMemory& memory = loginMemory();
    const MutexLock lock(memory.mutex);
    const auto found = memory.logins.find(server);
    // Another thread may have stored a newer login since the caller's was sent; that one stays.
    if (found != memory.logins.end() && found->second.authorization == authorization) {
        wipe(found->second.authorization);
        memory.logins.erase(found);
    }
}

void refuseTerminalLogins() { cupsSetPasswordCB2(refuseLogin, nullptr); }

}  // namespace horomi
