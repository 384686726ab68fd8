#include "x_display.h"

#include <fstream>
#include <string>
#include <unistd.h>

bool have_tools(std::initializer_list<const char*> tools, std::string& missing) {
    for (const char* tool : tools) {
        if (!have_program(tool)) {
            missing = tool;
            return false;
        }
    }
    return true;
}

namespace {
constexpr const char* WAITS =
    "wait_for_picture() {\n"
    "  for i in $(seq 150); do\n"
    "    import -window \"$1\" \"$2\"\n"
    "    [ \"$(convert \"$2\" -colorspace gray -threshold 0"
    " -format \"%[fx:mean*w*h>${3:-0}]\" info:)\" = 1 ] && return\n"
    "    sleep 0.1\n"
    "  done\n"
    "}\n"
    "wait_for_change() {\n"
    "  for i in $(seq 150); do\n"
    "    import -window \"$1\" \"$3\"\n"
    "    compare -metric AE \"$2\" \"$3\" null: 2>/dev/null\n"
    "    [ $? = 1 ] && return\n"
    "    sleep 0.1\n"
    "  done\n"
    "}\n"
    "wait_for_lines() {\n"
    "  for i in $(seq 300); do\n"
    "    [ \"$(grep -c -- \"$2\" \"$3\" 2>/dev/null)\" -ge \"$1\" ] 2>/dev/null && return\n"
    "    sleep 0.05\n"
    "  done\n"
    "}\n";
} // namespace

int run_with_display(const ScratchDirectory& scratch, const std::string& script) {
    {
        std::ofstream file(scratch / "run.sh");
        file << "cd '" << scratch.path() << "'\n"
             << "export SDL_VIDEODRIVER=x11 TRAILS='" << TRAILS_EXECUTABLE << "'\n"
             << WAITS << script;
    }
    // Tests run side by side: each starts its search for a free display at a number of its own,
    // since two xvfb-run -a that start together can both pick the same one and one then fails.
    const int first_display = 100 + static_cast<int>(::getpid() % 20000);
    return run_shell("timeout 60 xvfb-run -a -n " + std::to_string(first_display) +
                     " -s '-screen 0 1280x1024x24' sh '" + scratch / "run.sh" +
                     "' >/dev/null 2>&1");
}
