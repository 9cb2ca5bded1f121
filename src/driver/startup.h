// Start-up: the sequence from a cleared program state to just before the main loop.
#pragma once
#include <string>
#include <vector>

// The start-up sequence, from a cleared state to just before the main loop:
// defaults, the configuration file, then the keyword parameters in order.
void StartUp(const std::vector<std::string>& arguments);
