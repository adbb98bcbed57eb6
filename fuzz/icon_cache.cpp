// Feeds odd bytes to the applet icon cache reader, over a list that holds a few icons.
#include "device/icon_list.h"
#include "foundation/memory_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    device::IconList list;
    for (const char16_t* name : {u"a", u"b", u"c"})
        list.add(reinterpret_cast<platform::HICON>(0), name);
    foundation::SharedBuffer bytes = foundation::SharedBuffer::from_bytes(size, data);
    foundation::MemoryReader reader(bytes);
    list.load(reader);
    list.find(u"a");
    return 0;
}
