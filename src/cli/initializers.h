// Operations run right before a command body (the settings loader).
#pragma once

namespace tessarow::cli {

using Initializer = void (*)();

// Adds `initializer` to the end of the list.
void AddInitializer(Initializer initializer);

// Runs the list in order.
void RunInitializers();

}  // namespace tessarow::cli
