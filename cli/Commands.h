// The commands of velmora-cli. Each returns the operation's result: its code
// (rc::kOk for success, kUsage for a command line it cannot use) and, as a
// TResult, the message that says what happened to which file ("SUBJECT:
// TEXT", a line each; empty where the command said it already). main prints
// it and turns the code into the exit status (cli/ExitStatuses.h). Warnings
// and progress go to stderr as they happen, listings to stdout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiEditor.h"

// A command line the command cannot use: exit status 64.
inline constexpr rc kUsage = rc::kUsage;

// One line for stderr: "velmora-cli: <subject>: <text>", control characters
// escaped.
void Complain(const std::string& subject, const std::string& text);
// A failure as a command returns it: `code` with "SUBJECT: TEXT".
TResult Failure(rc code, const std::string& subject, const std::string& text);
// The same with the code's own text, then ": DETAIL" when a detail is given.
TResult CodeFailure(const std::string& subject, rc code, const std::string& detail = std::string());
// Prints the result's message, a "velmora-cli: " line for each of its lines,
// control characters escaped (nothing for an empty one), and gives its code:
// for callers that report a result themselves.
rc Report(const TResult& result);

// Why the file at `path` cannot be opened for reading, by its cause: no
// such file or folder (rc::kFileNotFound), no permission
// (rc::kPermissionDenied), a folder, a FIFO, a socket or a device
// (rc::kNotPlainFile), with the words for a message ("cannot be read:
// Permission denied"); `otherwise` with its text when the file opens now.
TResult WhyCannotRead(const std::string& path, rc otherwise);

// Complains that `path` was not written, in the system's words for errno
// (which a failed write just set: WriteFileAtomically, TSti::Write), and
// returns the result code of that cause (rc::kDiskFull, rc::kFileNotFound
// for a missing folder, ...; rc::kCannotWrite for another).
rc ComplainNotWritten(const std::string& path);
TResult NotWritten(const std::string& path);

// One line for each picture of the last AddPictureFiles whose pixels found
// no colour of the palette (TStiEditor::Unmatched); `hint` names the way out.
void NoteUnmatched(const TStiEditor& editor, const std::string& hint);

// --no-limits: lifts the output limits of extract and sheet (formats/Limits.h).
void SetNoLimits(bool on);
bool NoLimits();

// Input limits (PictureLimits.cpp), checked before anything is decoded:
// rc::kPictureTooLarge, with its message, for a PNG among `paths` whose
// header claims a side over a page's 32767, or more pixels than 127 for
// each byte of its file (at least 16777216; --no-limits lifts that one);
// else rc::kOk. Files that are no PNG are left to their reader.
TResult CheckPictureClaims(const std::vector<std::string>& paths);
// Counts the elements of a sheet JSON's top-level "frames" array without
// building the document, stopping after `limit`; false when there are more.
bool CountSheetFrames(const std::vector<std::uint8_t>& json, std::size_t limit, std::size_t& count);

// Palettes (PaletteCommands.cpp).
// The palette of `from`: an indexed STI image (also LIB.slf:ENTRY), a
// palette PNG, an 8-bit BMP, an indexed PCX (by its name, else by its
// header), or a palette file (.act, .gpl, .pal, .col by the name's
// extension, else by the content). Every command that takes a palette
// source reads it here. Entries it does not give are black; `entries` gets
// how many it gives. rc::kOk; rc::kBadPalette when it is none of those (a
// true-colour PNG or PCX, a 16-bit STI); rc::kBadPaletteFile for a damaged
// palette file; an STI image's open result; a PCX reader's refusal
// (rc::kNotPcx, rc::kBadPcx, rc::kPcxDepth, rc::kCannotOpenPicture).
// The failure's detail is the message. Raises EPlatformError when a PNG or
// BMP cannot be read.
TResult LoadPaletteSource(const std::string& from, TPaletteBytes& palette, int& entries);
// --recolour DAT:NAME[,NAME...] and --with-palette FROM of extract, sheet,
// export and convert: a whole palette put in place of the image's, then the
// named colour sets applied to it. The indices of the pages stay as they are.
struct TPaletteChange {
    std::string recolour;     // as given, "" for none
    std::string withPalette;  // as given, "" for none
    // Made by Prepare:
    bool replace = false;
    TPaletteBytes palette{};
    TColourSets sets;
    std::vector<std::string> names;
    bool Empty() const { return recolour.empty() && withPalette.empty(); }
    // Reads the files and checks the names, before any image is opened.
    // rc::kOk; kUsage for a --recolour without DAT: and names;
    // rc::kNoSuchColourSet naming the name; LoadPaletteSource's and
    // ReadColourSets' refusals, each with its message.
    TResult Prepare();
    // The change made to an open image: rc::kOk; rc::kTrueColor for a
    // 16-bit picture, which has no palette.
    rc ApplyTo(TSti& sti) const;
    // The change made to a palette (after Prepare).
    void ApplyTo(TPaletteBytes& palette) const;
};
// Takes --recolour or --with-palette and its value at args[i] into
// `change` (i then at the value): true when args[i] was one of them;
// `problem` says what is wrong with a missing or repeated value.
bool TakePaletteOption(const std::vector<std::string>& args, std::size_t& i, TPaletteChange& change,
                       std::string& problem);
// palette FILE [-o OUT] and remap FILE.sti --palette FROM.
TResult PaletteCommand(const std::vector<std::string>& args);
TResult RemapCommand(const std::vector<std::string>& args);

// STI images (StiCommands.cpp). `source` is a path, or LIB.slf:ENTRY.
TResult ListSti(const std::string& source);
// png: PNG files instead of BMP files (TStiExporter::ExtractPng).
// `change`, when given, is made to the image's palette first.
TResult ExtractSti(const std::string& source, const std::string& dir, const std::vector<std::string>& pages,
                   bool png = false, const TPaletteChange* change = nullptr);
TResult SheetSti(const std::string& source, const std::string& output, const TPaletteChange* change = nullptr);
// The sheet as a PNG file (palette indices when the image has them) and,
// when `json` is not empty, its frames as a JSON file (formats/SheetJson.h),
// both new or both old. `smallest`: the PNG deflated as hard as it is here.
TResult SheetStiPng(const std::string& source, const std::string& png, const std::string& json,
                    const TPaletteChange* change = nullptr, bool smallest = false);

// SLF libraries (SlfCommands.cpp).
TResult ListSlf(const std::string& path);
// allStates: old and deleted entries too, under names that say so.
// names: only the entries they match (formats/SlfNames.h wildcards, the
// listed or the entry name), of two current entries of one name the later;
// a name that matches nothing is refused with rc::kNoSuchEntry.
TResult ExtractSlf(const std::string& path, const std::string& dir, bool allStates = false,
                   const std::vector<std::string>& names = {});
// rc::kOk, or rc::kNotLibrary naming the file and what lies outside
// (TSlf::CheckLayout). CheckLibrary prints the message.
class TSlf;
TResult LibraryLayout(const std::string& path, const TSlf& slf);
rc CheckLibrary(const std::string& path, const TSlf& slf);
// Opens the library at `path` into `slf`: Open's result, a file that cannot
// be opened by its cause (WhyCannotRead), or (with `check`) LibraryLayout's.
// OpenLibrary prints the message.
TResult OpenSlf(const std::string& path, TSlf& slf, bool check = true);
rc OpenLibrary(const std::string& path, TSlf& slf, bool check = true);
// Opens an STI named on the command line into `sti`: a plain path, or
// LIB.slf:ENTRY for the entry of that name (letter case ignored) inside a
// library. Open's result (for claims the file cannot back, which claim and
// limit), a file that cannot be opened by its cause, rc::kNoSuchPage for no
// such entry. `bytes`, when given, receives the size of the image: its
// file's, or the entry's within the library. OpenStiSource prints the
// message.
TResult OpenSti(const std::string& source, TSti& sti, std::uint64_t* bytes = nullptr);
rc OpenStiSource(const std::string& source, TSti& sti, std::uint64_t* bytes = nullptr);
// True when `source` names an entry inside a library (LIB.slf:ENTRY).
bool IsLibrarySource(const std::string& source);
// Splits LIB.slf:ENTRY at the first ":" that follows a path ending in ".slf".
bool SplitLibrarySource(const std::string& source, std::string& library, std::string& entry);
// Splits a listed entry name into the components of a path below the
// extraction folder; returns why the name cannot be unpacked safely, or "".
std::string SplitEntryPath(const std::string& name, std::vector<std::string>& parts);

// info FILE.sti and list --json FILE (InfoCommands.cpp).
TResult InfoSti(const std::string& source);
TResult ListJson(const std::string& path, bool library);

// The edit lock (EditLock.cpp). An edit holds the file's edit lock from
// before it reads the file until the new file has replaced it; another
// edit's lock is waited for at most kEditLockWaitMs (SetEditLockWait changes
// that, for tests), then the edit ends with rc::kFileBusy and a complaint.
// The image edits and the library writers share the lock and the wait.
inline constexpr int kEditLockWaitMs = 30000;
void SetEditLockWait(int ms);
TResult RunUnderEditLock(const std::string& path, const std::function<TResult()>& edit);

// Editing (EditCommands.cpp). `args` are the words after the command name.
TResult AddCommand(const std::vector<std::string>& args);
TResult DeleteCommand(const std::vector<std::string>& args);
// The steps every image edit shares, for edits in other files: the open of
// the image to edit, the result of the edit with its message, and the run
// under the file's edit lock (none for an image inside a library, which is
// not written back).
TResult OpenImageForEdit(const std::string& path, TSti& sti);
TResult FinishEdit(const std::string& path, rc result, const TSti* sti = nullptr);
TResult RunImageEdit(const std::string& path, const std::function<TResult()>& edit);
// Library writers (SlfEditCommands.cpp): pack, and add, delete and rename
// of a library's entries; `args` are the words after the command name. They
// hold the library's edit lock as the image edits do.
TResult PackCommand(const std::vector<std::string>& args);
TResult AddLibraryCommand(const std::vector<std::string>& args);
TResult DeleteLibraryCommand(const std::vector<std::string>& args);
TResult RenameCommand(const std::vector<std::string>& args);
// diff (DiffCommand.cpp): rc::kOk the same files, rc::kDiffers (exit status
// 1) a difference, else the failure.
TResult DiffCommand(const std::vector<std::string>& args);
// export (ExportCommand.cpp): the pages of many images, on -j threads.
TResult ExportCommand(const std::vector<std::string>& args);
// create (CreateCommand.cpp).
TResult CreateCommand(const std::vector<std::string>& args);
// check (CheckCommand.cpp): what the game would refuse or misread in files,
// folders and libraries; rc::kCheckFoundErrors when a file has an error.
TResult CheckCommand(const std::vector<std::string>& args);
// The bytes of a file named on the command line: a path, or LIB.slf:ENTRY
// (the current entry of that listed or bare name). When it cannot be read,
// the code of what failed (rc::kCannotOpenSti, rc::kCannotOpenLibrary,
// rc::kNoSuchEntry, rc::kCannotReadInput) with the reason as its detail
// (CheckSources.cpp).
TResult ReadSourceBytes(const std::string& source, std::vector<std::uint8_t>& bytes);
// The structure file beside the image `source` names (a path, or
// LIB.slf:ENTRY for the entry of that name with ".jsd"): its name as a
// command line gives it and its bytes; false when there is none.
bool StructureFileOf(const std::string& source, std::string& jsdName, std::vector<std::uint8_t>& bytes);
// info FILE.jsd (InfoCommands.cpp).
TResult InfoJsd(const std::string& source);
// The header of a new indexed image (256 colours, 8 bits a channel and a
// pixel), and its picture size fields set to the largest page's sides, as
// create makes them.
void NewIndexedHeader(TSti& sti);
void SetIndexedPictureSize(TSti& sti);
// convert IN OUT and info FILE.pcx (ConvertCommand.cpp).
TResult ConvertCommand(const std::vector<std::string>& args);
TResult InfoPcx(const std::string& path);
