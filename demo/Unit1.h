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

class TForm1 : public TForm
{
    Q_OBJECT

public:
    // The components, set while the description is read, before any event is bound.
    TCheckBox* CheckBox5 = nullptr;
    TCheckBox* CheckBox4 = nullptr;
    TCheckBox* CheckBox3 = nullptr;
    TCheckBox* CheckBox2 = nullptr;
    TEdit* Edit1 = nullptr;
    TLabel* Label1 = nullptr;
    TVorlane* Vorlane1 = nullptr;
    TVorlane* Vorlane2 = nullptr;
    TLabel* Label2 = nullptr;
    TTimer* Timer1 = nullptr;
    TButton* Button1 = nullptr;
    TOpenPictureDialog* OpenPictureDialog1 = nullptr;
    TButton* Button2 = nullptr;
    TTimer* Timer2 = nullptr;
    TCheckBox* CheckBox1 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    TLabel* Label4 = nullptr;

    // The handlers, named after the component and the event; the description binds them by name.
    void CheckBox2Click(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Vorlane2Click(TObject* Sender);
    void Timer1Timer(TObject* Sender);
    void FormCreate(TObject* Sender);
    void Button1Click(TObject* Sender);
    void CheckBox5Click(TObject* Sender);
    void CheckBox4Click(TObject* Sender);
    void CheckBox3Click(TObject* Sender);
    void Vorlane1CustomMapping(TObject* Sender, uint16_t AU, uint16_t AV, float& AX, float& AY);
    void Button2Click(TObject* Sender);
    void Timer2Timer(TObject* Sender);
    void CheckBox1Click(TObject* Sender);
    void ColorBox1Change(TObject* Sender);

    // Registers the handlers, then reads the description; OnCreate has run when this returns.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

private:
    void RegisterHandlers();
};

// The one instance, created by the program's entry.
extern TForm1* Form1;
