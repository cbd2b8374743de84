#include "Unit1.h"

#include "Conversion.h"
#include "DemoMapping.h"
#include "ui_Unit1.h"

#include <QAbstractItemView>
#include <QDesktopServices>
#include <QStyle>
#include <QUrl>

using namespace Vorlane;

TForm1* Form1 = nullptr;

namespace {

// Both timers step their picture by a single-precision 5, added to the double angle in extended
// precision; the sum is rounded to a double when it is written.
constexpr float kRotationStep = 5.0f;

double Stepped(double angle)
{
    return static_cast<double>(static_cast<long double>(angle) + kRotationStep);
}

} // namespace

// Reads the description and hands each component to its field as soon as it exists, so that the
// fields are in place before any event is bound, any Loaded() runs or OnCreate fires.
struct TForm1Description : Ui::TForm1 {
    explicit TForm1Description(::TForm1& form) : Form(form) {}

    void setupUi(TForm* root)
    {
        Ui::TForm1::setupUi(root);
        Form.CheckBox5 = CheckBox5;
        Form.CheckBox4 = CheckBox4;
        Form.CheckBox3 = CheckBox3;
        Form.CheckBox2 = CheckBox2;
        Form.Edit1 = Edit1;
        Form.Label1 = Label1;
        Form.Vorlane1 = Vorlane1;
        Form.Vorlane2 = Vorlane2;
        Form.Label2 = Label2;
        Form.Timer1 = Timer1;
        Form.Button1 = Button1;
        Form.OpenPictureDialog1 = OpenPictureDialog1;
        Form.Button2 = Button2;
        Form.Timer2 = Timer2;
        Form.CheckBox1 = CheckBox1;
        Form.ColorBox1 = ColorBox1;
        Form.Label4 = Label4;
    }

    ::TForm1& Form;
};

TForm1::TForm1(QWidget* parent) : TForm(parent)
{
    RegisterHandlers();
    TForm1Description description(*this);
    ReadForm(description);
    // The longest colour names are wider than the box beside the picture can be: its list opens
    // wide enough to show each of them whole.
    QAbstractItemView* list = ColorBox1->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                          + 2 * list->frameWidth());
}

TForm1::~TForm1() = default;

void TForm1::RegisterHandlers()
{
    RegisterHandler("CheckBox2Click", [this](TObject* Sender) { CheckBox2Click(Sender); });
    RegisterHandler("Edit1Change", [this](TObject* Sender) { Edit1Change(Sender); });
    RegisterHandler("Vorlane2Click", [this](TObject* Sender) { Vorlane2Click(Sender); });
    RegisterHandler("Timer1Timer", [this](TObject* Sender) { Timer1Timer(Sender); });
    RegisterHandler("FormCreate", [this](TObject* Sender) { FormCreate(Sender); });
    RegisterHandler("Button1Click", [this](TObject* Sender) { Button1Click(Sender); });
    RegisterHandler("CheckBox5Click", [this](TObject* Sender) { CheckBox5Click(Sender); });
    RegisterHandler("CheckBox4Click", [this](TObject* Sender) { CheckBox4Click(Sender); });
    RegisterHandler("CheckBox3Click", [this](TObject* Sender) { CheckBox3Click(Sender); });
    RegisterHandler("Vorlane1CustomMapping",
                    TMappingEvent([this](TObject* Sender, uint16_t AU, uint16_t AV, float& AX, float& AY) {
                        Vorlane1CustomMapping(Sender, AU, AV, AX, AY);
                    }));
    RegisterHandler("Button2Click", [this](TObject* Sender) { Button2Click(Sender); });
    RegisterHandler("Timer2Timer", [this](TObject* Sender) { Timer2Timer(Sender); });
    RegisterHandler("CheckBox1Click", [this](TObject* Sender) { CheckBox1Click(Sender); });
    RegisterHandler("ColorBox1Change", [this](TObject* Sender) { ColorBox1Change(Sender); });
}

// The mapping mode does its own geometry, so centring and scaling mean nothing while it is on;
// it also ends an automatic rotation, whichever way the box is clicked.
void TForm1::CheckBox2Click(TObject*)
{
    Vorlane1->SetCustomMapping(CheckBox2->Checked());
    CheckBox5->SetEnabled(!CheckBox2->Checked());
    CheckBox4->SetEnabled(!CheckBox2->Checked());
    CheckBox3->SetEnabled(!CheckBox2->Checked());
    if (Timer2->Enabled())
        Button2Click(this);
}

// A text that is not a number keeps the angle; an equal angle is ignored by the control.
void TForm1::Edit1Change(TObject*)
{
    const long double angle = StrToFloatDef(Edit1->Text(), Vorlane1->RotationAngle());
    Vorlane1->SetRotationAngle(static_cast<double>(angle));
}

// Whether a browser opens is the desktop's business: nothing is reported either way.
void TForm1::Vorlane2Click(TObject*)
{
    QDesktopServices::openUrl(QUrl(Vorlane2->Homepage()));
}

void TForm1::Timer1Timer(TObject*)
{
    Vorlane2->SetRotationAngle(Stepped(Vorlane2->RotationAngle()));
}

void TForm1::FormCreate(TObject*)
{
    SetDoubleBuffered(true);
}

// An unreadable file is not caught here: the application reports the error, and the container
// keeps the picture it had.
void TForm1::Button1Click(TObject*)
{
    if (OpenPictureDialog1->Execute())
        Vorlane1->Picture()->LoadFromFile(OpenPictureDialog1->FileName());
}

void TForm1::CheckBox5Click(TObject*)
{
    Vorlane1->SetCenter(CheckBox5->Checked());
}

void TForm1::CheckBox4Click(TObject*)
{
    Vorlane1->SetStretch(CheckBox4->Checked());
}

void TForm1::CheckBox3Click(TObject*)
{
    Vorlane1->SetProportional(CheckBox3->Checked());
}

// The picture widens toward the bottom (DemoMapping.h); AY keeps the point the control proposed.
void TForm1::Vorlane1CustomMapping(TObject*, uint16_t AU, uint16_t AV, float& AX, float&)
{
    AX = VorlaneDemo::DemoMappedColumn(AU, AV, Vorlane1->Height());
}

// While the picture turns by itself the angle field only shows the angle.
void TForm1::Button2Click(TObject*)
{
    Timer2->SetEnabled(!Timer2->Enabled());
    Edit1->SetEnabled(!Timer2->Enabled());
    Label1->SetEnabled(!Timer2->Enabled());
}

// The field shows the angle as written, not normalised: 365 follows 360.
void TForm1::Timer2Timer(TObject*)
{
    Vorlane1->SetRotationAngle(Stepped(Vorlane1->RotationAngle()));
    Edit1->SetText(FloatToStr(Vorlane1->RotationAngle()));
}

void TForm1::CheckBox1Click(TObject*)
{
    Vorlane1->SetTransparent(CheckBox1->Checked());
}

void TForm1::ColorBox1Change(TObject*)
{
    Vorlane1->SetBlendColor(ColorBox1->Selected());
}
