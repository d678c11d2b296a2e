// velmora-cli diff: which files two folders or libraries hold differently,
// as the game sees them (cli/GameFiles.h).
//
// Output, one line a difference sorted by name: "+ NAME" only in B, "- NAME"
// only in A, "M NAME" other bytes; NAME is the lookup name (lower case, "/"
// between folders; control characters escaped, see AppendLine). --json gives {"a", "b", "differences": [{"change",
// "name"}]} instead. Exit status: 0 the same files, 1 a difference, else the
// result code of what could not be read (nothing is printed then), 16 when
// the list cannot be written. Files of
// one name and size are compared on a few threads.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/GameFiles.h"
#include "platform/WorkPool.h"

namespace {

// Files are compared on at most this many threads.
constexpr unsigned kCompareThreads = 4;

struct TDifference {
    char change;  // '+', '-', 'M'
    std::string name;
};

// A name as one line of the text output: a control character (a hostile
// library's name may hold a line break) written as \n, \t or \xHH. The
// names are the game's lookup names, "/" for every "\", so a backslash
// in the output always begins such an escape.
void AppendLine(std::string& text, const std::string& name) {
    static const char kHex[] = "0123456789abcdef";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\t') {
            text += "\\t";
        } else if (c < 0x20 || c == 0x7F || c == '\\') {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 0xF];
        } else {
            text += ch;
        }
    }
    text += '\n';
}

}  // namespace

// diff A B [--json]
TResult DiffCommand(const std::vector<std::string>& args) {
    std::vector<std::string> sides;
    bool json = false;
    for (const std::string& a : args) {
        if (a == "--json") {
            json = true;
        } else if (a.size() > 1 && a[0] == '-') {
            Complain("diff", "unknown option '" + a + "'");
            std::fputs("Try 'velmora-cli --help'.\n", stderr);
            return {kUsage, {}};
        } else {
            sides.push_back(a);
        }
    }
    if (sides.size() != 2) {
        Complain("diff", "takes two folders or libraries");
        std::fputs("Try 'velmora-cli --help'.\n", stderr);
        return {kUsage, {}};
    }
    // A side that cannot be read has been named as it was loaded.
    TGameFiles a, b;
    rc r = a.Load(sides[0]);
    if (r != rc::kOk) return {r, {}};
    if ((r = b.Load(sides[1])) != rc::kOk) return {r, {}};

    // The names in order; the pairs of one name and size are compared on
    // several threads (reading ten thousand small files is mostly waiting
    // on the system), each pair's result in its own place.
    struct TPair {
        const TGameFile* a;
        const TGameFile* b;
        char change;  // '+', '-', 'M', or 0 while the bytes decide
    };
    std::vector<TPair> pairs;
    const std::vector<TGameFile>& fa = a.Files();
    const std::vector<TGameFile>& fb = b.Files();
    std::size_t i = 0, j = 0;
    while (i < fa.size() || j < fb.size()) {
        if (j == fb.size() || (i < fa.size() && fa[i].key < fb[j].key)) {
            pairs.push_back({&fa[i++], nullptr, '-'});
        } else if (i == fa.size() || fb[j].key < fa[i].key) {
            pairs.push_back({nullptr, &fb[j++], '+'});
        } else {
            pairs.push_back({&fa[i], &fb[j], fa[i].size == fb[j].size ? '\0' : 'M'});
            ++i, ++j;
        }
    }
    std::vector<TResult> failures(pairs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < pairs.size();) {
            TPair& p = pairs[k];
            if (p.change != 0) continue;
            bool same = false;
            failures[k] = CompareBytes(a, *p.a, b, *p.b, same);
            p.change = same ? '=' : 'M';
        }
    };
    const unsigned threads = std::clamp(TWorkPool::Cores(), 1u, kCompareThreads);
    TWorkPool::Shared().ForEach(threads, threads, [&](std::size_t) { work(); });
    for (const TResult& f : failures)
        if (!f.Ok()) return f;
    std::vector<TDifference> out;
    for (const TPair& p : pairs)
        if (p.change != '=') out.push_back({p.change, (p.a ? p.a : p.b)->key});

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
            AppendLine(text, d.name);
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // A list of differences that did not reach its reader is no answer:
    // exit 1 would tell a script to act on a list it never got.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        return Failure(rc::kCannotWrite, "diff", "the differences cannot be written to standard output");
    }
    return {out.empty() ? rc::kOk : rc::kDiffers, {}};
}
