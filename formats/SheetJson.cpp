// The JSON description of an image's sheet, written through nlohmann-json so
// that any page name (quotes, backslashes, bytes that are not UTF-8) gives
// valid JSON.
#include "formats/SheetJson.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "formats/RecordJson.h"
#include "formats/StiDecoder.h"
#include "platform/FilePair.h"
#include "platform/Paths.h"
#include "platform/Png.h"

// Describes a sheet as JSON and saves it with its picture. SheetJson takes the frame rectangles
// from the decoder, pairs them by index with the image's pages and adds the data about the whole
// sheet. SaveSheetFiles builds that text with the checksum of the pixels and hands both files over
// together, or saves the picture alone when no JSON is wanted.
std::string SheetPixelsText(std::uint32_t crc) {
    char text[9];
    // Padded with zeros to a fixed eight digits, so 0x1a2b gives "00001a2b"; the ninth byte holds
    // the closing zero.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(crc));
    return text;
}

std::string SheetJson(TSti& sti, const std::string& imageName, int sheetWidth, int sheetHeight,
                      const std::uint32_t* pixelsCrc) {
    const std::vector<TSheetFrame> frames = TStiDecoder(sti).SheetFrames(sheetWidth);
    // An ordered_json keeps keys in the order they are added, where a plain json object would sort
    // them by name.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    // Stops at the shorter of the two lists, so neither index can run past its end.
    for (int i = 0; i < sti.Pages().Count() && i < static_cast<int>(frames.size()); ++i) {
        const TSheetFrame& f = frames[static_cast<std::size_t>(i)];
        const TStiRecord& page = *sti.Page(i);
        // A true-colour picture takes its size from the frame, and its offsets below are written
        // as 0; the page's own fields serve indexed images only.
        const int width = sti.IsTrueColor() ? f.w : int(page.Width);
        const int height = sti.IsTrueColor() ? f.h : int(page.Height);
        nlohmann::ordered_json frame;
        frame["filename"] = sti.Pages()[i];
        frame["frame"] = {{"x", f.x}, {"y", f.y}, {"w", f.w}, {"h", f.h}};
        frame["rotated"] = false;
        frame["trimmed"] = false;
        frame["spriteSourceSize"] = {{"x", 0}, {"y", 0}, {"w", f.w}, {"h", f.h}};
        frame["sourceSize"] = {{"w", width}, {"h", height}};
        frame["offset"] = {{"x", sti.IsTrueColor() ? 0 : page.OffsetX}, {"y", sti.IsTrueColor() ? 0 : page.OffsetY}};
        if (sti.HasPageRecords()) frame["record"] = PageRecordJson(sti.PageRecord(i));
        list.push_back(std::move(frame));
    }
    nlohmann::ordered_json meta;
    meta["app"] = "velmora";
    meta["version"] = "0.3";
    meta["image"] = imageName;
    meta["source"] = ExtractFileName(sti.FileName);
    meta["format"] = sti.IsTrueColor() ? "RGB888" : "indexed";
    meta["size"] = {{"w", sheetWidth}, {"h", sheetHeight}};
    if (pixelsCrc) meta["pixels"] = {{"crc32", SheetPixelsText(*pixelsCrc)}};
    meta["scale"] = "1";
    meta["pages"] = sti.Pages().Count();
    meta["dataSize"] = sti.DataSize();
    nlohmann::ordered_json doc;
    doc["frames"] = std::move(list);
    doc["meta"] = std::move(meta);
    // The replace handler matters: by default dump throws on bytes that are not UTF-8.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

void SaveSheetFiles(TSti& sti, const std::string& pngPath, std::span<const std::uint8_t> png,
                    const std::string& jsonPath, int sheetWidth, int sheetHeight, std::uint32_t pixelsCrc) {
    if (jsonPath.empty()) {
        SavePngFile(pngPath, png, TDurability::kRemade);
        return;
    }
    // The text is complete before either file is written, and must outlive the call below, which
    // gets a view of its bytes and no copy.
    const std::string text = SheetJson(sti, ExtractFileName(pngPath), sheetWidth, sheetHeight, &pixelsCrc);
    ReplaceFilePair(pngPath, png, jsonPath, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}
