#include "Types.h"

namespace Vorlane {

// Out of line, so TObject's virtual table and type information live in the library once.
TObject::~TObject() = default;

} // namespace Vorlane
