// Parts of a path. Host paths separate folders with "/"; names inside a
// library use "\". Every function takes the set of separators to honour:
// kHostDelims for paths of this machine, kNameDelims for names that may come
// from a library (both kinds of slash).
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kHostDelims = "/";
inline constexpr std::string_view kNameDelims = "/\\";

// Everything after the last separator.
std::string ExtractFileName(std::string_view path, std::string_view delims = kHostDelims);
// Everything up to and including the last separator ("" when there is none).
std::string ExtractFilePath(std::string_view path, std::string_view delims = kHostDelims);
// The folder without its final separator, except that a root separator stays
// ("/a/b.sti" -> "/a", "/b.sti" -> "/", "b.sti" -> "").
std::string ExtractFileDir(std::string_view path, std::string_view delims = kHostDelims);
// From the last "." after the last separator, dot included; "" when none.
std::string ExtractFileExt(std::string_view path, std::string_view delims = kHostDelims);
// Replaces the extension (as ExtractFileExt finds it) by `ext`, or appends it.
std::string ChangeFileExt(std::string_view path, std::string_view ext, std::string_view delims = kHostDelims);

// The current folder of the process. SetCurrentDir raises EPlatformError when
// the folder cannot be entered.
std::string GetCurrentDir();
void SetCurrentDir(const std::string& dir);
bool FileExists(const std::string& path);
// Full path of the running executable ("" when unknown).
std::string ExecutablePath();
