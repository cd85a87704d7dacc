// A file of the game gone astray, for the boundary's tests: it climbs out of
// the game's include path to a header of the machine, and includes the
// standard library's files and threads.  The include check must name each.
// It is never compiled.
#include <cstdio>
#include <thread>

#include "../../pc/machine/machine.h"
