// The container interface shared by STI images and SLF libraries, and the
// result codes every container operation reports (0 is success).
#pragma once

#include <cstdint>
#include <string>

#include "platform/NameList.h"

namespace rc {
inline constexpr int kOk = 0;
inline constexpr int kNoItem = 1;              // the browse list has no current item
inline constexpr int kPaletteFull = 2;         // AddPaletteColor: 256 colours in use
inline constexpr int kCannotCreateOutput = 6;  // TSlf::Extract: an output file cannot be created
inline constexpr int kNotSti = 7;              // the data do not begin with "STCI"
inline constexpr int kFileNotFound = 11;       // LoadPages: the file is not found
inline constexpr int kCannotOpenSti = 14;      // the STI file cannot be opened
inline constexpr int kNoSuchPage = 15;         // no page has the name
inline constexpr int kCannotWrite = 16;        // a file cannot be opened or created
inline constexpr int kTrueColor = 17;          // not for a 16-bit picture
inline constexpr int kTargetMissing = 18;      // Save: no file exists at the target
inline constexpr int kInsideLibrary = 19;      // Save: opened inside a library
inline constexpr int kBadPageIndex = 20;       // RenderPage: index outside the pages
inline constexpr int kTooManyPages = 21;       // AddPage: the image holds 32767 pages already
inline constexpr int kPictureTooLarge = 22;    // AddPage: a picture wider or higher than 32767
inline constexpr int kCannotOpenLibrary = 30;  // TSlf::Open
inline constexpr int kBadNumber = 100;         // Add: an option is not an integer
inline constexpr int kNot24Bit = 101;          // Add: a picture is not 24-bit
inline constexpr int kUnsupported = 102;       // the viewer cannot show the path
inline constexpr int kNoFilesToShow = 200;     // the library holds no STI image
}  // namespace rc

class TJa {
public:
    TJa() = default;
    virtual ~TJa() = default;
    TJa(const TJa&) = delete;
    TJa& operator=(const TJa&) = delete;

    // The defaults do nothing and return 0.
    virtual int Open(std::string path, std::int32_t offset);
    virtual int Extract(const TNameList& names);
    virtual int Extract2(const TNameList& names);
    virtual int Reserved1(void* arg);
    virtual int Delete(const TNameList& names);
    virtual int Reserved2(void* arg);
    virtual int Add(const TNameList& files, std::int32_t argc, const char* const* argv);
    virtual int Reserved3(void* arg);
    // Prints a listing to standard output.
    virtual int List();
};
