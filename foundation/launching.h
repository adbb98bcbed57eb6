#pragma once

// The two ways the system starts other programs: a file with its parameters, and a web page
// in the browser.

#include <string>

namespace foundation {

// Opens the file (a path with forward slashes and perhaps a macro) with the parameters.
bool execute_file(const std::u16string& file, const std::u16string& parameters);
void open_url(const std::u16string& url);

} // namespace foundation
