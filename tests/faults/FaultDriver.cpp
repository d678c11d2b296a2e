// The write paths of the viewer that the fault tests run in a process of
// their own (the preloaded fault library counts a whole process's calls):
//
//   velmora_fault_driver ini FILE SECTION KEY VALUE   a settings write
//   velmora_fault_driver saveas STI OUT.bmp|OUT.png   Save as of the first page
//
// Exit status: 0, or 1 with the platform's message on stderr.
#include <cstdio>
#include <exception>
#include <string>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Bmp.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Png.h"
#include "platform/Text.h"

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    try {
        if (what == "ini" && argc == 6) {
            TIniFile(argv[2]).WriteString(argv[3], argv[4], argv[5]);
            return 0;
        }
        if (what == "saveas" && argc == 4) {
            TSti sti;
            const rc r = sti.Open(argv[2], 0);
            if (r != rc::kOk) {
                std::fprintf(stderr, "%s: %s\n", argv[2], ResultMessage(r).c_str());
                return ExitStatus(r);
            }
            TBitmap page;
            if (TStiDecoder(sti).RenderPage(0, page, 0, 0) != rc::kOk) return 1;
            if (SameText(ExtractFileExt(argv[3]), ".png"))
                SavePngFile(argv[3], EncodeRgbPng(page));
            else
                SaveBmpFile(argv[3], page);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fputs("usage: velmora_fault_driver ini FILE SECTION KEY VALUE | saveas STI OUT\n", stderr);
    return 64;
}
