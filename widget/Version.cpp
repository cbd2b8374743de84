/*
 * Reports the version headers this source was compiled with, not its caller's.
 */
#include <Vorlane/Version.h>

namespace Vorlane {

const char* runtimeVersion() noexcept
{
    return VORLANE_VERSION_STR;
}

int runtimeVersionNumber() noexcept
{
    return VORLANE_VERSION;
}

} // namespace Vorlane
