/*
 * Drives the check box, edit, colour box, label, timer and picture dialog from code and, where a
 * user could act, through simulated mouse and key events. Before each test init puts up a new
 * form, and most tests build their component on it. Event handlers record what they see in the
 * test's local variables, and the checks compare those records, so they cover how often an event
 * fires as well as the final state. The picture dialog's override is static and outlives a test,
 * so the test that sets it also clears it.
 */
#include "ControlsTestMain.h"

#include "CheckBox.h"
#include "ColorBox.h"
#include "ColorNames.h"
#include "Edit.h"
#include "Exception.h"
#include "Form.h"
#include "Label.h"
#include "Picture.h"
#include "PictureDialog.h"
#include "Timer.h"

#include <QStyle>
#include <QStyleOptionButton>

using namespace Vorlane;

// Qt Test runs the private slots as tests in the order of their declaration, except for reserved
// names such as init; a new test has to be declared among them to run.
class ComponentsTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void checkBoxClicksFromCodeAndUser();
    void editChangesOnEveryTextChange();
    void colorBoxListsColoursWithSwatches();
    void labelClicks();
    void labelSizesItselfToItsText();
    void labelFontColorIsItsTextColour();
    void timerFiresWhileEnabled();
    void nonVisualComponentsNeverShow();
    void pictureDialogOffersEveryPictureKind();

private:
    // There is no cleanup slot, so a form stays until the next init replaces it or the test object
    // is destroyed.
    std::unique_ptr<TForm> FForm;
};

// Qt Test calls this before every test function, and skips that function if a check here fails.
// Waiting for exposure means that the tests start with a window that is really on screen.
void ComponentsTest::init()
{
    FForm = std::make_unique<TForm>();
    FForm->SetClientWidth(300);
    FForm->SetClientHeight(200);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void ComponentsTest::checkBoxClicksFromCodeAndUser()
{
    auto* box = new TCheckBox(FForm.get());
    box->setGeometry(8, 34, 113, 17);
    box->SetCaption(QStringLiteral("Center"));
    box->show();
    QList<bool> seen;
    box->OnClick = [&](TObject* sender) {
        QCOMPARE(sender, static_cast<TObject*>(box));
        // Reading the state inside the handler shows that it is already the new one when the click
        // arrives.
        seen << box->Checked();
    };

    box->SetChecked(true);
    box->SetChecked(true); // no change, no click
    QCOMPARE(seen, QList<bool>{true});
    QCOMPARE(box->State(), cbChecked);

    // The user clicks the indicator.
    QStyleOptionButton option;
    // Where the indicator sits depends on the style, so the style is asked for it instead of a
    // fixed point being clicked.
    option.initFrom(box);
    const QPoint indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
    QCOMPARE(seen, (QList<bool>{true, false}));

    // Checked() is false both before and after this step, yet a third click is expected: the event
    // follows State, not Checked.
    box->SetState(cbGrayed);
    QCOMPARE(box->State(), cbGrayed);
    QVERIFY(!box->Checked());
    QCOMPARE(seen.size(), 3);
}

void ComponentsTest::editChangesOnEveryTextChange()
{
    auto* edit = new TEdit(FForm.get());
    edit->setGeometry(8, 147, 121, 21);
    edit->show();
    QStringList seen;
    edit->OnChange = [&](TObject*) { seen << edit->Text(); };

    edit->SetText(QStringLiteral("0.0"));
    edit->SetText(QStringLiteral("0.0"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("45"));
    // The repeated "0.0" adds nothing. The first key replaces the selected text, giving "4", and
    // the second appends, giving "45".
    QCOMPARE(seen, (QStringList{QStringLiteral("0.0"), QStringLiteral("4"), QStringLiteral("45")}));
}

void ComponentsTest::colorBoxListsColoursWithSwatches()
{
    auto* box = new TColorBox(FForm.get());
    box->setGeometry(8, 258, 129, 22);
    box->show();
    // With its default style the box lists all three groups and no further entry.
    const int all = int(StandardColors().size() + ExtendedColors().size() + SystemColors().size());
    QCOMPARE(box->count(), all);
    QCOMPARE(box->ColorNames(0), QStringLiteral("clBlack"));
    // The standard colours take entries 0 to 15, so 16 is the first one after them.
    QCOMPARE(box->Colors(16), clMoneyGreen);
    QCOMPARE(box->Selected(), clBlack);

    int changes = 0;
    box->OnChange = [&](TObject*) { ++changes; };
    box->SetSelected(clBtnFace);
    QCOMPARE(box->Selected(), clBtnFace);
    QCOMPARE(box->currentText(), QStringLiteral("clBtnFace"));
    // Selecting from code fires no OnChange here, unlike the setters of the check box and the
    // edit; only the user's choice below counts.
    QCOMPARE(changes, 0);

    // Each entry shows its colour as it is now, system colours included.
    const int face = box->currentIndex();
    // The middle pixel is sampled so that a border round the swatch would not matter.
    const QImage swatch = box->itemIcon(face).pixmap(box->iconSize()).toImage();
    QCOMPARE(QColor(swatch.pixel(swatch.width() / 2, swatch.height() / 2)), ToQColor(clBtnFace));

    // The user picks the next entry.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(changes, 1);
    QCOMPARE(box->Selected(), box->Colors(face + 1));

    // A colour that is not listed is kept, with no entry current; a new style keeps the choice.
    box->SetSelected(0x123456);
    QCOMPARE(box->Selected(), TColor(0x123456));
    QCOMPARE(box->currentIndex(), -1);
    box->SetSelected(clAqua);
    // Leaves the 16 standard colours and shows clAqua as "Aqua". The list changes under the
    // selection, yet changes must stay at 1.
    box->SetStyle(TColorBoxStyle(cbStandardColors) | cbPrettyNames);
    QCOMPARE(box->count(), 16);
    QCOMPARE(box->currentText(), QStringLiteral("Aqua"));
    QCOMPARE(changes, 1);
}

void ComponentsTest::labelClicks()
{
    auto* label = new TLabel(FForm.get());
    label->setGeometry(13, 100, 112, 13);
    label->SetCaption(QStringLiteral("http://example.org/"));
    label->SetCursor(crHandPoint);
    label->show();
    int clicks = 0;
    label->OnClick = [&](TObject*) { ++clicks; };
    // With no position given, mouseClick hits the middle of the label. Only the left button may
    // count.
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseClick(label, Qt::RightButton);
    QCOMPARE(clicks, 1);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
}

void ComponentsTest::labelSizesItselfToItsText()
{
    auto* label = new TLabel(FForm.get());
    QVERIFY(label->AutoSize());
    label->setGeometry(13, 100, 5, 5);
    label->show();
    // sizeHint() is asked anew at each call, so the same check follows every change of caption and
    // font.
    const auto fitsAt = [label](QPoint corner) { return label->geometry() == QRect(corner, label->sizeHint()); };

    // Larger and smaller, keeping its corner.
    label->SetCaption(QStringLiteral("Rotation Angle"));
    QVERIFY(fitsAt({13, 100}));
    const QSize oneCaption = label->size();
    QVERIFY(oneCaption.width() > 5 && oneCaption.height() > 5);
    label->SetCaption(QStringLiteral("Angle"));
    QVERIFY(fitsAt({13, 100}));
    QVERIFY(label->width() < oneCaption.width());

    // A font it inherits from the form, then one of its own.
    QFont larger = FForm->font();
    // The label has no font of its own yet, so it must refit when the form's font changes. From 9
    // points the form goes to 18, and the label's own font below gets 18 / 4 = 4.
    larger.setPointSize(larger.pointSize() * 2);
    FForm->setFont(larger);
    QVERIFY(fitsAt({13, 100}));
    QVERIFY(label->height() > oneCaption.height());
    QFont smaller = larger;
    smaller.setPointSize(larger.pointSize() / 4);
    label->SetFont(smaller);
    QVERIFY(fitsAt({13, 100}));

    // Off, it keeps the bounds it is given; on again, it fits at once.
    QVERIFY(label->setProperty("AutoSize", false));
    label->setGeometry(20, 30, 40, 8);
    label->SetCaption(QStringLiteral("A much longer caption than before"));
    label->SetFont(larger);
    QCOMPARE(label->geometry(), QRect(20, 30, 40, 8));
    label->SetAutoSize(true);
    QVERIFY(fitsAt({20, 30}));

    // Read from a form description, it fits once all is read, whatever the order of the
    // properties there: the designed bounds written after the caption do not win.
    TLabel* loaded = nullptr;
    {
        // While the scope lives the label keeps the 5 x 5 it is given; the end of the block is
        // what makes it fit.
        TLoadingScope scope(FForm.get());
        loaded = new TLabel(FForm.get());
        loaded->SetCaption(QStringLiteral("Blend Color"));
        loaded->setGeometry(8, 242, 5, 5);
        QCOMPARE(loaded->geometry(), QRect(8, 242, 5, 5));
    }
    QCOMPARE(loaded->geometry(), QRect(QPoint(8, 242), loaded->sizeHint()));
}

void ComponentsTest::labelFontColorIsItsTextColour()
{
    auto* label = new TLabel(FForm.get());
    QCOMPARE(label->FontColor(), clWindowText);
    // Taken before any colour is set, as the value that must survive every change below.
    const QColor disabled = label->palette().color(QPalette::Disabled, QPalette::WindowText);
    QFont font = label->font();
    font.setPointSize(20);
    font.setUnderline(true); // a solid line of the text colour
    label->SetFont(font);
    label->SetCaption(QStringLiteral("Link"));
    label->show();

    // Kept as given, system colours too; a disabled label keeps the style's disabled colour.
    for (TColor color : {clBlue, clHighlight, TColor(0x123456)}) {
        QVERIFY(label->setProperty("FontColor", int(color)));
        QCOMPARE(label->FontColor(), color);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            QCOMPARE(label->palette().color(group, QPalette::WindowText), ToQColor(color));
            QCOMPARE(label->palette().color(group, QPalette::Text), ToQColor(color));
        }
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText), disabled);
    }

    label->SetFontColor(clRed);
    const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int red = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            red += shot.pixel(x, y) == qRgb(255, 0, 0);
    // Only pure red counts, as smoothed glyph edges blend with the background. The underline gives
    // a solid run about as wide as the text, so half the advance is a modest demand: 20 red pixels
    // for a text 40 wide.
    QVERIFY2(red >= label->fontMetrics().horizontalAdvance(label->Caption()) / 2, qPrintable(QString::number(red)));

    for (TColor none : {clNone, clDefault}) {
        // A refused colour must leave both the stored value and the palette at the red set above.
        QVERIFY_THROWS_EXCEPTION(Exception, label->SetFontColor(none));
        QCOMPARE(label->FontColor(), clRed);
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    }
}

void ComponentsTest::timerFiresWhileEnabled()
{
    auto* timer = new TTimer(FForm.get());
    QCOMPARE(timer->Interval(), 1000);
    QVERIFY(timer->Enabled());
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    // The timer is already enabled with 1000, so the new interval must take effect without
    // switching it off and on.
    timer->SetInterval(5);
    QTRY_VERIFY(ticks >= 2);
    timer->SetEnabled(false);
    const int stopped = ticks;
    // Six intervals of 5 ms, enough for a timer still running to give itself away.
    QTest::qWait(30);
    QCOMPARE(ticks, stopped);

    QVERIFY_THROWS_EXCEPTION(Exception, timer->SetInterval(-1));
    QCOMPARE(timer->Interval(), 5);
}

void ComponentsTest::nonVisualComponentsNeverShow()
{
    // A form of its own, because the components must be there before the form is first shown, and
    // init has already shown FForm.
    TForm form;
    auto* timer = new TTimer(&form);
    auto* dialog = new TOpenPictureDialog(&form);
    timer->setGeometry(0, 0, 50, 50);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Showing the form did not reveal the timer, and asking for it directly must not either; the
    // 50 x 50 given above is dropped too.
    timer->show();
    QVERIFY(!timer->isVisible());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(timer->size(), QSize(0, 0));
}

void ComponentsTest::pictureDialogOffersEveryPictureKind()
{
    auto* dialog = new TOpenPictureDialog(FForm.get());
    QCOMPARE(dialog->Filter(), TPicture::GraphicFilter());
    for (const QString& ext : TPicture::Extensions())
        QVERIFY2(dialog->Filter().contains(QStringLiteral("*.") + ext), qPrintable(ext));

    dialog->SetFileName(QStringLiteral("/pictures/old.png"));
    QString offered;
    // Takes the place of the real dialog, which would wait for a user. The name goes in as the
    // present FileName and comes back as the chosen one, and the result becomes that of Execute.
    TOpenPictureDialog::ExecuteOverride = [&](QString& name) {
        offered = name;
        name = QStringLiteral("/pictures/new.ico");
        return true;
    };
    QVERIFY(dialog->Execute());
    QCOMPARE(offered, QStringLiteral("/pictures/old.png"));
    QCOMPARE(dialog->FileName(), QStringLiteral("/pictures/new.ico"));

    // Cancelled: the name stays as it was, whatever the dialog did with it.
    TOpenPictureDialog::ExecuteOverride = [](QString& name) {
        name = QStringLiteral("ignored");
        return false;
    };
    QVERIFY(!dialog->Execute());
    QCOMPARE(dialog->FileName(), QStringLiteral("/pictures/new.ico"));
    // The override is static, so if left set it would answer for every later dialog in this
    // program.
    TOpenPictureDialog::ExecuteOverride = nullptr;
}

// The .moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
VORLANE_CONTROLS_TEST_MAIN(ComponentsTest)
#include "ComponentsTest.moc"
