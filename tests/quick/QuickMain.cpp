// Runs the QML tests under a QApplication, which the item's engine needs.
#include <QApplication>
#include <QtQuickTest/quicktest.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return quick_test_main(argc, argv, "turnedimage", VORLANE_QUICK_TEST_DIR);
}
