// A file of the emulated PC gone astray, for the boundary's tests: it reaches
// for the host's operating system, for SDL and for a face.  The folder rules
// must name each.  It is never compiled.
#include <SDL.h>
#include <unistd.h>

#include "host/sdl/sdl_face.h"
#include "pc/machine/machine.h"
