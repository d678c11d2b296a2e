// velmora-cli diff: which files two folders or libraries hold differently,
// as the game sees them (cli/GameFiles.h).
//
// Output, one line a difference sorted by name: "+ NAME" only in B, "- NAME"
// only in A, "M NAME" other bytes; NAME is the lookup name (lower case, "/"
// between folders). --json gives {"a", "b", "differences": [{"change",
// "name"}]} instead. Exit status: 0 the same files, 1 a difference, else the
// result code of what could not be read (nothing is printed then).
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/GameFiles.h"

namespace {

constexpr rc kDiffers = ResultFromStatus(1);

struct TDifference {
    char change;  // '+', '-', 'M'
    std::string name;
};

}  // namespace

// diff A B [--json]
rc DiffCommand(const std::vector<std::string>& args) {
    std::vector<std::string> sides;
    bool json = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            Complain("diff", "unknown option '" + a + "'");
            std::fputs("Try 'velmora-cli --help'.\n", stderr);
            return kUsage;
        } else {
            sides.push_back(a);
        }
    }
    if (sides.size() != 2) {
        Complain("diff", "takes two folders or libraries");
        std::fputs("Try 'velmora-cli --help'.\n", stderr);
        return kUsage;
    }
    TGameFiles a, b;
    rc r = a.Load(sides[0]);
    if (r != rc::kOk) return r;
    if ((r = b.Load(sides[1])) != rc::kOk) return r;

    std::vector<TDifference> out;
    const std::vector<TGameFile>& fa = a.Files();
    const std::vector<TGameFile>& fb = b.Files();
    std::size_t i = 0, j = 0;
    while (i < fa.size() || j < fb.size()) {
        if (j == fb.size() || (i < fa.size() && fa[i].key < fb[j].key)) {
            out.push_back({'-', fa[i++].key});
        } else if (i == fa.size() || fb[j].key < fa[i].key) {
            out.push_back({'+', fb[j++].key});
        } else {
            bool same = false;
            if ((r = SameBytes(a, fa[i], b, fb[j], same)) != rc::kOk) return r;
            if (!same) out.push_back({'M', fa[i].key});
            ++i, ++j;
        }
    }

    if (json) {
        nlohmann::ordered_json doc;
        doc["a"] = sides[0];
        doc["b"] = sides[1];
        doc["differences"] = nlohmann::ordered_json::array();
        for (const TDifference& d : out)
            doc["differences"].push_back({{"change", std::string(1, d.change)}, {"name", d.name}});
        std::cout << doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        std::string text;
        for (const TDifference& d : out) {
            text += d.change;
            text += ' ';
            text += d.name;
            text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return out.empty() ? rc::kOk : kDiffers;
}
