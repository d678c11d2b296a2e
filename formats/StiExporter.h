// STI pages written out: as BMP files (StiExport.cpp) and PNG files
// (StiPng.cpp), many of them through the export pipeline, and the table of
// pages that `list` prints. An exporter reads an image it does not change.
//
// Files that cannot be written: the platform's error (EFileError and the
// others) is caught here and comes back as the code of its cause with the
// platform's message (ResultOfPlatformError).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/Results.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"
#include "platform/NameList.h"

class TStiExporter {
public:
    // The image must stay open while the exporter writes it.
    explicit TStiExporter(const TSti& sti) : sti_(sti) {}

    // Writes each named page to the BMP file of its name, in the current
    // folder. The result of the last name: rc::kOk, or rc::kNoSuchPage.
    TResult Extract(const TNameList& names);
    TResult ExtractPageBmp(int index, const std::string& file, TBitmap& bitmap);
    // Extract to PNG files named as the pages with ".png": indexed pages as
    // 8-bit palette PNGs with the whole palette, entry 0 see-through and
    // grAb = OffsetX, OffsetY; the 16-bit picture as an RGB PNG. Returns as
    // Extract does; a page of no pixels gives rc::kEmptyPage (no file).
    TResult ExtractPng(const TNameList& names);
    // The export of Extract and ExtractPng: each page named in `names`, in
    // order, to the file of its name (with `extension` unless empty). Few
    // pages go one at a time through `single`; many are encoded here by
    // `encode` while a second thread writes them through `save`. Lets the
    // platform's errors of `encode`, `save` and `single` pass.
    using TPageEncoder = std::function<rc(int index, std::vector<std::uint8_t>& bytes)>;
    using TPageSaver = std::function<void(const std::string& file, std::span<const std::uint8_t> bytes)>;
    using TPageExport = std::function<rc(int index, const std::string& file)>;
    rc ExportPages(const TNameList& names, const std::string& extension, const TPageEncoder& encode,
                   const TPageSaver& save, const TPageExport& single);
    // One page of Extract and of ExtractPng, written to `file`: the BMP
    // (drawn in `bitmap`), or the PNG (rc::kEmptyPage for a page of no
    // pixels). Neither changes the image, so that several threads may write
    // pages of one image at once, each through an exporter of its own. A
    // file that cannot be written gives the code of its cause with the
    // platform's message (ResultOfPlatformError); a page's own failure (the
    // decoder's code) comes without detail.
    TResult ExtractPagePng(int index, const std::string& file);
    // The PNG file's bytes of page `index` as ExtractPagePng writes them.
    rc EncodePagePng(int index, std::vector<std::uint8_t>& bytes) const;

    // Prints ListText to standard output; rc::kOk.
    rc List();
    std::string ListText() const;  // what List prints

private:
    const TSti& sti_;
    // The bodies of ExtractPageBmp and ExtractPagePng, which let the
    // platform's errors pass (for ExportPages, whose caller catches them).
    rc WritePageBmp(int index, const std::string& file, TBitmap& bitmap);
    rc WritePagePng(int index, const std::string& file);
    // What `run` returns; the platform's errors and a failed allocation as
    // the code of their cause (ResultOfPlatformError) with the platform's
    // message.
    static TResult CaughtAtTheEdge(const std::function<rc()>& run);
};
