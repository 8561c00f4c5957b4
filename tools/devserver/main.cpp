// The development server executable:
//   devserver [--port N] [--content DIR] [--hot DIR] [--new-player NAME] [--store PATH]
//             [--fresh-store] [--reply plain|encrypted|gzip] [--fault ENDPOINT=KIND]...
//             [--stall-ms N] [--control-token TOKEN] [--accounts-per-minute N]
//             [--failed-logins-per-account-address N] [--failed-logins-per-account N]
//             [--failed-logins-per-address N]
//             [--charge-listed-prices] [--withhold-first-purchase-gift]
//             [--end-with-parent PID]
//   devserver [--new-player NAME] [--store PATH] --print-store-path
// The control endpoints are served only with a control token, given by
// --control-token or, kept out of the process list, by the environment's
// VM_CONTROL_TOKEN.
// It serves the hot-update files the build made from the game's content, and
// new accounts start as the content's "road" player (past the tutorial), so
// a run of the game reaches a quiet city. Its players stay between runs in
// the store in the game's writable folder (defaultStorePath) unless --store
// names another file (":memory:": none kept); --print-store-path prints the
// store the other options name and ends, which is how ./run.sh finds it.
// --fresh-store starts the store anew once the server holds it: a store
// another server holds is refused (exit status 1) and nothing of it removed.
// --end-with-parent PID (run.sh's own process id) ends the server, as
// SIGTERM does, once that process ends, however it ends (kill -9 too): the
// store is closed and the port freed for the next run.
#include "game/foundation/device/ParentWatch.h"
#include "game/foundation/device/TerminalText.h"
#include "tools/devserver/DevServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr,
        "usage: devserver [--port N] [--content DIR] [--hot DIR] [--new-player NAME] [--store PATH]\n"
        "                 [--fresh-store]  (the store emptied, once no other server holds it)\n"
        "                 [--reply plain|encrypted|gzip] [--fault ENDPOINT=KIND]... [--stall-ms N]\n"
        "                 [--control-token TOKEN]  (or VM_CONTROL_TOKEN; none: no /_control/)\n"
        "                 [--accounts-per-minute N]  (one address; 0: no bound)\n"
        "                 [--failed-logins-per-account-address N]  (one account from one address)\n"
        "                 [--failed-logins-per-account N] [--failed-logins-per-address N]  (a minute; 0: no "
        "bound)\n"
        "                 [--charge-listed-prices]  (a fault for the roads' ledger: goods on sale charged\n"
        "                 their listed price)\n"
        "                 [--withhold-first-purchase-gift]  (a fault for the roads' ledger: the first\n"
        "                 purchase of gold brings none of the first-purchase offer's items)\n"
        "                 [--end-with-parent PID]  (ends once process PID, which started it, ends)\n"
        "       devserver [--new-player NAME] [--store PATH] --print-store-path\n"
        "faults: http500 stall garbage no_result short_result err_id bad_crc bad_md5 cut_short\n"
        "        result_not_array\n"
        "endpoints: config count_install can_visitor login visitor_login login_facebook login_360\n"
        "           login_channel register forgot_password verify_email game_login hot_list hot_file\n"
        "           gateway\n");
    return 2;
}

bool parseInt(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!end || *end || v < low || v > high)
        return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    devserver::DevServerOptions options;
    options.port = 8642;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.hotUpdateDir = VM_DEVSERVER_HOT_DIR;
    options.newPlayerRecord = "road";
    options.storePath.clear();  // the default store, named once --new-player is known
    bool printStorePath = false;
    long parentPid = 0;  // none watched
    if (const char* token = std::getenv("VM_CONTROL_TOKEN"))
        options.controlToken = token;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--print-store-path") {
            printStorePath = true;
            --i;  // it takes no value
        } else if (arg == "--fresh-store") {
            options.freshStore = true;
            --i;
        } else if (arg == "--charge-listed-prices") {
            options.chargeListedPrices = true;
            --i;
        } else if (arg == "--withhold-first-purchase-gift") {
            options.withholdFirstPurchaseGift = true;
            --i;
        } else if (arg == "--port" && value) {
            if (!parseInt(value, 0, 65535, options.port))
                return usage();
        } else if (arg == "--content" && value) {
            options.contentDir = value;
        } else if (arg == "--hot" && value) {
            options.hotUpdateDir = value;
        } else if (arg == "--control-token" && value) {
            options.controlToken = value;
        } else if (arg == "--new-player" && value) {
            options.newPlayerRecord = value;
        } else if (arg == "--store" && value && value[0]) {
            options.storePath = value;
        } else if (arg == "--reply" && value) {
            if (!devserver::parseReplyMode(value, options.replyMode))
                return usage();
        } else if (arg == "--accounts-per-minute" && value) {
            if (!parseInt(value, 0, 1000000, options.accountsPerMinute))
                return usage();
        } else if (arg == "--failed-logins-per-account-address" && value) {
            if (!parseInt(value, 0, 1000000, options.failedLoginsPerAccountAddress))
                return usage();
        } else if (arg == "--failed-logins-per-account" && value) {
            if (!parseInt(value, 0, 1000000, options.failedLoginsPerAccount))
                return usage();
        } else if (arg == "--failed-logins-per-address" && value) {
            if (!parseInt(value, 0, 1000000, options.failedLoginsPerAddress))
                return usage();
        } else if (arg == "--end-with-parent") {
            // One line, as the game refuses it: the usage would bury which
            // option run.sh got wrong.
            if (!value || !readParentPid(value, parentPid)) {
                std::fprintf(
                    stderr, "devserver: %s\n", parentPidRefusal(value ? value : "", "the server").c_str());
                return 2;
            }
        } else if (arg == "--stall-ms" && value) {
            if (!parseInt(value, 0, 3600000, options.stallMilliseconds))
                return usage();
        } else if (arg == "--fault" && value) {
            const std::string choice = value;
            const size_t eq = choice.find('=');
            devserver::Fault fault;
            if (eq == std::string::npos || !devserver::isEndpointName(choice.substr(0, eq)) ||
                !devserver::parseFault(choice.substr(eq + 1), fault))
                return usage();
            if (!devserver::faultApplies(choice.substr(0, eq), fault)) {
                std::fprintf(stderr, "fault %s does not apply to %s\n",
                    terminalText(choice.substr(eq + 1)).c_str(), terminalText(choice.substr(0, eq)).c_str());
                return 2;
            }
            options.faults[choice.substr(0, eq)] = fault;
        } else {
            return usage();
        }
    }
    if (options.storePath.empty())
        options.storePath = devserver::defaultStorePath(options.newPlayerRecord);
    if (printStorePath) {
        std::printf("%s\n", options.storePath.c_str());
        return 0;
    }
    // One heap arena for every thread. The workers answer one request at a
    // time under the server's lock, but the C library gives each new thread
    // an arena of its own (up to eight per core, 64 on this kind of machine),
    // and each arena keeps the pages its busiest request touched: the server
    // grew by megabytes a tour round as one worker after another answered
    // its first battle, until every arena had had its turn. Sharing one,
    // what one request frees the next one reuses.
    mallopt(M_ARENA_MAX, 1);
    // SIGINT and SIGTERM are taken by one waiting thread, which stops the
    // server from ordinary code instead of a signal handler. SIGUSR1 wakes it
    // when the server ends by itself.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // Taken with SIGTERM blocked: the parent's end comes to the waiting
    // thread below like any stop, even before it waits.
    if (parentPid != 0 && !endWithParent(parentPid)) {
        std::fprintf(
            stderr, "devserver: %s; not serving\n", parentGoneRefusal(parentPid, "the server").c_str());
        return 1;
    }

    devserver::DevServer server(options);
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        if (parentPid != 0 && static_cast<long>(getppid()) != parentPid)
            std::fprintf(
                stderr, "[devserver] process %ld, which started it, has ended: stopping\n", parentPid);
        server.stop();
    });
    const bool ok = server.run();
    pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    if (!ok) {
        std::fprintf(stderr, "devserver: not serving on %s:%d (the line above says why)\n",
            options.host.c_str(), options.port);
    }
    return ok ? 0 : 1;
}
