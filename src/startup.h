// Program start-up, kept out of main() so tests can run it in-process.
#pragma once

#include <functional>

class Windows;

enum class icon_status {
    present,  // an entry named tools.png was already there (a folder counts)
    written,  // tools.png was created from the embedded icon
    failed,   // could not write it; one line went to standard error
};

// Makes sure tools.png exists in the working directory. Needs no QApplication.
icon_status ensure_icon_file();

// ensure_icon_file(), high-DPI scaling, then QApplication(argc, argv), the window and the event
// loop; returns the loop's exit code. `started`, if given, runs once the window
// is up and before the loop.
int run_app(int& argc, char** argv, const std::function<void(Windows&)>& started = {});
