#pragma once

// Paths as the system writes them (forward slashes, one optional leading macro) and their
// expansion into device paths, plus text functions on paths that never touch the file system.

#include <string>

namespace foundation {

// The full path of the program file, from the system, kept for the life of the process.
std::u16string get_app_path();
// The special folder's path, asked for anew on every call; empty on failure.
std::u16string get_special_folder(int csidl);

// A leading macro ("%app_path%" and the others, exact case) is replaced, every / and \ becomes \.
void expand_path_macros(std::u16string& out, const std::u16string& path);
std::u16string expand_path(const std::u16string& path);
std::string expand_path_narrow(const std::u16string& path);

// These accept both separators.
std::u16string strip_trailing_slash(const std::u16string& path);
std::u16string to_forward_slashes(const std::u16string& path);
std::u16string get_dir_part(const std::u16string& path);
std::u16string get_file_name(const std::u16string& path);
// The index of the extension's dot, or -1.
int find_extension_dot(const std::u16string& path);
std::u16string strip_extension(const std::u16string& path);
std::u16string get_file_title(const std::u16string& path);
std::u16string get_parent_dir(const std::u16string& path);
std::u16string join_path(const std::u16string& folder, const std::u16string& name);

// The comparison key of a path: expanded, without a trailing separator, lower case.
std::u16string normalize_path(const std::u16string& path);
bool same_path(const std::u16string& a, const std::u16string& b);
// Compares text, not whole components: "\Storage Card" is under "\Storage Card2\x".
bool path_is_under(const std::u16string& folder, const std::u16string& path);

} // namespace foundation
