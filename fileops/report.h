#pragma once

#include "engine/operation.h"

// Shows a failure of a file operation in its "Error" popup: the fixed texts
// in the small one, the texts that hold a path in the large one. A stop the
// user asked for and no failure at all show nothing.
void ReportFailure(const Failure& failure);

// True when ReportFailure shows a popup for the failure.
bool ShowsMessage(const Failure& failure);

// ReportFailure, then the commands' result: 1 when there was no failure, 0
// when there was one.
int ReportOutcome(const Failure& failure);
