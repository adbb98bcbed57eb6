#pragma once

// A device log that keeps its text for the test to read.

#include "foundation/log.h"

#include <string>

class CatalogueLog final : public foundation::LogStream {
public:
    void write(const char16_t* begin, const char16_t* end) override { text.append(begin, end); }
    void flush() override { }

    std::u16string text;
};
