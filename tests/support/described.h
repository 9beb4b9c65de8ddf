#pragma once

#include "engine/operation.h"

#include <string>

// A failure as one line for comparing and for messages: its kind by name,
// its paths, and, when asked for, the system's text for its error.
enum class ErrorShown { No, Yes };
std::string Described(const Failure& failure, ErrorShown error = ErrorShown::No);
