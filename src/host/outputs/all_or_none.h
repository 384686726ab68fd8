#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/console/stray_files.h"

// The files of a run given their names together: every rename is staged first, then made one
// after the other, each name's earlier file kept aside (swapped with the new one where the file
// system can, so the name is never missing); when one fails, every rename made is undone and
// the earlier files are back as they were. Only once all are in place do the earlier files go.
// A SIGQUIT meanwhile waits for the end, which then undoes the renames too.
class AllOrNone {
  public:
    AllOrNone() = default;
    ~AllOrNone(); // not committed: the temporaries go, nothing else changes
    AllOrNone(const AllOrNone&) = delete;
    AllOrNone& operator=(const AllOrNone&) = delete;

    // The complete file `temporary` is to take the name `final`; a failure names `shown`.
    void rename(std::string temporary, std::string final, std::string shown);
    // A file of an earlier run that goes once every rename is made.
    void remove(std::string path);
    // A temporary file or work folder of the run's, taken away at the end whatever happens.
    void take(Stray stray);
    // Run once every file has its name.
    void after(std::function<void()> action);

    // Throws HostError: 74 (and nothing changed) when a rename fails, 130 or 131 (and nothing
    // changed) when the run must stop at once.
    void commit();

  private:
    enum class Done {
        nothing,
        made,      // the name was free
        swapped,   // the earlier file is under the temporary's name
        set_aside, // the earlier file is under `aside`
    };
    struct Step {
        std::string temporary;
        std::string final;
        std::string shown;
        Done done = Done::nothing;
        std::string aside;
    };
    // Throws HostError (74) when it cannot be made.
    static void make(Step& step);
    static void undo(Step& step);
    void undo_all();
    void take_temporaries_away();

    std::vector<Step> steps_;
    std::vector<std::string> removals_;
    std::vector<Stray> strays_;
    std::vector<std::function<void()>> after_;
};
