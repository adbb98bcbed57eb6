#pragma once

// A private X server for the tests that open a real window; display() is empty when Xvfb is
// missing or does not start.

#include <string>
#include <sys/types.h>

namespace test_support {

class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // The DISPLAY value of the server, e.g. ":5".
    const std::string& display() const { return name; }

private:
    std::string name;
    pid_t pid = -1;
};

} // namespace test_support
