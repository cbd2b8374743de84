#pragma once

#include "VorlaneExport.h"

#include <QString>

#include <exception>
#include <stdexcept>

namespace Vorlane {

// The platform's errors. what() gives the message in UTF-8; Message() the original text.
class VORLANE_EXPORT Exception : public std::runtime_error
{
public:
    explicit Exception(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    ~Exception() override;
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};

// A picture that cannot be loaded: unknown kind, unreadable or damaged file, or too large.
class VORLANE_EXPORT EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
    ~EInvalidGraphic() override;
};

// A graphic used in a way it does not support, e.g. a scan line outside the bitmap.
class VORLANE_EXPORT EInvalidGraphicOperation : public Exception
{
public:
    using Exception::Exception;
    ~EInvalidGraphicOperation() override;
};

// Memory for a surface could not be had.
class VORLANE_EXPORT EOutOfResources : public Exception
{
public:
    using Exception::Exception;
    ~EOutOfResources() override;
};

// The text of a caught exception, the one way every part of the project words it: an
// Exception's Message(), another exception's what() read as UTF-8, or "Unknown error".
// Exported for the QML plugin, which words its errors the same way.
VORLANE_EXPORT QString ExceptionMessage(const std::exception& error);
VORLANE_EXPORT QString ExceptionMessage(const std::exception_ptr& error);

} // namespace Vorlane
