// The Qt Designer plugin as Designer and form loaders use it: loaded from its
// file, building the window's form through QUiLoader, saving and loading
// each control's properties, and building controls in design mode once
// Designer has initialised it, drawn as the program draws them: captions in
// the program's fonts within their stored boxes, and the pictures that the
// form names.

#include "URLLabel.h"
#include "checkbox.h"
#include "classicmetricsstyle.h"
#include "designtime.h"
#include "fontsubstitutes.h"
#include "formloading.h"
#include "image.h"
#include "label.h"
#include "radiobutton.h"
#include "spinedit.h"
#include "ui_mainunit.h"
#include "verslab.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtUiTools/QUiLoader>

#include <QAbstractButton>
#include <QBitmap>
#include <QBuffer>
#include <QCheckBox>
#include <QDebug>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QRadioButton>
#include <QResource>
#include <QStyle>
#include <QTest>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <optional>

namespace {

QDesignerCustomWidgetCollectionInterface* Collection() {
    static QPluginLoader loader(QStringLiteral(QUILLMERE_DESIGNER_PLUGIN));
    return qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
}

QDesignerCustomWidgetInterface* Control(const QString& name) {
    for (QDesignerCustomWidgetInterface* control : Collection()->customWidgets()) {
        if (control->name() == name) {
            return control;
        }
    }
    return nullptr;
}

// A loader that knows the plugin's folder only, so no other plugin can
// stand in for ours.
std::unique_ptr<QUiLoader> Loader() {
    auto loader = std::make_unique<QUiLoader>();
    loader->clearPluginPaths();
    loader->addPluginPath(QStringLiteral(QUILLMERE_DESIGNER_PLUGIN_DIR));
    return loader;
}

std::unique_ptr<QWidget> Load(QIODevice& form) {
    return std::unique_ptr<QWidget>(Loader()->load(&form));
}

// A loader that builds the program's own controls from this executable's
// classes, as uic's code does, and nothing through a plugin.
class TOwnControlsLoader : public QUiLoader {
public:
    TOwnControlsLoader() { clearPluginPaths(); }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        QWidget* control = nullptr;
        if (className == QLatin1String("TSpinEdit")) {
            control = new TSpinEdit(parent);
        } else if (className == QLatin1String("TVersionLabel")) {
            control = new TVersionLabel(parent);
        } else if (className == QLatin1String("TURLLabel")) {
            control = new TURLLabel(parent);
        } else if (className == QLatin1String("TLabel")) {
            control = new TLabel(parent);
        } else if (className == QLatin1String("TRadioButton")) {
            control = new TRadioButton(parent);
        } else if (className == QLatin1String("TCheckBox")) {
            control = new TCheckBox(parent);
        } else if (className == QLatin1String("TImage")) {
            control = new TImage(parent);
        } else {
            return QUiLoader::createWidget(className, parent, name);
        }
        control->setObjectName(name);
        return control;
    }
};

// Designer hands every interface its core before it builds anything.
void InitialiseAsDesigner() {
    static QDesignerFormEditorInterface core;
    for (QDesignerCustomWidgetInterface* control : Collection()->customWidgets()) {
        control->initialize(&core);
    }
}

std::unique_ptr<QWidget> LoadText(const QString& xml) {
    QByteArray bytes = xml.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return Load(buffer);
}

QString WidgetClassOf(const QString& domXml) {
    QXmlStreamReader xml(domXml);
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("widget")) {
            return xml.attributes().value(QLatin1String("class")).toString();
        }
    }
    return {};
}

// Every stored property from `from`'s class down, compared with `expected`.
// Properties are looked up by name on each side, since the plugin carries
// its own copy of the controls' classes; values of types without equality
// (icons, pixmaps, cursors) are left out.
void CompareProperties(const QObject* actual, const QObject* expected, const char* from,
                       const QString& where) {
    const QMetaObject* meta = expected->metaObject();
    QCOMPARE(QString::fromLatin1(actual->metaObject()->className()),
             QString::fromLatin1(meta->className()));
    const QMetaObject* base = meta;
    while (base && qstrcmp(base->className(), from) != 0) {
        base = base->superClass();
    }
    QVERIFY2(base, from);
    for (int i = base->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isStored() || !property.metaType().isEqualityComparable()) {
            continue;
        }
        const QVariant want = property.read(expected);
        const QVariant got = actual->property(property.name());
        QString difference;
        QDebug(&difference) << got << "against" << want;
        QVERIFY2(got == want, qPrintable(where + QLatin1Char('.') + QLatin1String(property.name()) +
                                         ": " + difference));
    }
}

// Two widget trees alike: the same children in the same order, of the same
// classes, with the same stored properties.
void CompareTrees(QWidget* actual, QWidget* expected) {
    CompareProperties(actual, expected, "QObject", actual->objectName());
    if (QTest::currentTestFailed()) {
        return;
    }
    const QList<QWidget*> actualChildren =
        actual->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QList<QWidget*> expectedChildren =
        expected->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(actualChildren.size(), expectedChildren.size());
    for (qsizetype i = 0; i < actualChildren.size() && !QTest::currentTestFailed(); ++i) {
        QCOMPARE(actualChildren[i]->objectName(), expectedChildren[i]->objectName());
        CompareTrees(actualChildren[i], expectedChildren[i]);
    }
}

// The stored geometry of every widget of a form file, by name.
std::map<QString, QRect> StoredGeometries(const QString& file) {
    QFile form(file);
    if (!form.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::map<QString, QRect> geometries;
    QStringList widgets; // the names of the widgets the reader is inside
    QXmlStreamReader xml(&form);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("widget")) {
            widgets.removeLast();
        }
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("widget")) {
            widgets.append(xml.attributes().value(QLatin1String("name")).toString());
        } else if (xml.name() == QLatin1String("property") && !widgets.isEmpty() &&
                   xml.attributes().value(QLatin1String("name")) == QLatin1String("geometry")) {
            QRect rect;
            while (xml.readNextStartElement()) {
                if (xml.name() != QLatin1String("rect")) {
                    xml.skipCurrentElement();
                    continue;
                }
                while (xml.readNextStartElement()) {
                    const int value = xml.readElementText().toInt();
                    if (xml.name() == QLatin1String("x")) {
                        rect.moveLeft(value);
                    } else if (xml.name() == QLatin1String("y")) {
                        rect.moveTop(value);
                    } else if (xml.name() == QLatin1String("width")) {
                        rect.setWidth(value);
                    } else if (xml.name() == QLatin1String("height")) {
                        rect.setHeight(value);
                    }
                }
            }
            geometries[widgets.last()] = rect;
        }
    }
    return xml.hasError() ? std::map<QString, QRect>{} : geometries;
}

// The form as Designer builds it for editing.
std::unique_ptr<QWidget> LoadFormInDesigner() {
    InitialiseAsDesigner();
    QFile file(QStringLiteral(QUILLMERE_FORM));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return Load(file);
}

} // namespace

// The functions run in this order; the design-time rows and the last
// function initialise the plugin as Designer does, which puts every control
// built after them in design mode.
class TDesignerPluginTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void collection_data();
    void collection();
    void defaultXmlIsTheConstructedControl_data();
    void defaultXmlIsTheConstructedControl();
    void propertiesLoadFromXml_data();
    void propertiesLoadFromXml();
    void formBuildsTheUicWindow_data();
    void formBuildsTheUicWindow();
    void designerBuildsInDesignMode();
    void designerShowsCaptionsWhole();
    void designerShowsThePictures_data();
    void designerShowsThePictures();
    void pictureTakesItsSizeOrLeavesTheBox_data();
    void pictureTakesItsSizeOrLeavesTheBox();
    void savedFormKeepsEveryGeometry();
};

void TDesignerPluginTest::initTestCase() {
    // The window's pictures can only come from the plugin.
    QVERIFY(!QResource(QStringLiteral(":/pictures/camera.argb")).isValid());
    QVERIFY(Collection());
}

void TDesignerPluginTest::collection_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("includeFile");
    QTest::newRow("spin box") << "TSpinEdit"
                              << "spinedit.h";
    QTest::newRow("version label") << "TVersionLabel"
                                   << "verslab.h";
    QTest::newRow("link label") << "TURLLabel"
                                << "URLLabel.h";
    QTest::newRow("label") << "TLabel"
                           << "label.h";
    QTest::newRow("picture") << "TImage"
                             << "image.h";
    QTest::newRow("radio button") << "TRadioButton"
                                  << "radiobutton.h";
    QTest::newRow("check box") << "TCheckBox"
                               << "checkbox.h";
}

void TDesignerPluginTest::collection() {
    QFETCH(QString, name);
    QFETCH(QString, includeFile);
    QVERIFY(Collection());
    QCOMPARE(Collection()->customWidgets().size(), 7);
    QDesignerCustomWidgetInterface* control = Control(name);
    QVERIFY(control);
    QCOMPARE(control->group(), QStringLiteral("Quillmere"));
    QCOMPARE(control->includeFile(), includeFile);
    QVERIFY(!control->toolTip().isEmpty());
    QVERIFY(!control->icon().isNull());
    QVERIFY(!control->isContainer());
    QCOMPARE(WidgetClassOf(control->domXml()), name);
}

void TDesignerPluginTest::defaultXmlIsTheConstructedControl_data() {
    collection_data();
}

// A control dropped from the widget box is what its constructor builds.
void TDesignerPluginTest::defaultXmlIsTheConstructedControl() {
    QFETCH(QString, name);
    QDesignerCustomWidgetInterface* control = Control(name);
    QVERIFY(control);
    const std::unique_ptr<QWidget> loaded = LoadText(control->domXml());
    QVERIFY(loaded);
    const std::unique_ptr<QWidget> constructed(control->createWidget(nullptr));
    const char* from = name == QLatin1String("TSpinEdit")      ? "QLineEdit"
                       : name == QLatin1String("TRadioButton") ? "QRadioButton"
                       : name == QLatin1String("TCheckBox")    ? "QCheckBox"
                       : name == QLatin1String("TImage")       ? "QLabel"
                                                               : "TCustomLabel";
    CompareProperties(loaded.get(), constructed.get(), from, name);
}

void TDesignerPluginTest::propertiesLoadFromXml_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QVariant>("expected");
    QFont serif(QStringLiteral("Liberation Serif"), 12);
    serif.setItalic(true);
    const QFont mono(QStringLiteral("Liberation Mono"), 9);
    const QString serifXml =
        QStringLiteral("<font><family>Liberation "
                       "Serif</family><pointsize>12</pointsize><italic>true</italic></font>");
    const QString monoXml =
        QStringLiteral("<font><family>Liberation Mono</family><pointsize>9</pointsize></font>");
    const auto color = [](int r, int g, int b) {
        return QStringLiteral("<color><red>%1</red><green>%2</green><blue>%3</blue></color>")
            .arg(r)
            .arg(g)
            .arg(b);
    };
    const auto row = [](const char* name, const char* className, const char* property,
                        const QString& xml, const QVariant& expected) {
        QTest::newRow(name) << QString::fromLatin1(className) << QString::fromLatin1(property)
                            << xml << expected;
    };
    row("spin box text", "TSpinEdit", "Value", QStringLiteral("<string>-42</string>"), -42);
    row("VersionResource as an enum", "TVersionLabel", "VersionResource",
        QStringLiteral("<enum>TVersionLabel::vrFlags</enum>"),
        QVariant::fromValue(TVersionLabel::vrFlags));
    row("VersionResourceKey", "TVersionLabel", "VersionResourceKey",
        QStringLiteral("<string>LegalTrademarks</string>"), QStringLiteral("LegalTrademarks"));
    row("InfoPrefix", "TVersionLabel", "InfoPrefix", QStringLiteral("<string>Marks: </string>"),
        QStringLiteral("Marks: "));
    row("ShowInfoPrefix", "TVersionLabel", "ShowInfoPrefix", QStringLiteral("<bool>false</bool>"),
        false);
    row("LangCharset", "TVersionLabel", "LangCharset", QStringLiteral("<string>040904E4</string>"),
        QStringLiteral("040904E4"));
    row("Filename", "TVersionLabel", "Filename", QStringLiteral("<string>/no/such/file</string>"),
        QByteArray("/no/such/file"));
    row("AutoSize", "TVersionLabel", "AutoSize", QStringLiteral("<bool>false</bool>"), false);
    row("Alignment as an enum", "TVersionLabel", "Alignment",
        QStringLiteral("<enum>TCustomLabel::taRightJustify</enum>"),
        QVariant::fromValue(TCustomLabel::taRightJustify));
    row("Transparent", "TURLLabel", "Transparent", QStringLiteral("<bool>true</bool>"), true);
    row("WordWrap", "TURLLabel", "WordWrap", QStringLiteral("<bool>true</bool>"), true);
    row("LinkFont", "TURLLabel", "LinkFont", serifXml, serif);
    row("LinkFontColor", "TURLLabel", "LinkFontColor", color(10, 20, 30), QColor(10, 20, 30));
    row("PassiveFont", "TURLLabel", "PassiveFont", monoXml, mono);
    row("PassiveFontColor", "TURLLabel", "PassiveFontColor", color(200, 100, 0),
        QColor(200, 100, 0));
    row("URL with an ampersand", "TURLLabel", "URL",
        QStringLiteral("<string>www.example.org/a&amp;b</string>"),
        QStringLiteral("www.example.org/a&b"));
    row("LabelType as an enum", "TURLLabel", "LabelType",
        QStringLiteral("<enum>TURLLabel::Passive</enum>"), QVariant::fromValue(TURLLabel::Passive));
}

// Each published property as Designer stores it, loaded through the plugin.
void TDesignerPluginTest::propertiesLoadFromXml() {
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QString, xml);
    QFETCH(QVariant, expected);
    const QString form =
        QStringLiteral("<ui language=\"c++\"><widget class=\"%1\" name=\"Control\">"
                       "<property name=\"%2\" stdset=\"0\">%3</property></widget></ui>")
            .arg(className, property, xml);
    const std::unique_ptr<QWidget> loaded = LoadText(form);
    QVERIFY(loaded);
    QCOMPARE(QString::fromLatin1(loaded->metaObject()->className()), className);
    const QVariant value = loaded->property(property.toLatin1().constData());
    if (expected.metaType() == QMetaType::fromType<QFont>()) {
        const auto font = value.value<QFont>();
        const auto want = expected.value<QFont>();
        QCOMPARE(font.family(), want.family());
        QCOMPARE(font.pointSize(), want.pointSize());
        QCOMPARE(font.italic(), want.italic());
    } else if (expected.metaType().flags() & QMetaType::IsEnumeration) {
        QCOMPARE(value.toInt(), expected.toInt());
    } else {
        QCOMPARE(value, expected);
    }
}

// How a form is built on each side of a comparison.
enum class Building {
    ThroughPlugin,  // QUiLoader with the plugin, and uic's code, each as it stands
    ProgramLoading, // this executable's classes under TFormLoading, as the program builds
    InDesigner,     // the plugin as Designer initialises it, and uic's code at design time
};
Q_DECLARE_METATYPE(Building)

void TDesignerPluginTest::formBuildsTheUicWindow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Building>("building");
    const QString stored = QStringLiteral(QUILLMERE_FORM);
    // The form once Qt Designer has opened and saved it (scripts/designer-session).
    // Designer writes the base classes' properties first; under the loading
    // rules that cannot change the window.
    const QString saved = qEnvironmentVariable("QUILLMERE_DESIGNER_SAVED_FORM");
    // Designer rows last: initialising the plugin cannot be undone.
    QTest::newRow("stored form through the plugin") << stored << Building::ThroughPlugin;
    QTest::newRow("stored form as the program loads it") << stored << Building::ProgramLoading;
    if (!saved.isEmpty()) {
        QTest::newRow("saved by Designer, as the program loads it")
            << saved << Building::ProgramLoading;
    }
    QTest::newRow("stored form in Designer") << stored << Building::InDesigner;
    if (!saved.isEmpty()) {
        QTest::newRow("saved by Designer, in Designer") << saved << Building::InDesigner;
    }
}

// The window's form loaded is the window that uic builds from the stored
// form (before its handlers and FormCreate, which a loaded form does not
// have).
void TDesignerPluginTest::formBuildsTheUicWindow() {
    QFETCH(QString, file);
    QFETCH(Building, building);
    QFile form(file);
    QVERIFY2(form.open(QIODevice::ReadOnly), qPrintable(file));
    std::unique_ptr<QWidget> loaded;
    if (building == Building::ProgramLoading) {
        const TFormLoading loading;
        TOwnControlsLoader loader;
        loaded.reset(loader.load(&form));
    } else {
        if (building == Building::InDesigner) {
            InitialiseAsDesigner();
        }
        loaded = Load(form);
    }
    QVERIFY(loaded);

    TClassicMetricsStyle programStyle; // outlives the widgets that use it
    QWidget built;
    Ui::Form1 ui;
    {
        std::optional<TFormLoading> loading;
        std::optional<TDesignTime> designing;
        if (building == Building::ProgramLoading) {
            loading.emplace();
        } else if (building == Building::InDesigner) {
            designing.emplace();
        }
        ui.setupUi(&built);
    }
    // Designer draws check boxes and radio buttons in the program's style.
    if (building == Building::InDesigner) {
        for (QAbstractButton* button : built.findChildren<QAbstractButton*>()) {
            button->setStyle(&programStyle);
        }
    }
    QCOMPARE(loaded->objectName(), built.objectName());
    CompareTrees(loaded.get(), &built);
}

// What Designer shows: the version label behind its prefix with no file
// read, both labels in their stored boxes, and no cursor of the link's own.
void TDesignerPluginTest::designerBuildsInDesignMode() {
    InitialiseAsDesigner();
    QFile file(QStringLiteral(QUILLMERE_FORM));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::unique_ptr<QWidget> form = Load(file);
    QVERIFY(form);
    QWidget* version = form->findChild<QWidget*>(QStringLiteral("VersionLabel1"));
    QVERIFY(version);
    QCOMPARE(version->property("InfoString").toString(),
             QStringLiteral("File build:  < No design info >"));
    QCOMPARE(version->property("LangCharset").toString(), QStringLiteral("-1"));
    QCOMPARE(version->geometry(), QRect(360, 200, 217, 13));
    QWidget* link = form->findChild<QWidget*>(QStringLiteral("URLLabel1"));
    QVERIFY(link);
    QCOMPARE(link->font(), link->property("LinkFont").value<QFont>());
    QVERIFY(!link->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(link->geometry(), QRect(360, 220, 217, 13));
}

// Labels never size themselves in design mode, so each caption must fit the
// box the form stores, in the font the program asks for, which must be the
// program's face or one of its stand-ins, not a fallback of the system's.
// Check boxes and radio buttons leave room for their indicator as the
// program's style measures it.
void TDesignerPluginTest::designerShowsCaptionsWhole() {
    const std::unique_ptr<QWidget> form = LoadFormInDesigner();
    QVERIFY(form);
    int captions = 0;
    for (QWidget* control : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QString text;
        int indicator = 0;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
            QStyle* style = button->style();
            text = button->text();
            indicator = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth
                                                 : QStyle::PM_IndicatorWidth,
                                           nullptr, button) +
                        style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing
                                                 : QStyle::PM_CheckBoxLabelSpacing,
                                           nullptr, button);
        }
        if (text.isEmpty()) {
            continue;
        }
        ++captions;
        const QString name = control->objectName();
        const QString requested = control->font().family();
        const QString family = QFontInfo(control->font()).family();
        QVERIFY2(family == requested || QFont::substitutes(requested).contains(family, Qt::CaseInsensitive),
                 qPrintable(name + QStringLiteral(": ") + requested + QStringLiteral(" drawn in ") +
                            family));
        const QFontMetrics metrics = control->fontMetrics();
        QVERIFY2(indicator + metrics.horizontalAdvance(text) <= control->width(),
                 qPrintable(name + QStringLiteral(": ") + text));
        QVERIFY2(metrics.height() <= control->height(), qPrintable(name));
    }
    QCOMPARE(captions, 20); // 14 labels, 6 buttons
    // The program's pixel-exact face, where this system has its clone.
    if (QFile::exists(DefaultMsSansSerifClone())) {
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("MS Sans Serif"));
    }
}

void TDesignerPluginTest::designerShowsThePictures_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("file");
    QTest::newRow("camera") << "Image2"
                            << "camera.bmp";
    QTest::newRow("disc") << "Image1"
                          << "disc.bmp";
    QTest::newRow("clapperboard") << "Image3"
                                  << "clapperboard.bmp";
}

// Each picture as the repository holds it, at its own size, which is the
// stored box, with the colour of its bottom-left pixel see-through.
void TDesignerPluginTest::designerShowsThePictures() {
    QFETCH(QString, control);
    QFETCH(QString, file);
    const QImage expected(QStringLiteral(QUILLMERE_PICTURES "/") + file);
    QVERIFY(!expected.isNull());
    const std::unique_ptr<QWidget> form = LoadFormInDesigner();
    QVERIFY(form);
    // The plugin's own TImage: its class is not this executable's.
    auto* image = form->findChild<QLabel*>(control);
    QVERIFY(image);
    QCOMPARE(QString::fromLatin1(image->metaObject()->className()), QStringLiteral("TImage"));
    QCOMPARE(image->size(), expected.size());
    const QPixmap pixmap = image->pixmap();
    QCOMPARE(pixmap.size(), expected.size());
    const QImage shown = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage mask = pixmap.mask().toImage();
    QVERIFY(!mask.isNull());
    const QRgb key = expected.pixel(0, expected.height() - 1);
    int seeThrough = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb want = expected.pixel(x, y);
            const bool opaque = mask.pixelIndex(x, y) == 1;
            QVERIFY2(opaque == (want != key), qPrintable(QStringLiteral("mask at %1, %2").arg(x).arg(y)));
            if (opaque) {
                QVERIFY2(shown.pixel(x, y) == want,
                         qPrintable(QStringLiteral("pixel at %1, %2").arg(x).arg(y)));
            } else {
                ++seeThrough;
            }
        }
    }
    QVERIFY(seeThrough > 0);
}

void TDesignerPluginTest::pictureTakesItsSizeOrLeavesTheBox_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture of the window") << ":/pictures/disc" << QSize(65, 58) << true;
    QTest::newRow("a render's own name") << ":/pictures/disc.argb" << QSize(30, 20) << false;
    QTest::newRow("a misspelt name") << ":/pictures/disk" << QSize(30, 20) << false;
    QTest::newRow("no name") << "" << QSize(30, 20) << false;
}

// A name with no picture behind it shows nothing and keeps the stored box,
// so a form with a wrong name still saves the box it had.
void TDesignerPluginTest::pictureTakesItsSizeOrLeavesTheBox() {
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    QFETCH(bool, shown);
    InitialiseAsDesigner();
    const QString form =
        QStringLiteral("<ui language=\"c++\"><widget class=\"TImage\" name=\"Image1\">"
                       "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>30</width>"
                       "<height>20</height></rect></property>"
                       "<property name=\"Picture\" stdset=\"0\"><string>%1</string></property>"
                       "</widget></ui>")
            .arg(picture);
    const std::unique_ptr<QWidget> loaded = LoadText(form);
    QVERIFY(loaded);
    auto* image = qobject_cast<QLabel*>(loaded.get());
    QVERIFY(image);
    QCOMPARE(image->property("Picture").toString(), picture);
    QCOMPARE(image->size(), size);
    QCOMPARE(!image->pixmap().isNull(), shown);
}

// Qt Designer writes a form in its own layout, but every widget keeps the
// box it had (scripts/designer-session saves the form; see
// designer_roundtrip.sh).
void TDesignerPluginTest::savedFormKeepsEveryGeometry() {
    const QString saved = qEnvironmentVariable("QUILLMERE_DESIGNER_SAVED_FORM");
    if (saved.isEmpty()) {
        QSKIP("no form saved by Designer (QUILLMERE_DESIGNER_SAVED_FORM)");
    }
    const std::map<QString, QRect> stored = StoredGeometries(QStringLiteral(QUILLMERE_FORM));
    const std::map<QString, QRect> written = StoredGeometries(saved);
    QCOMPARE(stored.size(), std::size_t{34}); // the window and its 33 controls
    for (const auto& [name, geometry] : stored) {
        const auto found = written.find(name);
        QVERIFY2(found != written.end(), qPrintable(name));
        QVERIFY2(found->second == geometry,
                 qPrintable(name + QStringLiteral(": %1, %2, %3 x %4 saved as %5, %6, %7 x %8")
                                       .arg(geometry.x())
                                       .arg(geometry.y())
                                       .arg(geometry.width())
                                       .arg(geometry.height())
                                       .arg(found->second.x())
                                       .arg(found->second.y())
                                       .arg(found->second.width())
                                       .arg(found->second.height())));
    }
    QCOMPARE(written.size(), stored.size());
}

QTEST_MAIN(TDesignerPluginTest)
#include "designerplugin_test.moc"
