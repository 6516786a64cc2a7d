#include "meshio/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace meshio {
namespace {

std::atomic<unsigned> threads{1};
std::atomic<size_t> partBytes{size_t(1) << 20};

} // namespace

unsigned FileThreads() { return threads.load(std::memory_order_relaxed); }

void SetFileThreads(unsigned n) { threads.store(n == 0 ? 1 : n, std::memory_order_relaxed); }

size_t FilePartBytes() { return partBytes.load(std::memory_order_relaxed); }

void SetFilePartBytes(size_t bytes) { partBytes.store(bytes == 0 ? 1 : bytes, std::memory_order_relaxed); }

void RunParts(size_t parts, const std::function<void(size_t)> &work) {
    const size_t running = std::min<size_t>(parts, FileThreads());
    if (running <= 1) {
        for (size_t part = 0; part < parts; ++part) work(part);
        return;
    }
    // Each thread takes the next part not yet taken, so that a slow part does not hold the
    // others back.
    std::atomic<size_t> next{0};
    std::exception_ptr thrown; // the first part's that threw, for the calling thread
    std::mutex catching;
    auto take = [&] {
        for (size_t part; (part = next.fetch_add(1)) < parts;) {
            try {
                work(part);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(catching);
                if (!thrown) thrown = std::current_exception();
            }
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(running - 1);
    for (size_t t = 1; t < running; ++t) {
        try {
            workers.emplace_back(take);
        } catch (const std::system_error &) {
            break; // fewer threads: the ones running take the parts left
        }
    }
    take();
    for (std::thread &worker : workers) worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

} // namespace meshio
