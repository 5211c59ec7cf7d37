// Dear ImGui's OpenGL back-end, built in its ES 3 mode, includes this header for the GL it
// calls. Here that GL is epoxy's, as everywhere else in the window: it declares every desktop GL
// and ES entry point and finds each one in whichever context is current.
#pragma once

#include <epoxy/gl.h>
