#pragma once

// Names of the program's own that a library must leave free: included after every installed
// header, they still compile, and so does their use.
enum { clRed };
class Exception
{
};
struct Rect {
    int left, top, right, bottom;
};
