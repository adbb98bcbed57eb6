#pragma once

// The rows of the file finder: the way up, a folder, a file with its small icon.

#include "gui/elements/skin_element.h"
#include "gui/elements/text_element.h"
#include "gui/skin/properties.h"
#include "home/icon_element.h"
#include "platform/types.h"

#include <string>

namespace home {

class FinderEllipsis final : public gui::ItemElement {
public:
    explicit FinderEllipsis(const gui::PropertiesImpl& properties);

private:
    gui::TextElement* text = nullptr;
};

class FinderFolder final : public gui::ItemElement {
public:
    FinderFolder(const gui::PropertiesImpl& properties, const std::u16string& path);

private:
    gui::TextElement* text = nullptr;
};

class FinderFile final : public gui::ItemElement {
public:
    FinderFile(const gui::PropertiesImpl& properties, const std::u16string& path, platform::HICON icon);

private:
    gui::TextElement* text = nullptr;
    IconElement* iconnode = nullptr;
};

} // namespace home
