// The commands of velmora-cli. Each returns what becomes the exit status: the
// operation's result code (rc::kOk for success), kUsage for a command line it cannot use. Messages
// go to stderr, listings to stdout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/Sti.h"

// A command line the command cannot use: exit status 64. It is velmora-cli's
// own and no result code of the formats.
inline constexpr rc kUsage = ResultFromStatus(64);

// One line for stderr: "velmora-cli: <subject>: <text>".
void Complain(const std::string& subject, const std::string& text);
// Sends complaints to `sink` instead of stderr (tests); an empty sink goes
// back to stderr.
void SetComplaintSink(std::function<void(const std::string& subject, const std::string& text)> sink);

// One line for each picture of the last AddPictureFiles whose pixels found
// no colour of the palette (TSti::Unmatched); `hint` names the way out.
void NoteUnmatched(const TSti& sti, const std::string& hint);

// --no-limits: lifts the output limits of extract and sheet (formats/Limits.h).
void SetNoLimits(bool on);
bool NoLimits();

// Input limits (PictureLimits.cpp), checked before anything is decoded:
// rc::kPictureTooLarge, with a complaint, for a PNG among `paths` whose
// header claims a side over a page's 32767, or more pixels than 127 for
// each byte of its file (at least 16777216; --no-limits lifts that one);
// else rc::kOk. Files that are no PNG are left to their reader.
rc CheckPictureClaims(const std::vector<std::string>& paths);
// Counts the elements of a sheet JSON's top-level "frames" array without
// building the document, stopping after `limit`; false when there are more.
bool CountSheetFrames(const std::vector<std::uint8_t>& json, std::size_t limit, std::size_t& count);

// STI images (StiCommands.cpp). `source` is a path, or LIB.slf:ENTRY.
rc ListSti(const std::string& source);
// png: PNG files instead of BMP files (TSti::ExtractPng).
rc ExtractSti(const std::string& source, const std::string& dir, const std::vector<std::string>& pages,
              bool png = false);
rc SheetSti(const std::string& source, const std::string& output);
// The sheet as a PNG file (palette indices when the image has them) and,
// when `json` is not empty, its frames as a JSON file (formats/SheetJson.h).
rc SheetStiPng(const std::string& source, const std::string& png, const std::string& json);

// SLF libraries (SlfCommands.cpp).
rc ListSlf(const std::string& path);
// allStates: old and deleted entries too, under names that say so.
rc ExtractSlf(const std::string& path, const std::string& dir, bool allStates = false);
// rc::kOk, or rc::kNotLibrary with a complaint naming the file and what
// lies outside (TSlf::CheckLayout).
class TSlf;
rc CheckLibrary(const std::string& path, const TSlf& slf);
// Opens an STI named on the command line into `sti`: a plain path, or
// LIB.slf:ENTRY for the entry of that name (letter case ignored) inside a
// library. Returns Open's result code; on failure prints the message (for
// claims the file cannot back, which claim and limit). `bytes`, when given,
// receives the size of the image: its file's, or the entry's within the
// library.
rc OpenStiSource(const std::string& source, TSti& sti, std::uint64_t* bytes = nullptr);
// True when `source` names an entry inside a library (LIB.slf:ENTRY).
bool IsLibrarySource(const std::string& source);
// Splits LIB.slf:ENTRY at the first ":" that follows a path ending in ".slf".
bool SplitLibrarySource(const std::string& source, std::string& library, std::string& entry);
// Splits a listed entry name into the components of a path below the
// extraction folder; returns why the name cannot be unpacked safely, or "".
std::string SplitEntryPath(const std::string& name, std::vector<std::string>& parts);

// info FILE.sti and list --json FILE (InfoCommands.cpp).
rc InfoSti(const std::string& source);
rc ListJson(const std::string& path, bool library);

// Editing (EditCommands.cpp). `args` are the words after the command name.
// An edit holds the file's edit lock from before it reads the file until the
// new file has replaced it; another edit's lock is waited for at most
// kEditLockWaitMs (SetEditLockWait changes that, for tests), then the edit
// ends with rc::kFileBusy.
inline constexpr int kEditLockWaitMs = 30000;
void SetEditLockWait(int ms);
rc AddCommand(const std::vector<std::string>& args);
rc DeleteCommand(const std::vector<std::string>& args);
// export (ExportCommand.cpp): the pages of many images, on -j threads.
rc ExportCommand(const std::vector<std::string>& args);
// create (CreateCommand.cpp).
rc CreateCommand(const std::vector<std::string>& args);
// The header of a new indexed image (256 colours, 8 bits a channel and a
// pixel), and its picture size fields set to the largest page's sides, as
// create makes them.
void NewIndexedHeader(TSti& sti);
void SetIndexedPictureSize(TSti& sti);
// convert IN OUT and info FILE.pcx (ConvertCommand.cpp).
rc ConvertCommand(const std::vector<std::string>& args);
rc InfoPcx(const std::string& path);
