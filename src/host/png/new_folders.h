#pragma once
#include <string>
#include <vector>

#include "host/console/stray_files.h"

// The folders that picture outputs make for themselves, one level deep (the folder's own
// parent must be there): made by mkdir, which in one step either makes a folder of our own or
// finds one there. A folder made here is taken away again, if it is left empty, unless the run
// keeps its outputs.
class NewFolders {
  public:
    NewFolders() = default;
    ~NewFolders();
    NewFolders(const NewFolders&) = delete;
    NewFolders& operator=(const NewFolders&) = delete;

    // True when the folder was made now, false when one was there; throws HostError (73) when
    // there is something else there or it cannot be made.
    bool make(const std::string& folder);
    // Makes the folder that the file `path` goes in; returns `path`.
    const std::string& make_folder_of(const std::string& path);
    // The run keeps its outputs: the folders made stay.
    void keep();

  private:
    std::vector<std::string> made_;
    std::vector<Stray> strays_; // the same, for a run stopped at once
};
