/*
 * Sorts the command line in one left-to-right pass that writes into the caller's CheckOptions as
 * it goes. Operands are kept as pointers into argv, not copies, so argv must outlive them. Neither
 * the number of operands nor their content is looked at here.
 */
#include "check_options.h"

#include <cstring>

namespace tracecheck {

bool parse_check_options(int argc, const char *const argv[], CheckOptions *out, std::string *err) {
    static const char html_eq[] = "--html=";
    bool options_ended = false;
    for (int k = 1; k < argc; ++k) {
        const char *arg = argv[k];
        if (options_ended) {
            out->operands.push_back(arg);
            continue;
        }
        const char *path = nullptr;
        if (std::strcmp(arg, "--") == 0) {
            options_ended = true;
            continue;
        } else if (std::strcmp(arg, "--help") == 0) {
            out->action = CheckOptions::Action::Help;
            return true;
        } else if (std::strcmp(arg, "--version") == 0) {
            out->action = CheckOptions::Action::Version;
            return true;
        } else if (std::strcmp(arg, "--explain") == 0) {
            out->explain = true;
            continue;
        } else if (std::strcmp(arg, "--html") == 0) {
            // Like getopt, the next argument is the PATH whatever it looks
            // like: a page may be called "--help".
            if (k + 1 == argc) {
                *err = "--html needs the PATH of the page to write";
                return false;
            }
            // Stepping k past the PATH keeps the loop from reading it again as an option or
            // operand.
            path = argv[++k];
        } else if (std::strncmp(arg, html_eq, sizeof html_eq - 1) == 0) {
            // sizeof counts the terminating NUL, so the prefix is 7 characters: "--html=a.html"
            // leaves "a.html".
            path = arg + sizeof html_eq - 1;
            if (*path == '\0') {
                *err = "--html needs the PATH of the page to write";
                return false;
            }
        } else {
            out->operands.push_back(arg);
            continue;
        }
        // Both spellings meet here, so "--html a --html=b" is refused too.
        if (out->html) {
            *err = "--html is given twice; a run has one page";
            return false;
        }
        out->html = path;
    }
    return true;
}

} // namespace tracecheck
