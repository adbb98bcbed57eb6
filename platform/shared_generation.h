#pragma once

// A change counter kept in a small file that every process of a root maps: a process that
// keeps something read from shared state (the registry, the host settings) checks it with two
// memory reads instead of going back to the state itself. Writers count a change when they
// begin it and again when it is done, so a reader never keeps what it read during a change.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

class SharedGeneration {
public:
    // Maps the file, making it when missing; a counter that cannot be mapped reports no stable
    // value, so its readers always go back to the state.
    explicit SharedGeneration(const std::filesystem::path& file);
    ~SharedGeneration();
    SharedGeneration(const SharedGeneration&) = delete;
    SharedGeneration& operator=(const SharedGeneration&) = delete;

    // The count of finished changes while no change is under way; none during a change.
    std::optional<std::uint64_t> stable() const;

    // The caller holds the writers' lock of the state, so a change begun and never finished
    // can only be one whose writer died: it is settled before the new one is counted.
    void begin_change();
    void end_change();

    // For writers that share no lock, each holding only a lock of its own part of the state:
    // the counts are only added to, so a change begun and never finished leaves the counter
    // without a stable value for good, and its readers always go back to the state.
    void begin_unlocked_change();
    void end_unlocked_change();

private:
    struct Counts {
        std::atomic<std::uint64_t> begun;
        std::atomic<std::uint64_t> finished;
    };
    static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the counts are shared between processes");

    Counts* counts = nullptr;
};

} // namespace platform
