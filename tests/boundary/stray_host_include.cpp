// A file of the host's shared parts gone astray, for the boundary's tests:
// it reaches into one face and into the game, which only a face's main.cpp
// starts.  The folder rules must name each.  It is never compiled.
#include <unistd.h>

#include "game/game.h"
#include "host/common/host_key.h"
#include "host/sdl/sdl_face.h"
#include "pc/machine/machine.h"
