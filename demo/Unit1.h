#pragma once

// The demo form: a large TVorlane that the user turns, centres, stretches, maps, recolours and
// reloads, and a small one whose logo turns all the time and opens the project's address.
// Everything the form shows comes from its description, Unit1.ui; this class holds the
// components it reads from there and the handlers that its events name.

#include "Button.h"
#include "CheckBox.h"
#include "ColorBox.h"
#include "Edit.h"
#include "Form.h"
#include "Label.h"
#include "PelkVorlane2.h"
#include "PictureDialog.h"
#include "Timer.h"

#include <cstdint>

class TForm1 : public Vorlane::TForm
{
    Q_OBJECT

public:
    // The components, set while the description is read, before any event is bound.
    Vorlane::TCheckBox* CheckBox5 = nullptr;
    Vorlane::TCheckBox* CheckBox4 = nullptr;
    Vorlane::TCheckBox* CheckBox3 = nullptr;
    Vorlane::TCheckBox* CheckBox2 = nullptr;
    Vorlane::TEdit* Edit1 = nullptr;
    Vorlane::TLabel* Label1 = nullptr;
    Vorlane::TVorlane* Vorlane1 = nullptr;
    Vorlane::TVorlane* Vorlane2 = nullptr;
    Vorlane::TLabel* Label2 = nullptr;
    Vorlane::TTimer* Timer1 = nullptr;
    Vorlane::TButton* Button1 = nullptr;
    Vorlane::TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    Vorlane::TButton* Button2 = nullptr;
    Vorlane::TTimer* Timer2 = nullptr;
    Vorlane::TCheckBox* CheckBox1 = nullptr;
    Vorlane::TColorBox* ColorBox1 = nullptr;
    Vorlane::TLabel* Label4 = nullptr;

    // The handlers, named after the component and the event; the description binds them by name.
    void CheckBox2Click(Vorlane::TObject* Sender);
    void Edit1Change(Vorlane::TObject* Sender);
    void Vorlane2Click(Vorlane::TObject* Sender);
    void Timer1Timer(Vorlane::TObject* Sender);
    void FormCreate(Vorlane::TObject* Sender);
    void Button1Click(Vorlane::TObject* Sender);
    void CheckBox5Click(Vorlane::TObject* Sender);
    void CheckBox4Click(Vorlane::TObject* Sender);
    void CheckBox3Click(Vorlane::TObject* Sender);
    void Vorlane1CustomMapping(Vorlane::TObject* Sender, uint16_t AU, uint16_t AV, float& AX, float& AY);
    void Button2Click(Vorlane::TObject* Sender);
    void Timer2Timer(Vorlane::TObject* Sender);
    void CheckBox1Click(Vorlane::TObject* Sender);
    void ColorBox1Change(Vorlane::TObject* Sender);

    // Registers the handlers, then reads the description; OnCreate has run when this returns.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

private:
    void RegisterHandlers();
};

// The one instance, created by the program's entry.
extern TForm1* Form1;
