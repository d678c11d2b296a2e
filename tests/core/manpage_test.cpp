// The manual page of velmora-cli against the program's own usage text: the
// same commands, each with the same options, the same general options and
// the same version. A command or option added to one and not the other
// fails here, naming what is missing where.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

using TOptions = std::set<std::string>;

// What a usage text or a manual page says: options by command, the general
// options, and the version.
struct TInterface {
    std::map<std::string, TOptions> commands;
    TOptions general;
    std::string version;
};

// The options named in a piece of text: words that begin with "-" or "--"
// after a space, a bracket, a parenthesis or a bar ("16-bit" is none).
TOptions OptionsIn(const std::string& text) {
    static const std::regex option(R"((?:^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    TOptions found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// The usage text: "Commands:" lines that begin with two spaces and a word
// start a command, deeper lines continue it; "Options:" lines are general.
TInterface ParseUsage(const std::string& usage, const std::string& version) {
    TInterface result;
    std::istringstream in(usage);
    std::string line, section, command;
    static const std::regex commandLine(R"(^  ([a-z][a-z-]*)(.*)$)");
    while (std::getline(in, line)) {
        if (line.empty()) {
            section.clear();
            continue;
        }
        if (line.back() == ':' && line[0] != ' ') {
            section = line;
            continue;
        }
        std::smatch m;
        if (section == "Commands:") {
            if (std::regex_match(line, m, commandLine)) {
                command = m[1];
                result.commands[command].merge(OptionsIn(m[2]));
            } else if (!command.empty()) {
                result.commands[command].merge(OptionsIn(line));
            }
        } else if (section == "Options:") {
            result.general.merge(OptionsIn(line));
        }
    }
    const std::string prefix = "velmora-cli ";
    result.version = version.rfind(prefix, 0) == 0 ? version.substr(prefix.size()) : version;
    while (!result.version.empty() && result.version.back() == '\n') result.version.pop_back();
    return result;
}

// One line of troff source as plain text: the macro name, font changes,
// zero-width and thin spaces and quotes go; "\-" becomes "-".
std::string Plain(std::string line) {
    if (!line.empty() && line[0] == '.') {
        const std::size_t space = line.find(' ');
        line = space == std::string::npos ? std::string() : line.substr(space + 1);
    }
    line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
    line = std::regex_replace(line, std::regex(R"(\\[&|])"), "");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex("\""), " ");
    return line;
}

// The manual page: each synopsis block (.SY "velmora-cli COMMAND" .. .YS)
// gives a command's options; the OPTIONS section the general options; the
// title line the version ("Velmora VERSION").
TInterface ParseManual(const std::string& source) {
    TInterface result;
    std::istringstream in(source);
    std::string line, section, command;
    bool inSynopsis = false;
    static const std::regex synopsis(R"re(^\.SY +"?velmora-cli +([a-z][a-z-]*)"?\s*$)re");
    static const std::regex title(R"re(^\.TH +\S+ +\S+ +"[^"]*" +"Velmora ([^"]+)")re");
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_search(line, m, title)) result.version = m[1];
        if (line.rfind(".SH ", 0) == 0) {
            section = Plain(line);
            while (!section.empty() && section.front() == ' ') section.erase(0, 1);
            while (!section.empty() && section.back() == ' ') section.pop_back();
            continue;
        }
        if (std::regex_match(line, m, synopsis)) {
            command = m[1];
            result.commands[command];
            inSynopsis = true;
            continue;
        }
        if (line.rfind(".SY", 0) == 0) {  // the program alone: its general options
            inSynopsis = false;
            continue;
        }
        if (line.rfind(".YS", 0) == 0) {
            inSynopsis = false;
            continue;
        }
        if (inSynopsis) result.commands[command].merge(OptionsIn(Plain(line)));
        if (section == "OPTIONS" && line.rfind(".TP", 0) != 0 && line[0] == '.')
            result.general.merge(OptionsIn(Plain(line)));
    }
    return result;
}

std::string Joined(const TOptions& options) {
    std::string s;
    for (const std::string& o : options) s += (s.empty() ? "" : " ") + o;
    return s.empty() ? "(none)" : s;
}

// The names in `a` that `b` lacks.
TOptions Missing(const TOptions& a, const TOptions& b) {
    TOptions out;
    for (const std::string& x : a)
        if (!b.count(x)) out.insert(x);
    return out;
}

// Every way the two disagree, one line each; empty when they agree.
std::vector<std::string> Differences(const TInterface& usage, const TInterface& manual) {
    std::vector<std::string> out;
    TOptions usageCommands, manualCommands;
    for (const auto& [name, options] : usage.commands) usageCommands.insert(name);
    for (const auto& [name, options] : manual.commands) manualCommands.insert(name);
    if (usageCommands.empty()) out.push_back("no command found in the usage text");
    if (const TOptions m = Missing(usageCommands, manualCommands); !m.empty())
        out.push_back("commands missing in the manual: " + Joined(m));
    if (const TOptions m = Missing(manualCommands, usageCommands); !m.empty())
        out.push_back("commands missing in the usage text: " + Joined(m));
    for (const auto& [name, options] : usage.commands) {
        auto found = manual.commands.find(name);
        if (found != manual.commands.end() && options != found->second)
            out.push_back("options of '" + name + "': usage text " + Joined(options) + ", manual " +
                          Joined(found->second));
    }
    if (usage.general != manual.general)
        out.push_back("general options: usage text " + Joined(usage.general) + ", manual " + Joined(manual.general));
    if (usage.version.empty() || usage.version != manual.version)
        out.push_back("version: velmora-cli -V '" + usage.version + "', manual title '" + manual.version + "'");
    return out;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

TEST(ManualPage, AgreesWithTheUsageText) {
    const fx::CliOutcome help = fx::RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    const fx::CliOutcome version = fx::RunCli({"--version"});
    ASSERT_EQ(version.status, 0);
    const std::string manual = fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/data/man/velmora-cli.1");
    ASSERT_FALSE(manual.empty());
    const std::vector<std::string> differences = Differences(ParseUsage(help.out, version.out), ParseManual(manual));
    EXPECT_TRUE(differences.empty()) << Lines(differences);
}

// The other pages and velmora-cli -V name the version the build (and so
// the package) carries.
TEST(ManualPage, VersionsAgreeWithTheBuild) {
    const fx::CliOutcome version = fx::RunCli({"--version"});
    ASSERT_EQ(version.status, 0);
    EXPECT_EQ(ParseUsage("", version.out).version, VELMORA_VERSION);
    for (const char* page : {"velmora.1", "velmora-thumbnailer.1"}) {
        const std::string manual = fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/data/man/" + page);
        EXPECT_EQ(ParseManual(manual).version, VELMORA_VERSION) << page;
    }
}

// A macro can only begin a line: one run into the text before it is printed
// as text ("OUT.json].RB [--no-limits]") and its options would still pass
// the comparison above.
TEST(ManualPage, MacrosBeginTheirLines) {
    static const std::regex inside(R"(\S\.(?:B|I|R|BR|RB|IR|RI|BI|IB|SY|YS|TP|PP|SH|EX|EE|RS|RE)(?:\s|$))");
    for (const char* page : {"velmora.1", "velmora-cli.1", "velmora-thumbnailer.1"}) {
        std::istringstream in(fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/data/man/" + page));
        int number = 0;
        for (std::string line; std::getline(in, line);) {
            ++number;
            EXPECT_FALSE(std::regex_search(line, inside)) << page << ":" << number << ": " << line;
        }
        EXPECT_GT(number, 10) << page;
    }
}

// The comparison itself, on small texts that differ in one thing each: a
// check that let these pass would let the real pages drift apart.
TEST(ManualPage, ComparisonFindsEachKindOfDrift) {
    const std::string usage =
        "usage: velmora-cli COMMAND ARGUMENTS\n\nCommands:\n"
        "  list FILE                  print the table\n"
        "  extract FILE [-C DIR] [PAGE ...]\n"
        "                             write 16-bit pages (--png: as PNG)\n"
        "\nOptions:\n  -h, --help     show this help\n";
    const std::string manual =
        ".TH VELMORA-CLI 1 \"2026\" \"Velmora 1.0\" \"User Commands\"\n.SH SYNOPSIS\n"
        ".SY \"velmora-cli list\"\n.I FILE\n.YS\n"
        ".SY \"velmora-cli extract\"\n.I FILE\n.RB [ \\-C\n.IR DIR ]\n.RB [ \\-\\-png ]\n.YS\n"
        ".SY velmora-cli\n.BR \\-h \" | \" \\-\\-help\n.YS\n"
        ".SH OPTIONS\n.TP\n.BR \\-h \", \" \\-\\-help\nShow the usage.\n";
    const TInterface same = ParseUsage(usage, "velmora-cli 1.0\n");
    const TInterface page = ParseManual(manual);
    ASSERT_EQ(Joined(same.commands.at("extract")), "--png -C");
    ASSERT_EQ(Joined(page.commands.at("extract")), "--png -C");
    ASSERT_EQ(Joined(same.general), "--help -h");
    ASSERT_EQ(Joined(page.general), "--help -h");
    ASSERT_EQ(page.version, "1.0");

    struct TCase {
        const char* name;
        std::string from, to;  // replaced in the manual
    };
    const TCase cases[] = {
        {.name = "CommandMissing", .from = ".SY \"velmora-cli list\"\n.I FILE\n.YS\n", .to = ""},
        {.name = "ExtraCommand",
         .from = ".SY velmora-cli\n",
         .to = ".SY \"velmora-cli create\"\n.YS\n.SY velmora-cli\n"},
        {.name = "OptionMissing", .from = ".RB [ \\-\\-png ]\n", .to = ""},
        {.name = "OptionOfAnotherCommand", .from = ".I FILE\n.YS\n", .to = ".I FILE\n.RB [ \\-\\-png ]\n.YS\n"},
        {.name = "GeneralOptionMissing", .from = ".BR \\-h \", \" \\-\\-help\nShow", .to = ".B \\-h\nShow"},
        {.name = "Version", .from = "Velmora 1.0", .to = "Velmora 0.9"},
    };
    for (const TCase& c : cases) {
        std::string changed = manual;
        const std::size_t at = changed.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.name;
        changed.replace(at, c.from.size(), c.to);
        EXPECT_FALSE(Differences(same, ParseManual(changed)).empty()) << c.name << ": the drift went unnoticed";
    }
    EXPECT_TRUE(Differences(same, page).empty()) << Lines(Differences(same, page));
}

// The table of exit statuses: --help gives it ("Exit statuses:", one
// "  N  text" line a status), and the manual page's EXIT STATUS section and
// the README's table of codes give the same statuses, none left out and
// none more.
std::set<int> HelpStatuses(const std::string& help) {
    std::set<int> out;
    std::istringstream in(help);
    std::string line;
    bool inside = false;
    static const std::regex row(R"(^ +(\d+)  \S.*$)");
    while (std::getline(in, line)) {
        if (line == "Exit statuses:") {
            inside = true;
            continue;
        }
        std::smatch m;
        if (inside && std::regex_match(line, m, row))
            out.insert(std::stoi(m[1]));
        else if (inside && !line.empty())
            ADD_FAILURE() << "not a row of the table: " << line;
    }
    return out;
}

std::set<int> ManualStatuses(const std::string& manual) {
    std::set<int> out;
    std::istringstream in(manual);
    std::string line, previous;
    bool inside = false;
    static const std::regex row(R"(^\.B (\d+)$)");
    while (std::getline(in, line)) {
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH EXIT STATUS";
        std::smatch m;
        if (inside && previous == ".TP" && std::regex_match(line, m, row)) out.insert(std::stoi(m[1]));
        previous = line;
    }
    return out;
}

std::set<int> ReadmeStatuses(const std::string& readme) {
    std::set<int> out;
    const std::size_t at = readme.find("| Code | Meaning |\n|---|---|\n");
    if (at == std::string::npos) return out;
    std::istringstream in(readme.substr(at));
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    static const std::regex row(R"(^\| (\d+) \| .* \|$)");
    while (std::getline(in, line) && !line.empty()) {
        std::smatch m;
        if (std::regex_match(line, m, row))
            out.insert(std::stoi(m[1]));
        else
            ADD_FAILURE() << "not a row of the README's table: " << line;
    }
    return out;
}

std::string Listed(const std::set<int>& statuses) {
    std::string s;
    for (const int n : statuses) s += (s.empty() ? "" : " ") + std::to_string(n);
    return s.empty() ? "(none)" : s;
}

TEST(ManualPage, ExitStatusesAgreeWithTheHelpAndTheReadme) {
    const fx::CliOutcome help = fx::RunCli({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<int> fromHelp = HelpStatuses(help.out);
    ASSERT_GT(fromHelp.size(), 20u) << help.out;
    EXPECT_TRUE(fromHelp.count(0) && fromHelp.count(1) && fromHelp.count(64)) << Listed(fromHelp);
    EXPECT_LE(*fromHelp.rbegin(), 125);
    const std::string manual = fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/data/man/velmora-cli.1");
    EXPECT_EQ(Listed(ManualStatuses(manual)), Listed(fromHelp)) << "the manual page's EXIT STATUS";
    const std::string readme = fx::ReadText(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    EXPECT_EQ(Listed(ReadmeStatuses(readme)), Listed(fromHelp)) << "the README's table";
}

}  // namespace
