#pragma once

#include "Application.h"

#include <QTest>

using namespace Vorlane;

// Runs a QtTest class under the program's own application object, so events pass through its
// exception report as in a real program.
#define VORLANE_CONTROLS_TEST_MAIN(TestClass)                                                                          \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
