// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch.h"

#include <cstdio>
#include <vector>

#include "base/failure.h"
#include "cli/files.h"

namespace mirva::cli {

std::string batch_destination(const Request& request, const std::string& source) {
    if (request.into.empty())
        return source + request.batch_extension;
    std::string folder = request.into;
    if (!folder.ends_with('/'))
        folder += '/';
    return folder + source.substr(source.rfind('/') + 1) + request.batch_extension;
}

int run_batch(const Request& request, const BatchJob& run_job) {
    bool failed = false;
    for (const std::string& source : request.sources) {
        const std::string destination = batch_destination(request, source);
        if (destination_exists(destination))
            continue;
        std::vector<std::string> arguments = request.option_arguments;
        arguments.push_back(source);
        arguments.push_back(destination);
        // Each source's failure is its own: reported with its name, and the others go on.
        // Running out of memory still ends the run.
        try {
            run_job(arguments);
        } catch (const base::Failure& failure) {
            failed = true;
            (void)std::fprintf(stderr, "%s: %s\n", base::format_message("%s", source).c_str(),
                               failure.what());
        }
    }
    return failed ? 1 : 0;
}

}  // namespace mirva::cli
