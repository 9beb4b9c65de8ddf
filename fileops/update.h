#pragma once

#include <string>
#include <vector>

// A copy onto names the target has already: the question it asks, and the
// update behind the "Copying" popup.

// The answers to "already exists", in the order of their buttons; Skip is
// offered to a batch only.
enum class TakenAnswer { Cancel, Skip, Update };

// Of the names, those that destinationDirectory has already (a dangling
// link included): as a list of flags in their order.
std::vector<bool> TakenNames(const std::string& destinationDirectory,
                             const std::vector<std::string>& names);

// Asks under "Copy" what to do with taken names: "%s already exists" with
// the name of a single entry and the buttons "Cancel" and "Update", or for a
// batch "%d of %d names already exist" and "Cancel", "Skip", "Update". B is
// Cancel, and Cancel is selected first.
TakenAnswer AskTaken(const std::vector<std::string>& names, size_t taken, bool batch);

// The ending line of an update, "updated %d  new %d  same %d  kept %d".
std::string UpdateEnding(unsigned long long updated, unsigned long long added,
                         unsigned long long same, unsigned long long kept);

// Updates destinationDirectory with the names of sourceDirectory (see
// engine/update.h) behind the "Copying" popup, each entry's "copy:" line
// printed as it starts; a failure is shown in its "Error" popup, a stop by B
// with "copy stopped", and an update that ran to its end leaves its ending
// line for the help bar (LeaveEndingLine). Returns 1 when everything was
// done, 0 otherwise.
int UpdateEntries(const std::string& destinationDirectory, const std::string& sourceDirectory,
                  const std::vector<std::string>& names);
