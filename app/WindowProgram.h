#pragma once

// The window lives in a program of its own, so that the command line loads none of the graphical
// libraries, and starts as fast as a terminal program. It is installed beside the program in
// libexec/tolvane/, and built beside it.

// Runs the window's program in this process's place, with the same arguments, the program's own
// name first as given. Returns only where it cannot: the exit status after saying why.
int startWindowProgram(char** argv);
