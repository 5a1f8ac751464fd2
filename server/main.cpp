// brelt-service: the local online service of Brelt.
//
//   brelt-service [--listen HOST:PORT] [--data DIR] [--tls-cert FILE --tls-key FILE]
//                 [--beta manual] [--test-routes]
//                 [--assistant-url URL --assistant-model MODEL [--assistant-model-velmo MODEL]
//                  [--assistant-model-kessa MODEL] [--assistant-key-env NAME] [--assistant-timeout SECONDS]]
//                 [--messages-per-minute N] [--jobs-per-minute N] [--uploads-per-minute N]
//                 [--invitations-per-hour N] [--teams-per-hour N]
//                 [--team-quota-mb N] [--account-quota-mb N] [--connections-per-address N]
//                 [--large-bodies-per-address N] [--large-body-wait SECONDS]
//                 [--write-waiters N] [--write-wait SECONDS]
//   brelt-service [--data DIR] grant-beta EMAIL
//   brelt-service [--data DIR] team-code WORKSPACE_ID

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "core/assistant_upstream.h"
#include "core/auth_module.h"
#include "core/brelt_service.h"
#include "core/team_access.h"
#include "core/team_codes.h"

namespace {

// Printed in full only for --help. A wrong argument prints one sentence that points here, so an
// option added to parseArguments needs its entry in this text too.
const char* const kUsage =
    "Usage: brelt-service [--listen HOST:PORT] [--data DIR] [--tls-cert FILE --tls-key FILE]\n"
    "                     [--beta auto|manual] [--test-routes]\n"
    "                     [--assistant-url URL --assistant-model MODEL [--assistant-model-velmo MODEL]\n"
    "                      [--assistant-model-kessa MODEL] [--assistant-key-env NAME]\n"
    "                      [--assistant-timeout SECONDS] [--assistant-per-minute N]]\n"
    "                     [--messages-per-minute N] [--jobs-per-minute N] [--uploads-per-minute N]\n"
    "                     [--invitations-per-hour N] [--teams-per-hour N]\n"
    "                     [--team-quota-mb N] [--account-quota-mb N] [--connections-per-address N]\n"
    "                     [--large-bodies-per-address N] [--large-body-wait SECONDS]\n"
    "                     [--write-waiters N] [--write-wait SECONDS]\n"
    "       brelt-service [--data DIR] grant-beta EMAIL\n"
    "       brelt-service [--data DIR] team-code WORKSPACE_ID\n";

// Of the service's 64 request threads, at most this many wait for the store's writer.
constexpr int kMostWriteWaiters = 48;

// What the command line asked for. The two optional values choose a one-off command instead of
// serving; main looks at grantBetaEmail first, so when both are given only that one is carried
// out.
struct Arguments {
    service::ServiceConfig config;
    std::optional<std::string> grantBetaEmail;
    std::optional<std::string> teamCodeWorkspace;
};

// Reads a whole number from 0 to 65535 and gives -1 for anything else, such as "70000", "-5" or an
// empty text. Many options that are not ports use it as well, which is where their upper limit of
// 65535 comes from. Zero is accepted here, so a caller that needs at least 1 must check for it.
int parsePort(const std::string& text) {
    // The checks come before stoi so that it cannot throw: at most five digits means at most
    // 99999, which fits an int.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int port = std::stoi(text);
    return port <= 65535 ? port : -1;
}

// HOST:PORT, with an IPv6 host in brackets ([::1]:8787).
bool parseListen(const std::string& text, service::ServiceConfig& config) {
    std::string host;
    std::string port;
    // For [::1]:8787 the closing pair is found at index 4, so the host is the three characters
    // from index 1, ::1, and the port starts at index 6.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) return false;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    const int number = parsePort(port);
    // The configuration is written only after both parts have passed, so a refused text leaves it
    // as it was. Port 0 is let through.
    if (host.empty() || number < 0) return false;
    config.host = host;
    config.port = number;
    return true;
}

// Goes through the words once, from left to right; an option given twice keeps its last value.
// Mistakes and --help end the process here, so main receives only arguments that passed. Rules
// that involve several options wait until after the loop, because the options may come in any
// order.
Arguments parseArguments(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Ends the process with status 2 and does not return, so the code after a failed check may
    // rely on the check.
    const auto fail = [](const std::string& sentence) {
        std::cerr << "brelt-service: " << sentence << "\nRun brelt-service --help to see the options.\n";
        std::exit(2);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the following word and moves the index past it, so a branch must call it exactly
        // once. arg still refers to the option itself afterwards, which lets the error sentences
        // name it.
        const auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) fail("The option " + arg + " needs a value.");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--listen") {
            if (!parseListen(value(), arguments.config))
                fail("Give --listen as HOST:PORT, for example 127.0.0.1:8787.");
        } else if (arg == "--data") {
            arguments.config.dataDir = value();
        } else if (arg == "--tls-cert") {
            arguments.config.tlsCert = value();
        } else if (arg == "--tls-key") {
            arguments.config.tlsKey = value();
        } else if (arg == "--beta") {
            // Kept in a variable because it is compared more than once, and calling value() again
            // would consume another word.
            const std::string mode = value();
            if (mode != "manual" && mode != "auto") fail("Give --beta as manual or auto.");
            arguments.config.manualBeta = mode == "manual";
        } else if (arg == "--assistant-url") {
            arguments.config.assistantUrl = value();
            while (!arguments.config.assistantUrl.empty() && arguments.config.assistantUrl.back() == '/')
                arguments.config.assistantUrl.pop_back();
            // An empty result means that the address is acceptable; otherwise the result is the
            // sentence to show.
            if (const std::string problem = service::upstreamAddressProblem(arguments.config.assistantUrl);
                !problem.empty())
                fail(problem);
        } else if (arg == "--assistant-model") {
            arguments.config.assistantModel = value();
        } else if (arg == "--assistant-model-velmo") {
            arguments.config.assistantModelVelmo = value();
        } else if (arg == "--assistant-model-kessa") {
            arguments.config.assistantModelKessa = value();
        } else if (arg == "--assistant-key-env") {
            arguments.config.assistantKeyEnv = value();
        } else if (arg == "--assistant-timeout") {
            const std::string seconds = value();
            const int number = parsePort(seconds);
            // A text that is not a number arrives as -1 and so fails the same lower bound as 0.
            if (number < 1 || number > 140)
                fail("Give --assistant-timeout as a number of seconds from 1 to 140.");
            arguments.config.assistantTimeout = std::chrono::seconds(number);
        } else if (arg == "--assistant-per-minute") {
            const int number = parsePort(value());
            if (number < 1) fail("Give --assistant-per-minute as a number of questions from 1 to 65535.");
            arguments.config.assistantPerMinute = std::size_t(number);
        } else if (arg == "--messages-per-minute" || arg == "--jobs-per-minute" ||
                   arg == "--uploads-per-minute" || arg == "--connections-per-address") {
            const int number = parsePort(value());
            if (number < 1) fail("Give " + arg + " as a number from 1 to 65535.");
            // The chain of conditions picks a field, and the assignment after it writes to that
            // field. Its last arm takes whatever the others did not name, so an option added to
            // the condition above also needs an arm here, or it would set connectionsPerAddress.
            auto& config = arguments.config;
            (arg == "--messages-per-minute"  ? config.messagesPerMinute
             : arg == "--jobs-per-minute"    ? config.jobWritesPerMinute
             : arg == "--uploads-per-minute" ? config.uploadsPerMinute
                                             : config.connectionsPerAddress) = std::size_t(number);
        } else if (arg == "--invitations-per-hour" || arg == "--teams-per-hour") {
            const int number = parsePort(value());
            if (number < 1) fail("Give " + arg + " as a number from 1 to 65535.");
            (arg == "--invitations-per-hour" ? arguments.config.invitationsPerHour
                                             : arguments.config.teamsPerHour) = std::size_t(number);
        } else if (arg == "--large-bodies-per-address") {
            const int number = parsePort(value());
            if (number < 1) fail("Give --large-bodies-per-address as a number from 1 to 65535.");
            arguments.config.largeBodiesPerAddress = std::size_t(number);
        } else if (arg == "--write-waiters") {
            // The rest of the request threads stay free for everything that does not write.
            const int number = parsePort(value());
            // The upper bound is below the 64 request threads, so at least 16 of them cannot be
            // held up waiting to write.
            if (number < 1 || number > kMostWriteWaiters)
                fail("Give --write-waiters as a number from 1 to " + std::to_string(kMostWriteWaiters) + ".");
            arguments.config.writeWaiters = std::size_t(number);
        } else if (arg == "--large-body-wait" || arg == "--write-wait") {
            // Under the app's own time-outs, so the person sees the service's sentence.
            const int number = parsePort(value());
            if (number < 1 || number > 15) fail("Give " + arg + " as a number of seconds from 1 to 15.");
            (arg == "--large-body-wait" ? arguments.config.largeBodyWait : arguments.config.writeWait) =
                std::chrono::seconds(number);
        } else if (arg == "--team-quota-mb" || arg == "--account-quota-mb") {
            // Quotas may be far above 65535, so this branch has its own check instead of
            // parsePort.
            const std::string text = value();
            // The order counts: stoll runs only once the text is known to be one to nine digits,
            // so it cannot throw. A megabyte is 1000 * 1000 bytes here, so 500 becomes 500000000,
            // and even the largest value stays near 10^15, well inside long long.
            if (text.empty() || text.size() > 9 ||
                text.find_first_not_of("0123456789") != std::string::npos || std::stoll(text) < 1)
                fail("Give " + arg + " as a number of megabytes from 1 to 999999999.");
            (arg == "--team-quota-mb" ? arguments.config.teamQuotaBytes
                                      : arguments.config.accountQuotaBytes) = std::stoll(text) * 1000 * 1000;
        } else if (arg == "--test-routes") {
            arguments.config.testRoutes = true;
        } else if (arg == "grant-beta") {
            // The commands are read like options with a value, so --data may stand before or after
            // them.
            arguments.grantBetaEmail = value();
        } else if (arg == "team-code") {
            arguments.teamCodeWorkspace = value();
        } else {
            fail("The argument " + arg + " is not known.");
        }
    }
    // With an address there must be a model for both tiers: either the general one or both of the
    // special ones. Giving only --assistant-model-velmo is refused, since the other tier would
    // have none.
    if (!arguments.config.assistantUrl.empty() && arguments.config.assistantModel.empty() &&
        (arguments.config.assistantModelVelmo.empty() || arguments.config.assistantModelKessa.empty()))
        fail("Give --assistant-model (or both tier models) with --assistant-url.");
    return arguments;
}

}  // namespace

// Runs one of the two commands or serves until stopped. The exit status is 0 for success, 1 for a
// failure reported here and 2 for a wrong command line.
int main(int argc, char** argv) {
    Arguments arguments = parseArguments(argc, argv);
    try {
        // Settled before the commands branch off, so they open the same default directory as the
        // service does.
        if (arguments.config.dataDir.empty()) arguments.config.dataDir = service::defaultDataDir();

        if (arguments.grantBetaEmail) {
            // The command opens the store itself and returns before anything is bound or any
            // signal is blocked.
            service::Store store(service::prepareDataDir(arguments.config.dataDir));
            if (!service::grantBeta(store, *arguments.grantBetaEmail)) {
                std::cerr << "brelt-service: No account uses the email address " << *arguments.grantBetaEmail
                          << ".\n";
                return 1;
            }
            std::cout << "Beta access granted to " << *arguments.grantBetaEmail << ".\n";
            return 0;
        }

        if (arguments.teamCodeWorkspace) {
            // The code names the team only; whoever uses it still waits for the owner's answer,
            // so it can be handed out as often as the owner likes.
            service::Store store(service::prepareDataDir(arguments.config.dataDir));
            const auto workspace = store.read([&](service::SqlConnection& db) {
                return service::team::loadWorkspace(db, *arguments.teamCodeWorkspace);
            });
            // An unknown id, a deleted team and a workspace of another kind all get the same
            // answer. The null test must stay first, as the others read through the pointer.
            if (!workspace || workspace->deleted || workspace->kind != "team") {
                std::cerr << "brelt-service: No team uses the id " << *arguments.teamCodeWorkspace << ".\n";
                return 1;
            }
            // Only the code goes to standard output, and errors go to standard error, so a script
            // can capture the code directly.
            std::cout << service::team_codes::reusableTeamCode(workspace->id, workspace->name) << "\n";
            return 0;
        }

        // Each connection takes a descriptor; the usual soft limit of 1024 would cap the
        // service far below what it can hold.
        rlimit files{};
        // A process may raise its soft limit up to the hard one without special rights. With a
        // hard limit of 4096 the result is 4096; with 1048576 it is 65536. If the call fails, the
        // service starts with the limit it had.
        if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
            files.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
            ::setrlimit(RLIMIT_NOFILE, &files);
        }
        // Large request bodies and password hashes are given back to the system when freed,
        // instead of staying in the heap after the request.
        ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
        ::mallopt(M_ARENA_MAX, 4);

        // Termination signals are taken by one thread with sigwait, so every worker thread the
        // service starts inherits them blocked.
        sigset_t signals;
        // This block must stay ahead of the server and the watcher thread. A thread started
        // earlier would have the signals unblocked, and one delivered there would end the process
        // at once instead of reaching sigwait.
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // Writing to a connection that the other side has closed then gives an error to the writer
        // instead of ending the whole process.
        std::signal(SIGPIPE, SIG_IGN);

        service::BreltService server(arguments.config);
        // Comes before the watcher thread starts. An exception from here reaches the handler below
        // with no thread running; leaving the block with an unjoined std::thread would terminate
        // the process.
        server.bind();
        // The watcher keeps a reference to server, so it has to be joined before server goes out
        // of scope. The signal set is copied.
        std::thread signalWatcher([&server, signals] {
            int received = 0;
            sigwait(&signals, &received);
            server.stop();
        });
        // Printed after bind, so a process waiting for this line can connect; endl flushes it even
        // when the output is a pipe.
        std::cout << "brelt-service listening on " << server.baseUrl() << std::endl;
        // Blocks until the service stops, normally because the watcher called stop().
        server.serve();
        // A stop without a signal (the listener failed) still has to release the watcher.
        if (signalWatcher.joinable()) {
            // The thread stays joinable even after it has finished, so this runs after a stop by
            // signal as well. If it is still waiting, the blocked SIGTERM is picked up by its
            // sigwait; it then calls stop() once more and ends.
            pthread_kill(signalWatcher.native_handle(), SIGTERM);
            signalWatcher.join();
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "brelt-service: " << error.what() << "\n";
        return 1;
    }
}
