/*
 * Checks who owns a mutex when its holder thread ends, and when a create call asks for ownership
 * at once. Ownership belongs to a thread, so the cases start short-lived threads to take, probe or
 * abandon the mutex while the handle itself is shared. A zero timeout serves as a probe that
 * reports the state without blocking.
 */
#include "platform/ui/named_mutex.h"

#include "platform/sync/wait.h"
#include "support/temp_device_root.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

using NamedMutexTest = test_support::DeviceRootTest;

// A mutex whose owner thread ended used to stay owned for ever.
TEST_F(NamedMutexTest, mutex_of_a_thread_that_ended_is_abandoned_to_the_next_wait)
{
    // The null name runs the same steps on an unnamed mutex.
    for (const char16_t* name :
        {static_cast<const char16_t*>(u"Abandoned"), static_cast<const char16_t*>(nullptr)}) {
        HANDLE mutex = CreateMutex(nullptr, FALSE, name);
        ASSERT_NE(mutex, nullptr);
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED);
        // The wait took ownership: no other thread has it, and this one may take it again.
        std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT); }).join();
        // This is the second acquisition by this thread, after the abandoned wait, so two releases
        // must follow. After only one, the probe from the next thread would get WAIT_TIMEOUT.
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(mutex));
        EXPECT_TRUE(ReleaseMutex(mutex));
        // Released, it is an ordinary mutex again.
        std::thread([&] {
            EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
            ReleaseMutex(mutex);
        }).join();
        CloseHandle(mutex);
    }
}

TEST_F(NamedMutexTest, waiter_blocked_on_a_holder_thread_that_ends_gets_the_mutex_abandoned)
{
    HANDLE mutex = CreateMutex(nullptr, FALSE, u"FacettoClass_Corvane");
    std::atomic<bool> held {false};
    std::atomic<bool> end {false};
    std::thread holder([&] {
        WaitForSingleObject(mutex, INFINITE);
        held = true;
        // The holder leaves this loop and ends without releasing, which is what abandons the
        // mutex.
        while (!end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<DWORD> result {WAIT_FAILED};
    std::thread waiter([&] {
        result = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    });
    // Gives the waiter time to block, so the holder's end has to wake a wait already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    end = true;
    holder.join();
    waiter.join();
    EXPECT_EQ(result.load(), WAIT_ABANDONED);
    CloseHandle(mutex);
}

TEST_F(NamedMutexTest, initial_ownership_is_taken_only_of_a_mutex_the_call_creates)
{
    HANDLE first = CreateMutex(nullptr, TRUE, u"Owned");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    std::thread([] {
        HANDLE second = CreateMutex(nullptr, TRUE, u"Owned"); // must not wait for the first
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
        CloseHandle(second);
    }).join();
    // Succeeds only if closing the second handle left this thread's ownership in place.
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(first);
}

} // namespace
