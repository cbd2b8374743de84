// The demo program: no command line, no settings, no files written. It shows the demo form and
// runs until the form is closed.

#include "Application.h"
#include "Unit1.h"

using namespace Vorlane;

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}
