#include "Exception.h"

namespace Vorlane {

// Defined here, once, so each error class has its type information in the library alone and a
// program that catches one by type matches what the library throws.
Exception::~Exception() = default;
EInvalidGraphic::~EInvalidGraphic() = default;
EInvalidGraphicOperation::~EInvalidGraphicOperation() = default;
EOutOfResources::~EOutOfResources() = default;

QString ExceptionMessage(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

QString ExceptionMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace Vorlane
