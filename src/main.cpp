// word2html: converts a Word .docx to HTML with one click.
#include "startup.h"

int main(int argc, char** argv) {
    // Start-up order (icon file before QApplication) lives in run_app.
    return run_app(argc, argv);
}
