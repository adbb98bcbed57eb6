#include "platform/shared_generation.h"

#include "platform/unix_socket.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// One page: the two counts sit at its start, the rest stays zero.
constexpr off_t file_size = 4096;

} // namespace

SharedGeneration::SharedGeneration(const std::filesystem::path& file)
{
    UniqueFd fd(open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return;
    struct stat info { };
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
        return;
    // Growing a file another process grows at the same time gives the same zeroed page.
    if (info.st_size < file_size && ftruncate(fd.get(), file_size) != 0)
        return;
    void* memory = mmap(nullptr, file_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    if (memory != MAP_FAILED)
        counts = static_cast<Counts*>(memory);
}

SharedGeneration::~SharedGeneration()
{
    if (counts)
        munmap(counts, file_size);
}

[[gnu::hot]] std::optional<std::uint64_t> SharedGeneration::stable() const
{
    if (!counts)
        return std::nullopt;
    // Finished first: a change begun after this read makes the begun count differ.
    const std::uint64_t finished = counts->finished.load(std::memory_order_acquire);
    const std::uint64_t begun = counts->begun.load(std::memory_order_acquire);
    if (begun != finished)
        return std::nullopt;
    return finished;
}

void SharedGeneration::begin_change()
{
    if (!counts)
        return;
    const std::uint64_t begun = counts->begun.load(std::memory_order_acquire);
    if (counts->finished.load(std::memory_order_acquire) != begun)
        counts->finished.store(begun, std::memory_order_release);
    counts->begun.store(begun + 1, std::memory_order_seq_cst);
}

void SharedGeneration::end_change()
{
    if (counts)
        counts->finished.store(counts->begun.load(std::memory_order_acquire), std::memory_order_seq_cst);
}

void SharedGeneration::begin_unlocked_change()
{
    if (counts)
        counts->begun.fetch_add(1, std::memory_order_seq_cst);
}

void SharedGeneration::end_unlocked_change()
{
    if (counts)
        counts->finished.fetch_add(1, std::memory_order_seq_cst);
}

} // namespace platform
