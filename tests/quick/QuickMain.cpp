// Runs the QML tests under a plain QGuiApplication: the item needs no QApplication.
#include <QGuiApplication>
#include <QtQuickTest/quicktest.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return quick_test_main(argc, argv, "turnedimage", VORLANE_QUICK_TEST_DIR);
}
