#pragma once

namespace show {
// The program's entry procedure: builds the tables, sets the mode, plays every scene and returns
// the display to text mode. The result is the process exit status.
int main();
} // namespace show
