// docx2html: converts Word documents to HTML from the command line.
#include "batch.h"
#include "options.h"
#include "output.h"
#include "platform.h"

int main(int argc, char** argv) {
    cli::set_binary_stdio();
    cli::parsed p = cli::parse_arguments(cli::utf8_arguments(argc, argv));
    if (p.exit_code >= 0) return p.exit_code;
    cli::plan plan;
    std::string error;
    if (!cli::make_plan(p.s, plan, error)) return cli::refuse(error);
    return cli::run_batch(p.s, plan);
}
