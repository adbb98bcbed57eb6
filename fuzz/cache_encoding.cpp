// Feeds odd bytes to the cache-file decoders: integers, strings and whole text files.
#include "foundation/cache_encoding.h"

#include "foundation/memory_reader.h"
#include "foundation/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    foundation::SharedBuffer bytes = foundation::SharedBuffer::from_bytes(size, data);
    foundation::MemoryReader reader(bytes);
    std::u16string text;
    int value = 0;
    while (foundation::read_string(reader, text) && foundation::read_int(reader, value, 1 + (value & 3))) { }
    foundation::MemoryReader whole(bytes);
    foundation::read_text_wide(whole, 0x7FFFFFFF);
    return 0;
}
