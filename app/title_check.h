// The title check for title makers: reads the whole title in the working folder as the game
// would, without a window, and lists every problem instead of ending at the first.
#pragma once

#include <string>
#include <vector>

// One line per problem, in the order the game meets them; empty when the title is sound. The
// codec library must be bound.
std::vector<std::string> checkTitle();
