#include "Exception.h"

namespace Vorlane {

// Defined here, once, so each error class has its type information in the library alone and a
// program that catches one by type matches what the library throws.
Exception::~Exception() = default;
EInvalidGraphic::~EInvalidGraphic() = default;
EInvalidGraphicOperation::~EInvalidGraphicOperation() = default;
EOutOfResources::~EOutOfResources() = default;

} // namespace Vorlane
