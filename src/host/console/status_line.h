#pragma once
#include <string>

// One line on standard error, when that is a terminal, that a run keeps up to date and takes
// away again (progress, what it is doing): cut to the terminal's width, so that it never wraps
// onto a second line that could not be taken away. On anything but a terminal it shows nothing.
class StatusLine {
  public:
    StatusLine();
    ~StatusLine() { clear(); }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Replaces what the line shows.
    void show(const std::string& text);
    // Takes the line away, so that what is written next starts on a clean line.
    void clear();

  private:
    bool on_terminal_ = false;
    bool shown_ = false;
};

// The columns of the terminal on standard error (80 when it does not say).
int terminal_columns();
// `text` cut to at most `columns` characters (counting UTF-8 characters, not bytes).
std::string fit_to_width(const std::string& text, int columns);
