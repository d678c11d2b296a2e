// The folder listing: the plain files of one folder whose names match a mask
// ("*" and "?" wildcards, letter case ignored), without sub-folders and hidden
// files (names starting with "."), sorted by name ignoring case.
//
// Setting a folder that differs (ignoring case) from the current one enters
// it: it becomes the process's current folder and is listed anew. An empty
// folder changes nothing. Refresh lists again and enters the folder again.
// A folder that cannot be entered raises EPlatformError ("I/O error 2" style
// message naming the folder). The folder is read when Items is next asked
// for, once for any number of changes before.
#pragma once

#include <string>
#include <vector>

class TFolderListing {
public:
    TFolderListing();  // folder: the current folder; mask "*.*"

    const std::string& Mask() const { return mask_; }
    void SetMask(std::string mask);
    const std::string& Directory() const { return directory_; }
    void SetDirectory(const std::string& directory);
    void Refresh();
    const std::vector<std::string>& Items() const;

private:
    void List() { listed_ = false; }
    void ReadFolder() const;
    std::string mask_ = "*.*";
    std::string directory_;
    mutable std::vector<std::string> items_;
    mutable bool listed_ = false;
};

// Wildcard match ignoring case: "*" any run, "?" one character.
bool MatchesMask(const std::string& name, const std::string& mask);
