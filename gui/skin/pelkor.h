#pragma once

// The four exceptions of the skin machinery. Nothing in the program catches them by type; they
// carry the names so that whoever reports an escaped one can say what was missing.

#include <exception>
#include <string>

namespace pelkor {

class SkinError : public std::exception {
public:
    const char* what() const noexcept override { return message.c_str(); }

protected:
    explicit SkinError(std::string text)
        : message(std::move(text))
    {
    }

private:
    std::string message;
};

class NodeNotFoundInSkin final : public SkinError {
public:
    explicit NodeNotFoundInSkin(std::u16string node);
    std::u16string node_name;
};

class NodeNotFound final : public SkinError {
public:
    NodeNotFound(std::u16string parent, std::u16string child);
    std::u16string parent_id;
    std::u16string child_name;
};

class NodeNotRegistered final : public SkinError {
public:
    explicit NodeNotRegistered(std::u16string kind);
    std::u16string kind_name;
};

class NodeAlreadyRegistered final : public SkinError {
public:
    explicit NodeAlreadyRegistered(std::u16string kind);
    std::u16string kind_name;
};

[[noreturn]] void throw_node_not_found_in_skin(const std::u16string& node);
[[noreturn]] void throw_node_not_found(const std::u16string& parent_id, const std::u16string& child);
[[noreturn]] void throw_node_not_registered(const std::u16string& kind);
[[noreturn]] void throw_node_already_registered(const std::u16string& kind);

} // namespace pelkor
