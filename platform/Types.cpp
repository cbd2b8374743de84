#include "Types.h"

// Out of line, so TObject's virtual table and type information live in the library once.
TObject::~TObject() = default;
