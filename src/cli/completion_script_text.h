// Shared pieces of the completion scripts: names derived from the program
// name and the filling of a script template.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tessarow::cli {

// The program name turned into something every shell accepts inside a
// function name: letters, digits and underscores only.
std::string ShellIdentifier(std::string_view name);

// `text` inside single quotes for bash and zsh ('\'' for a quote).
std::string PosixSingleQuoted(std::string_view text);

// The request command a script runs.
std::string_view CompletionRequestName(bool descriptions);

// `script` with every occurrence of each key replaced by its value.
std::string FillTemplate(std::string_view script,
                         std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace tessarow::cli
