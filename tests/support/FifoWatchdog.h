#pragma once

// For tests of code that must never block opening a FIFO: after a deadline, opens the FIFOs for
// writing, which releases a reader stuck in open (and then lets it read to the end), and records
// that it had to, so a hang fails the test instead of stopping the run.

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zuvoktest
{
class FifoWatchdog
{
public:
    FifoWatchdog (juce::Array<juce::File> fifosToWatch, int milliseconds)
        : fifos (std::move (fifosToWatch)),
          thread ([this, milliseconds]
                  {
                      std::unique_lock<std::mutex> lock (mutex);
                      if (wake.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return done; }))
                          return;
                      while (! done)
                      {
                          for (const auto& fifo : fifos)
                          {
                              // Succeeds only while a reader has the FIFO open (or is stuck opening it).
                              const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                              if (fd >= 0)
                              {
                                  ::close (fd);
                                  released = true;
                              }
                          }
                          wake.wait_for (lock, std::chrono::milliseconds (20));
                      }
                  })
    {
    }

    ~FifoWatchdog()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Whether something was still stuck on one of the FIFOs at the deadline.
    bool hadToRelease() const { return released; }

    static bool make (const juce::File& file) { return ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0; }

private:
    const juce::Array<juce::File> fifos;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::atomic<bool> released { false };
    std::thread thread;
};
} // namespace zuvoktest
