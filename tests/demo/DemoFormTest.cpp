// Drives the demo form as its user would: clicks, typing and timer ticks on the real form read
// from its description, with the file dialog, the desktop's URL handler and the error report
// replaced so that no person has to answer anything.

#include "Application.h"
#include "Bitmap.h"
#include "Conversion.h"
#include "Icon.h"
#include "Unit1.h"

#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Vorlane;

namespace {

// A check box toggles only when clicked on its indicator or caption; the widget's centre may lie
// past the caption's end.
QPoint Indicator(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
}

void ClickBox(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, Indicator(box));
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

std::vector<Vorlane::PixelWord> Copy(const Vorlane::PixelBuffer& buffer)
{
    return std::vector<Vorlane::PixelWord>(buffer.Words(), buffer.Words() + buffer.WordCount());
}

} // namespace

// QCOMPARE forgives floating-point values a few units in the last place; angles and mapped
// coordinates here must be bit for bit what the arithmetic gives.
#define COMPARE_EXACT(actual, expected)                                                                                \
    QVERIFY2((actual) == (expected),                                                                                   \
             qPrintable(QStringLiteral("%1 is %2, expected %3")                                                        \
                            .arg(QStringLiteral(#actual))                                                              \
                            .arg(double(actual), 0, 'g', 17)                                                           \
                            .arg(double(expected), 0, 'g', 17)))

// Stands in for the desktop's URL handler.
class TUrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& url) { Opened.append(url); }
};

class TDemoFormTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startsAsDesigned();
    void logoTurnsFiveDegreesATick();
    void typedAngle();
    void autoRotateStepsAndLocksTheField();
    void stepIsSingleFiveAddedInExtendedPrecision();
    void optionBoxesSetTheLargeControl_data();
    void optionBoxesSetTheLargeControl();
    void customMappingDisablesTheLayoutBoxesAndStopsRotation();
    void mappingHandlerWidensTowardTheBottom_data();
    void mappingHandlerWidensTowardTheBottom();
    void colorBoxSetsTheBlendColor();
    void clickOpensThePictureDialog_data();
    void clickOpensThePictureDialog();
    void chosenPictureReplacesTheIcon();
    void unreadablePictureIsReportedAndKept_data();
    void unreadablePictureIsReportedAndKept();
    void unreadablePictureShowsAMessageBox();
    void logoAndLinkOpenTheHomepage();
    void tabRunsDownTheLeftColumn();
    void largeControlFollowsTheForm();

private:
    TForm1* F() const { return Form1; }

    QTemporaryDir FDir;
    TUrlRecorder FUrls;
};

void TDemoFormTest::init()
{
    TOpenPictureDialog::ExecuteOverride = [](QString&) {
        qFatal("the picture dialog was opened without a test expecting it");
        return false;
    };
    Application->OnException
        = [](TObject*, const std::exception& e) { qFatal("unexpected error report: %s", e.what()); };
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &FUrls, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &FUrls, "Open");
    FUrls.Opened.clear();

    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
}

void TDemoFormTest::cleanup()
{
    delete Form1;
    Form1 = nullptr;
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    TOpenPictureDialog::ExecuteOverride = nullptr;
    Application->OnException = nullptr;
}

void TDemoFormTest::startsAsDesigned()
{
    QCOMPARE(F()->Caption(), QStringLiteral("Vorlane v2.0.1 Demo"));
    QCOMPARE(F()->ClientWidth(), 690);
    QCOMPARE(F()->ClientHeight(), 439);
    QCOMPARE(F()->Position(), poDesktopCenter);
    QVERIFY(F()->DoubleBuffered()); // OnCreate ran

    // Only "Center" is checked, and the large control agrees with every box.
    const struct {
        TCheckBox* Box;
        const char* Caption;
        bool Checked;
    } boxes[] = {
        {F()->CheckBox1, "Transparent", false},    {F()->CheckBox5, "Center", true},
        {F()->CheckBox4, "Stretch", false},        {F()->CheckBox3, "Proportional", false},
        {F()->CheckBox2, "Custom Mapping", false},
    };
    for (const auto& b : boxes) {
        QCOMPARE(b.Box->Caption(), QString::fromLatin1(b.Caption));
        QCOMPARE(b.Box->Checked(), b.Checked);
        QVERIFY(b.Box->Enabled());
    }
    TVorlane* large = F()->Vorlane1;
    QVERIFY(large->Center());
    QVERIFY(!large->Transparent() && !large->Stretch() && !large->Proportional() && !large->CustomMapping());
    COMPARE_EXACT(large->RotationAngle(), 0.0);
    QCOMPARE(large->BlendColor(), clBtnFace);
    QCOMPARE(F()->ColorBox1->Selected(), clBtnFace);
    QCOMPARE(F()->Edit1->Text(), QStringLiteral("0.0"));
    QVERIFY(F()->Edit1->Enabled() && F()->Label1->Enabled());

    // The labels keep their designed corners and take the size of their text in the font this
    // desktop gives them, whatever size the description has.
    const struct {
        TLabel* Label;
        QPoint Corner;
    } labels[] = {{F()->Label1, {8, 131}}, {F()->Label2, {13, 352}}, {F()->Label4, {8, 242}}};
    for (const auto& l : labels) {
        QVERIFY2(l.Label->AutoSize(), qPrintable(l.Label->objectName()));
        QCOMPARE(l.Label->pos(), l.Corner);
        QCOMPARE(l.Label->size(), l.Label->sizeHint());
    }

    // The large control shows the 128 x 128 icon, as an icon, unturned: its source stands in.
    auto* icon = dynamic_cast<TIcon*>(large->Picture()->Graphic());
    QVERIFY(icon);
    QCOMPARE(icon->Image().size(), QSize(128, 128));
    QCOMPARE(large->SourceBuffer().Width(), 128);
    QVERIFY(large->RotatedBuffer().IsEmpty());

    // The logo is a 33 x 33 bitmap keyed out by its black bottom-left pixel.
    TVorlane* logo = F()->Vorlane2;
    auto* bitmap = dynamic_cast<TBitmap*>(logo->Picture()->Graphic());
    QVERIFY(bitmap);
    QCOMPARE(QSize(bitmap->Width(), bitmap->Height()), QSize(33, 33));
    QVERIFY(logo->Transparent() && logo->Center());
    QVERIFY(bitmap->Transparent());
    QCOMPARE(logo->SourceBuffer().RowWords(32)[0] >> 24, 0u); // bottom-left: fully transparent

    QVERIFY(F()->Timer1->Enabled());
    QCOMPARE(F()->Timer1->Interval(), 100);
    QVERIFY(!F()->Timer2->Enabled());
    QCOMPARE(F()->Timer2->Interval(), 100);
}

void TDemoFormTest::logoTurnsFiveDegreesATick()
{
    TVorlane* logo = F()->Vorlane2;
    QTRY_VERIFY_WITH_TIMEOUT(logo->RotationAngle() > 0, 2000);
    const double angle = logo->RotationAngle();
    COMPARE_EXACT(std::fmod(angle, 5.0), 0.0);

    F()->Timer1->OnTimer(F()->Timer1);
    COMPARE_EXACT(logo->RotationAngle(), angle + 5);
    QVERIFY(!logo->RotatedBuffer().IsEmpty());
    COMPARE_EXACT(F()->Vorlane1->RotationAngle(), 0.0); // the large picture stays put
}

void TDemoFormTest::typedAngle()
{
    TVorlane* large = F()->Vorlane1;
    TypeInto(F()->Edit1, QStringLiteral("45"));
    COMPARE_EXACT(large->RotationAngle(), 45.0);
    const std::vector<Vorlane::PixelWord> at45 = Copy(large->RotatedBuffer());
    QVERIFY(!at45.empty());

    // Not a number, on the way in and at the end: the angle stays.
    TypeInto(F()->Edit1, QStringLiteral("x1"));
    COMPARE_EXACT(large->RotationAngle(), 45.0);
    TypeInto(F()->Edit1, QStringLiteral("1.5.2"));
    COMPARE_EXACT(large->RotationAngle(), 1.5); // "1.5" was a number on the way

    TypeInto(F()->Edit1, QStringLiteral("405"));
    COMPARE_EXACT(large->RotationAngle(), 405.0);
    QCOMPARE(F()->Edit1->Text(), QStringLiteral("405"));
    COMPARE_EXACT(large->NormalizedAngle(), 45.0);
    QVERIFY(Copy(large->RotatedBuffer()) == at45);
}

void TDemoFormTest::autoRotateStepsAndLocksTheField()
{
    TVorlane* large = F()->Vorlane1;
    QTest::mouseClick(F()->Button2, Qt::LeftButton);
    QVERIFY(F()->Timer2->Enabled());
    QVERIFY(!F()->Edit1->Enabled());
    QVERIFY(!F()->Label1->Enabled());
    QVERIFY(F()->Button2->Enabled());

    // The real timer turns the picture and writes the angle into the field.
    QTRY_VERIFY_WITH_TIMEOUT(large->RotationAngle() >= 10, 3000);
    COMPARE_EXACT(std::fmod(large->RotationAngle(), 5.0), 0.0);
    QCOMPARE(F()->Edit1->Text(), FloatToStr(large->RotationAngle()));

    QTest::mouseClick(F()->Button2, Qt::LeftButton);
    QVERIFY(!F()->Timer2->Enabled());
    QVERIFY(F()->Edit1->Enabled());
    QVERIFY(F()->Label1->Enabled());
    const double stopped = large->RotationAngle();
    QTest::qWait(250);
    COMPARE_EXACT(large->RotationAngle(), stopped);

    // Tick by tick from 0: 5, 10, ... and on past a full turn without wrapping.
    TypeInto(F()->Edit1, QStringLiteral("0"));
    COMPARE_EXACT(large->RotationAngle(), 0.0);
    for (int tick = 1; tick <= 75; ++tick) {
        F()->Timer2->OnTimer(F()->Timer2);
        COMPARE_EXACT(large->RotationAngle(), 5.0 * tick);
        QCOMPARE(F()->Edit1->Text(), QString::number(5 * tick));
    }
    QCOMPARE(F()->Edit1->Text(), QStringLiteral("375"));
    COMPARE_EXACT(large->NormalizedAngle(), 15.0);
}

void TDemoFormTest::stepIsSingleFiveAddedInExtendedPrecision()
{
    // 2^-51 is half a unit in the last place of 5, and 2^-100 tips the exact sum above that
    // half. Rounded once to a double the sum is 5 + 2^-50; in extended precision the 2^-100 is
    // lost first, leaving an exact tie that goes to the even neighbour, 5.
    const double start = std::ldexp(1.0, -51) + std::ldexp(1.0, -100);
    COMPARE_EXACT(start + 5.0, 5.0 + std::ldexp(1.0, -50));

    TVorlane* logo = F()->Vorlane2;
    F()->Timer1->SetEnabled(false);
    logo->SetRotationAngle(start);
    F()->Timer1->OnTimer(F()->Timer1);
    COMPARE_EXACT(logo->RotationAngle(), 5.0);
}

void TDemoFormTest::optionBoxesSetTheLargeControl_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<bool>("initially");
    QTest::newRow("Transparent") << "CheckBox1" << QByteArray("Transparent") << false;
    QTest::newRow("Center") << "CheckBox5" << QByteArray("Center") << true;
    QTest::newRow("Stretch") << "CheckBox4" << QByteArray("Stretch") << false;
    QTest::newRow("Proportional") << "CheckBox3" << QByteArray("Proportional") << false;
}

void TDemoFormTest::optionBoxesSetTheLargeControl()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, property);
    QFETCH(bool, initially);
    auto* checkBox = F()->findChild<TCheckBox*>(box);
    QVERIFY(checkBox);
    TVorlane* large = F()->Vorlane1;

    for (bool expected : {!initially, initially}) {
        ClickBox(checkBox);
        QCOMPARE(checkBox->Checked(), expected);
        QCOMPARE(large->property(property.constData()).toBool(), expected);
    }
    QVERIFY(!large->CustomMapping());
}

void TDemoFormTest::customMappingDisablesTheLayoutBoxesAndStopsRotation()
{
    TVorlane* large = F()->Vorlane1;
    QList<TCheckBox*> layoutBoxes{F()->CheckBox5, F()->CheckBox4, F()->CheckBox3};

    QTest::mouseClick(F()->Button2, Qt::LeftButton);
    QVERIFY(F()->Timer2->Enabled());

    ClickBox(F()->CheckBox2);
    QVERIFY(large->CustomMapping());
    for (TCheckBox* b : layoutBoxes)
        QVERIFY2(!b->Enabled(), qPrintable(b->Name()));
    QVERIFY(!F()->Timer2->Enabled());
    QVERIFY(F()->Edit1->Enabled() && F()->Label1->Enabled());
    QCOMPARE(large->MappedBuffer().Width(), large->ClientWidth());
    QCOMPARE(large->MappedBuffer().Height(), large->ClientHeight());

    // Auto Rotate stays available in the mapping mode; the next click of the box stops it again.
    QTest::mouseClick(F()->Button2, Qt::LeftButton);
    QVERIFY(F()->Timer2->Enabled());
    ClickBox(F()->CheckBox2);
    QVERIFY(!large->CustomMapping());
    for (TCheckBox* b : layoutBoxes)
        QVERIFY2(b->Enabled(), qPrintable(b->Name()));
    QVERIFY(!F()->Timer2->Enabled());
    QVERIFY(F()->Edit1->Enabled() && F()->Label1->Enabled());
    QVERIFY(large->MappedBuffer().IsEmpty());

    // With no rotation running, a click of the box does not start one.
    ClickBox(F()->CheckBox2);
    QVERIFY(!F()->Timer2->Enabled());
    QVERIFY(F()->Edit1->Enabled());
}

void TDemoFormTest::mappingHandlerWidensTowardTheBottom_data()
{
    // Worked by hand for a control 425 pixels high: row AV takes its columns from a stretch
    // 1 + 5 AV / 425 times narrower, so each fifth of the height adds one to the divisor.
    QTest::addColumn<int>("au");
    QTest::addColumn<int>("av");
    QTest::addColumn<float>("ax");
    QTest::newRow("top row, left") << 0 << 0 << 0.0f;
    QTest::newRow("top row, one to one") << 300 << 0 << 300.0f;
    QTest::newRow("a fifth down: half") << 300 << 85 << 150.0f;
    QTest::newRow("two fifths down: a third") << 300 << 170 << 100.0f;
    QTest::newRow("three fifths down: a quarter") << 300 << 255 << 75.0f;
    QTest::newRow("four fifths down: a fifth") << 300 << 340 << 60.0f;
    QTest::newRow("a fifth down, odd column") << 527 << 85 << 263.5f;
    QTest::newRow("first row: rounded to single") << 1 << 1 << float(1.0L / (5.0L / 425 + 1));
}

void TDemoFormTest::mappingHandlerWidensTowardTheBottom()
{
    QFETCH(int, au);
    QFETCH(int, av);
    QFETCH(float, ax);
    TVorlane* large = F()->Vorlane1;
    QCOMPARE(large->Height(), 425);
    QVERIFY(large->OnCustomMapping); // bound from the description

    float x = -7.0f;
    float y = 12.25f;
    large->OnCustomMapping(large, uint16_t(au), uint16_t(av), x, y);
    COMPARE_EXACT(x, ax);
    COMPARE_EXACT(y, 12.25f); // the proposed row is kept
}

void TDemoFormTest::colorBoxSetsTheBlendColor()
{
    TVorlane* large = F()->Vorlane1;
    TColorBox* box = F()->ColorBox1;

    // The user steps to the next entry with the keyboard.
    box->setFocus();
    const int before = box->currentIndex();
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), before + 1);
    QVERIFY(box->Selected() != clBtnFace);
    QCOMPARE(large->BlendColor(), box->Selected());
    QCOMPARE(large->BlendPixel(), Vorlane::PixelWord(ColorToRGB(box->Selected())) & 0x00FFFFFFu);

    // The colour already shown: nothing is rebuilt.
    const TRebuildCounters counters = large->RebuildCounters();
    box->OnChange(box);
    QCOMPARE(large->RebuildCounters().Source, counters.Source);
    QCOMPARE(large->RebuildCounters().Invalidated, counters.Invalidated);
}

void TDemoFormTest::clickOpensThePictureDialog_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the large picture") << "Vorlane1";
    QTest::newRow("Load Image") << "Button1";
}

void TDemoFormTest::clickOpensThePictureDialog()
{
    QFETCH(QString, target);
    auto* widget = F()->findChild<QWidget*>(target);
    QVERIFY(widget);
    TVorlane* large = F()->Vorlane1;
    TGraphic* graphic = large->Picture()->Graphic();
    const TRebuildCounters counters = large->RebuildCounters();

    int asked = 0;
    TOpenPictureDialog::ExecuteOverride = [&](QString&) {
        ++asked;
        return false; // cancelled
    };
    QTest::mouseClick(widget, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QCOMPARE(large->Picture()->Graphic(), graphic);
    QCOMPARE(large->RebuildCounters().Source, counters.Source);
}

void TDemoFormTest::chosenPictureReplacesTheIcon()
{
    QVERIFY(FDir.isValid());
    const QString path = FDir.filePath(QStringLiteral("wide.png"));
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QVERIFY(image.save(path));

    TOpenPictureDialog::ExecuteOverride = [&](QString& fileName) {
        fileName = path;
        return true;
    };
    TypeInto(F()->Edit1, QStringLiteral("30"));
    QTest::mouseClick(F()->Button1, Qt::LeftButton);
    TVorlane* large = F()->Vorlane1;
    QCOMPARE(large->Picture()->Width(), 40);
    QCOMPARE(large->Picture()->Height(), 20);
    QCOMPARE(large->SourceBuffer().Width(), 40);
    COMPARE_EXACT(large->RotationAngle(), 30.0); // the settings stay
    QVERIFY(!large->RotatedBuffer().IsEmpty());
}

void TDemoFormTest::unreadablePictureIsReportedAndKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // empty: any message of the platform's
    QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("hello") << "Unknown picture file extension (.xyz)";
    QTest::newRow("damaged bitmap") << "broken.bmp" << QByteArray("BM not really a bitmap") << "";
    QTest::newRow("missing file") << "absent.png" << QByteArray() << "";
}

void TDemoFormTest::unreadablePictureIsReportedAndKept()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QVERIFY(FDir.isValid());
    const QString path = FDir.filePath(name);
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    TVorlane* large = F()->Vorlane1;
    const std::vector<Vorlane::PixelWord> before = Copy(large->SourceBuffer());
    QStringList reports;
    Application->OnException = [&](TObject*, const std::exception& e) { reports << QString::fromUtf8(e.what()); };
    TOpenPictureDialog::ExecuteOverride = [&](QString& fileName) {
        fileName = path;
        return true;
    };
    QTest::mouseClick(F()->Button1, Qt::LeftButton);

    QCOMPARE(reports.size(), 1);
    if (message.isEmpty())
        QVERIFY(!reports[0].isEmpty());
    else
        QCOMPARE(reports[0], message);
    QVERIFY(dynamic_cast<TIcon*>(large->Picture()->Graphic()));
    QVERIFY(Copy(large->SourceBuffer()) == before);

    // The form goes on working.
    TypeInto(F()->Edit1, QStringLiteral("10"));
    COMPARE_EXACT(large->RotationAngle(), 10.0);
}

void TDemoFormTest::unreadablePictureShowsAMessageBox()
{
    Application->OnException = nullptr; // the default report
    TOpenPictureDialog::ExecuteOverride = [](QString& fileName) {
        fileName = QStringLiteral("/nowhere/picture.qqq");
        return true;
    };
    QString shown;
    // The report is modal: read and close it from inside its own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(10);
    QTest::mouseClick(F()->Button1, Qt::LeftButton);
    closer.stop();
    QCOMPARE(shown, QStringLiteral("Unknown picture file extension (.qqq)"));
    QVERIFY(dynamic_cast<TIcon*>(F()->Vorlane1->Picture()->Graphic()));
}

void TDemoFormTest::logoAndLinkOpenTheHomepage()
{
    const QUrl homepage(F()->Vorlane2->Homepage());
    QCOMPARE(homepage.host(), QStringLiteral("vorlane.example.org"));
    QCOMPARE(F()->Label2->Caption(), homepage.toString());
    QVERIFY(F()->Label2->font().underline());
    QCOMPARE(F()->Label2->FontColor(), clBlue);
    QCOMPARE(F()->Label2->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(F()->Label2->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(F()->Vorlane2->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(F()->Label2->width() >= F()->Label2->sizeHint().width()); // the whole address shows

    QTest::mouseClick(F()->Vorlane2, Qt::LeftButton);
    QTest::mouseClick(F()->Label2, Qt::LeftButton);
    QCOMPARE(FUrls.Opened, (QList<QUrl>{homepage, homepage}));
}

void TDemoFormTest::tabRunsDownTheLeftColumn()
{
    const QList<QWidget*> order{F()->CheckBox1, F()->CheckBox5, F()->CheckBox4, F()->CheckBox3, F()->CheckBox2,
                                F()->Edit1,     F()->Button2,   F()->Button1,   F()->ColorBox1};
    QApplication::setActiveWindow(F());
    QVERIFY(QTest::qWaitForWindowActive(F()));
    order.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i <= order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* expected = order[i % order.size()];
        QVERIFY2(QApplication::focusWidget() == expected, qPrintable(expected->objectName()));
    }
}

void TDemoFormTest::largeControlFollowsTheForm()
{
    TVorlane* large = F()->Vorlane1;
    QCOMPARE(large->geometry(), QRect(143, 8, 529, 425));

    F()->resize(800, 500);
    QTRY_COMPARE(large->geometry(), QRect(143, 8, 639, 486));
    QCOMPARE(F()->Vorlane2->geometry(), QRect(40, 288, 57, 57));

    // The minimum size keeps the picture from shrinking to nothing.
    F()->resize(100, 100);
    QTRY_COMPARE(F()->size(), QSize(292, 416));
    QCOMPARE(large->geometry(), QRect(143, 8, 292 - 143 - 18, 416 - 8 - 6));
}

int main(int argc, char** argv)
{
    TApplication application(argc, argv);
    TDemoFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DemoFormTest.moc"
