#include "x_display.h"

#include <fstream>

bool have_tools(std::initializer_list<const char*> tools, std::string& missing) {
    for (const char* tool : tools) {
        if (!have_program(tool)) {
            missing = tool;
            return false;
        }
    }
    return true;
}

int run_with_display(const ScratchDirectory& scratch, const std::string& script) {
    {
        std::ofstream file(scratch / "run.sh");
        file << "cd '" << scratch.path() << "'\n"
             << "export SDL_VIDEODRIVER=x11 TRAILS='" << TRAILS_EXECUTABLE << "'\n"
             << script;
    }
    return run_shell("timeout 60 xvfb-run -a -s '-screen 0 1280x1024x24' sh '" +
                     scratch / "run.sh" + "' >/dev/null 2>&1");
}
