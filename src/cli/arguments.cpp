// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <algorithm>
#include <bitset>

#include "base/ascii.h"
#include "base/failure.h"
#include "base/usage_messages.h"
#include "cli/usage.h"

namespace mirva::cli {

namespace {

// An argument ends at its first NUL, as it does on the command line.
std::string_view up_to_nul(std::string_view argument) {
    // A std::string can hold a NUL that argv never could, so "a.scr\0x" is judged as "a.scr".
    auto length = argument.find('\0');
    return length == std::string_view::npos ? argument : argument.substr(0, length);
}

// Sets the option that argument names; false when it names none.
bool take_option(std::string_view argument, Request& request, std::bitset<32>& seen) {
    std::string_view name = argument;
    std::string_view value;
    bool has_value = false;
    // Only a double-dash argument is split at '='; any other argument, "=" and all, is looked up
    // whole as a name.
    if (argument.starts_with("--")) {
        auto equals = argument.find('=');
        if (equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            has_value = true;
        }
    }
    const OptionRow* row = find_option(name);
    if (row == nullptr)
        return false;
    // The row's position in the option table is its bit in seen, one bit per row.
    auto index = static_cast<std::size_t>(row - option_table().data());
    // Each option at most once; a value exactly where the option takes one.
    if (seen.test(index))
        usage(base::MSG_REPEATED_OPTION, argument);
    // A value given to an option with no value_name is unexpected, and a value missing from one
    // that has a value_name is missing; either way the run ends.
    if (has_value != !row->value_name.empty())
        usage(has_value ? base::MSG_UNEXPECTED_VALUE : base::MSG_MISSING_VALUE, name);
    seen.set(index);
    // The action is set before the row's setter runs; parse_arguments stops at once on any action
    // other than job.
    request.action = row->action;
    // Rows with no setter only choose an action and take no value.
    if (row->set != nullptr && !row->set(request, value))
        usage(base::MSG_BAD_OPTION_VALUE, argument);
    return true;
}

// Takes --to=KIND and --into=DIR, which only a run over many sources has; false for any other
// argument.
bool take_batch_option(std::string_view argument, Request& request) {
    // "--to" is a prefix of longer names such as "--today", which pass on to the next name and end
    // up returning false, so the option table judges them.
    for (std::string_view name : {"--to", "--into"}) {
        if (!argument.starts_with(name))
            continue;
        std::string_view rest = argument.substr(name.size());
        // A bare "--to" or "--into" has no value at all.
        if (rest.empty())
            usage(base::MSG_MISSING_VALUE, argument);
        if (rest[0] != '=')
            continue;
        std::string value(rest.substr(1));
        if (name == "--into") {
            if (!request.into.empty())
                usage(base::MSG_REPEATED_OPTION, argument);
            if (value.empty())
                usage(base::MSG_BAD_OPTION_VALUE, argument);
            request.into = value;
            return true;
        }
        if (request.batch_kind != KIND_NONE)
            usage(base::MSG_REPEATED_OPTION, argument);
        // A value with a dot is refused, so "--to=.png" and "--to=tar.gz" fail; "--to=PNG" is
        // looked up as ".PNG" and kept as the extension ".png".
        FileKind kind = value.find('.') == std::string::npos
                            ? kind_of_extension(base::ascii_upper("." + value))
                            : KIND_NONE;
        // Only a kind that can be written can be a batch destination.
        if (kind == KIND_NONE || kind_row(kind).write == nullptr)
            usage(base::MSG_BAD_OPTION_VALUE, argument);
        request.batch_kind = kind;
        request.batch_extension = base::ascii_lower("." + value);
        return true;
    }
    return false;
}

// Takes --info and --info=json; false for any other argument.
bool take_info_option(std::string_view argument, Request& request) {
    // "--information" is not taken here and is left to the option table.
    if (argument != "--info" && !argument.starts_with("--info="))
        return false;
    // A second --info is refused even when its format differs from the first.
    if (request.info != InfoFormat::none)
        usage(base::MSG_REPEATED_OPTION, argument);
    if (argument == "--info")
        request.info = InfoFormat::text;
    else if (argument == "--info=json")
        request.info = InfoFormat::json;
    else
        usage(base::MSG_BAD_OPTION_VALUE, argument);
    return true;
}

}  // namespace

FileKind kind_of_name(std::string_view name) {
    const std::string copy = base::ascii_upper(name);
    // The extension starts at the last dot anywhere, a directory name's included; without a
    // dot the whole text is compared, and it cannot match.
    auto dot = copy.rfind('.');
    // "game.tzx" gives ".TZX", while "dir.v2/file" gives ".V2/FILE", which matches no kind.
    std::string_view extension(copy);
    if (dot != std::string::npos)
        extension.remove_prefix(dot);
    return kind_of_extension(extension);
}

FileKind member_kind(std::string_view name) {
    FileKind kind = kind_of_name(name);
    // Kinds that are not sources, and archives themselves, give KIND_NONE.
    return is_source_kind(kind) && family_of(kind) != FAMILY_ARCHIVE ? kind : KIND_NONE;
}

FileKind classify_argument(std::string_view argument) {
    // The length limit is measured after the cut at the NUL.
    argument = up_to_nul(argument);
    if (argument.size() > MAX_ARGUMENT_LENGTH)
        base::error(base::MSG_ARGUMENT_TOO_LONG);
    return kind_of_name(argument);
}

Request parse_arguments(std::span<const std::string> arguments) {
    Request request;
    bool has_source = false;
    bool has_destination = false;
    std::bitset<32> seen;
    static_assert(32 >= 6, "one bit per option");
    // With --to every file is a source, wherever --to stands.
    const bool many_sources =
        std::any_of(arguments.begin(), arguments.end(),
                    [](const std::string& argument) { return argument.starts_with("--to="); });
    for (const auto& whole : arguments) {
        std::string_view argument = up_to_nul(whole);
        if (argument.size() > MAX_ARGUMENT_LENGTH)
            base::error(base::MSG_ARGUMENT_TOO_LONG);
        // Returning here leaves every later argument unchecked, so "-h junk" still gives help.
        if (argument == "-h" || argument == "-H") {
            request.action = Action::help;  // -h is --help, in every language.
            return request;
        }
        if (argument.starts_with("--")) {
            // --to, --into and --info are taken before the option table is searched.
            if (take_batch_option(argument, request) || take_info_option(argument, request))
                continue;
            // Every argument that starts with two dashes is an option, known or not.
            if (!take_option(argument, request, seen))
                usage(base::MSG_UNKNOWN_OPTION, argument);
            // An option such as --help or --version ends the parse where it stands.
            if (request.action != Action::job)
                return request;
            // Kept as given so that each batch job is run with the same options.
            request.option_arguments.emplace_back(argument);
            continue;
        }
        // An argument without two dashes may still name an option, and that is tried before it is
        // taken as a file.
        if (take_option(argument, request, seen)) {
            request.option_arguments.emplace_back(argument);
            continue;
        }
        FileKind kind = classify_argument(argument);
        // With --to, a file of a kind that is not a source falls through to the branches below and
        // is refused as not read.
        if (many_sources && kind != KIND_NONE && is_source_kind(kind)) {
            request.sources.emplace_back(argument);
            continue;
        }
        // The first file of a source kind is the source; a file of a destination-only kind that
        // comes before it is refused.
        if (kind != KIND_NONE && !has_source && is_source_kind(kind)) {
            request.source = std::string(argument);
            request.source_kind = kind;
            has_source = true;
        } else if (kind != KIND_NONE && has_source && !has_destination) {
            request.destination = std::string(argument);
            request.destination_kind = kind;
            has_destination = true;
        } else if (kind == KIND_NONE) {
            // A leading single dash marks a mistaken option rather than an unknown kind.
            usage(argument.starts_with("-") ? base::MSG_UNKNOWN_OPTION : base::MSG_UNKNOWN_KIND,
                  argument);
        } else if (!has_source || many_sources) {
            usage(base::MSG_NOT_READ_KIND, argument);
        } else {
            // A third file, once both source and destination are set.
            usage(base::MSG_EXTRA_FILE, argument);
        }
    }
    if (many_sources) {
        if (request.info != InfoFormat::none)
            usage(base::MSG_INFO_WITH_TO,
                  request.info == InfoFormat::json ? "--info=json" : "--info");
        // With no message, usage() gives the plain banner.
        if (request.sources.empty())
            usage();
        return request;
    }
    // --into only means something with --to.
    if (!request.into.empty())
        usage(base::MSG_INTO_WITHOUT_TO, "--into=" + request.into);
    if (!has_source)
        usage();
    // What --info reports is the source alone.
    if (request.info != InfoFormat::none && has_destination)
        usage(base::MSG_EXTRA_FILE, request.destination);
    return request;
}

}  // namespace mirva::cli
