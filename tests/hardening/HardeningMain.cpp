#include "Form.h" // before Application.h, which needs TForm complete
#include "Application.h"

#include <gtest/gtest.h>

using namespace Vorlane;

int main(int argc, char** argv)
{
    // Test discovery runs this too, with no display to reach.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object: it is what reports an exception that escapes
    // an event handler.
    TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
