#pragma once

// What a command changed: the panes whose directories the browser lists
// again after it, the other pane before the focused one. Every command
// returns it, from the text entry's to the file operations', and only the
// browser knows its panes: so it sits in the lowest folder, which every
// command's folder may include, and says nothing of panes but which.
enum class Relist { Nothing, Focused, Other, Both };
