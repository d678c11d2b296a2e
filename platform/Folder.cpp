#include "platform/Folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

namespace {

unsigned char Lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// One wildcard pattern; greedy with a single back-up point for the last "*",
// which keeps the match linear in practice and never exponential.
bool MatchOne(std::string_view name, std::string_view mask) {
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starMask = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == '?' || Lower(static_cast<unsigned char>(mask[m])) ==
                                                             Lower(static_cast<unsigned char>(name[n])))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Several patterns may be given, separated by ";". A pattern ending in
    // ".*" also takes names without an extension, so "*.*" matches every name.
    std::string_view rest = mask;
    for (;;) {
        const std::size_t semi = rest.find(';');
        const std::string_view one = Trim(rest.substr(0, semi));
        if (!one.empty()) {
            if (MatchOne(name, one)) return true;
            if (one.size() >= 2 && one.substr(one.size() - 2) == ".*" && name.find('.') == std::string::npos &&
                MatchOne(name, one.substr(0, one.size() - 2)))
                return true;
        }
        if (semi == std::string_view::npos) return false;
        rest.remove_prefix(semi + 1);
    }
}

TFolderListing::TFolderListing() : directory_(GetCurrentDir()) { List(); }

void TFolderListing::SetMask(std::string mask) {
    if (mask == mask_) return;
    mask_ = std::move(mask);
    List();
}

void TFolderListing::SetDirectory(const std::string& directory) {
    if (directory.empty()) return;
    // Folder names on this system are case-sensitive: "Art" and "art" are two
    // folders, so only the very same name counts as the current folder.
    if (directory == directory_) return;
    SetCurrentDir(directory);
    directory_ = GetCurrentDir();
    List();
}

void TFolderListing::Refresh() {
    SetCurrentDir(directory_);
    List();
}

const std::vector<std::string>& TFolderListing::Items() const {
    if (!listed_) ReadFolder();
    return items_;
}

void TFolderListing::ReadFolder() const {
    listed_ = true;
    items_.clear();
    if (directory_.empty()) return;
    DIR* dir = ::opendir(directory_.c_str());
    if (dir == nullptr) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || name[0] == '\0') continue;
        bool regular = false;
        if (entry->d_type == DT_REG) {
            regular = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // A link counts by what it points at.
            struct stat st {};
            regular = ::fstatat(fd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular && MatchesMask(name, mask_)) items_.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(items_.begin(), items_.end(), [](const std::string& a, const std::string& b) {
        const int c = AnsiCompareText(a, b);
        return c != 0 ? c < 0 : a < b;
    });
}
