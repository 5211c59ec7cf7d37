// OpenGL for the window's own sources; never included by a public header.
#pragma once

#include <epoxy/gl.h>
