#include "Interruption.h"

#include <atomic>
#include <csignal>
#include <cstdlib>

namespace interruption
{
namespace
{
std::atomic<int> received { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

extern "C" void onSignal (int sig)
{
    int expected = 0;
    received.compare_exchange_strong (expected, sig);
}

constexpr int handled[] = { SIGINT, SIGTERM, SIGHUP };
} // namespace

void install()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART; // file reads and writes carry on; the loops notice the flag
    sigemptyset (&action.sa_mask);
    for (int sig : handled)
        sigaction (sig, &action, nullptr);
}

int signalNumber()
{
    return received.load();
}

void check()
{
    if (received.load (std::memory_order_relaxed) != 0)
        throw Interrupted {};
}

void dieOfSignal()
{
    const int sig = received.load();
    std::signal (sig, SIG_DFL);
    std::raise (sig);
    std::_Exit (128 + sig);
}
} // namespace interruption
