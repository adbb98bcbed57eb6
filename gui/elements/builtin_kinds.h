#pragma once

// The element kinds that every program knows, and a holder that registers them.

#include "gui/elements/node_registry.h"

#include <memory>
#include <span>
#include <vector>

namespace gui {

struct ElementKind {
    const char16_t* name;
    ElementCreator creator;
};

// The built-in kinds in the order of their registration.
std::span<const ElementKind> builtin_element_kinds();

// Registers the built-in kinds for the life of the holder and removes them in the reverse
// order. When one cannot be registered, those registered before it are removed again.
class BuiltinKinds final {
public:
    BuiltinKinds();
    ~BuiltinKinds();
    BuiltinKinds(const BuiltinKinds&) = delete;
    BuiltinKinds& operator=(const BuiltinKinds&) = delete;

private:
    void remove_all();

    std::vector<std::unique_ptr<NodeKindRegistration>> registrations;
};

} // namespace gui
