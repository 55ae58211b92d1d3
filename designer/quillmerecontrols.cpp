#include "quillmerecontrols.h"

#include "URLLabel.h"
#include "checkbox.h"
#include "controlinterface.h"
#include "image.h"
#include "label.h"
#include "radiobutton.h"
#include "spinedit.h"
#include "verslab.h"

namespace {

// The default XML of each control holds what a new one stores: its size,
// and the properties a form always stores or stores when not empty, with
// the values its constructor gives them.

const char* const kSpinEditXml = R"(<ui language="c++">
 <widget class="TSpinEdit" name="SpinEdit1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>121</width><height>22</height></rect></property>
 </widget>
</ui>)";

const char* const kVersionLabelXml = R"(<ui language="c++">
 <widget class="TVersionLabel" name="VersionLabel1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>65</width><height>17</height></rect></property>
  <property name="VersionResource" stdset="0"><enum>TVersionLabel::vrFileVersion</enum></property>
  <property name="VersionResourceKey" stdset="0"><string notr="true">FileVersion</string></property>
  <property name="InfoPrefix" stdset="0"><string notr="true">File Version:</string></property>
  <property name="ShowInfoPrefix" stdset="0"><bool>true</bool></property>
  <property name="LangCharset" stdset="0"><string notr="true">-1</string></property>
 </widget>
</ui>)";

// The fonts as the constructor makes them: copies of the label's font, the
// link one blue and underlined. The placeholder address, and the kind last.
const char* const kURLLabelXml = R"(<ui language="c++">
 <widget class="TURLLabel" name="URLLabel1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>65</width><height>17</height></rect></property>
  <property name="LinkFont" stdset="0"><font><underline>true</underline></font></property>
  <property name="LinkFontColor" stdset="0"><color><red>0</red><green>0</green><blue>255</blue></color></property>
  <property name="PassiveFont" stdset="0"><font/></property>
  <property name="PassiveFontColor" stdset="0"><color><red>0</red><green>0</green><blue>0</blue></color></property>
  <property name="URL" stdset="0"><string notr="true">www.example.com</string></property>
  <property name="LabelType" stdset="0"><enum>TURLLabel::Auto</enum></property>
 </widget>
</ui>)";

const char* const kLabelXml = R"(<ui language="c++">
 <widget class="TLabel" name="Label1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>65</width><height>17</height></rect></property>
 </widget>
</ui>)";

const char* const kImageXml = R"(<ui language="c++">
 <widget class="TImage" name="Image1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>105</width><height>105</height></rect></property>
 </widget>
</ui>)";

const char* const kRadioButtonXml = R"(<ui language="c++">
 <widget class="TRadioButton" name="RadioButton1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>113</width><height>17</height></rect></property>
 </widget>
</ui>)";

const char* const kCheckBoxXml = R"(<ui language="c++">
 <widget class="TCheckBox" name="CheckBox1">
  <property name="geometry"><rect><x>0</x><y>0</y><width>97</width><height>17</height></rect></property>
 </widget>
</ui>)";

} // namespace

TQuillmereControls::TQuillmereControls(QObject* parent) : QObject(parent) {
    const TControlDescription descriptions[] = {
        {QStringLiteral("TSpinEdit"), QStringLiteral("spinedit.h"),
         QStringLiteral("Numeric spin box without limits"),
         QStringLiteral("A one-line box holding a whole number, with up and down buttons. The "
                        "text is what is stored; its value is read from it on every read."),
         QStringLiteral(":/quillmere-designer/spinedit.png"), QString::fromUtf8(kSpinEditXml),
         [](QWidget* owner) { return new TSpinEdit(owner); }},
        {QStringLiteral("TVersionLabel"), QStringLiteral("verslab.h"),
         QStringLiteral("Label showing an entry of a file's version record"),
         QStringLiteral("Shows one entry of a version record, by default the program's own "
                        "file version, behind a prefix. At design time it shows "
                        "\"< No design info >\" and reads no file."),
         QStringLiteral(":/quillmere-designer/verslab.png"), QString::fromUtf8(kVersionLabelXml),
         [](QWidget* owner) { return new TVersionLabel(owner); }},
        {QStringLiteral("TURLLabel"), QStringLiteral("URLLabel.h"),
         QStringLiteral("Label showing a web address that opens when clicked"),
         QStringLiteral("Shows its address in the link font and opens it in the browser when "
                        "clicked, or in the passive font as plain text, by its LabelType."),
         QStringLiteral(":/quillmere-designer/urllabel.png"), QString::fromUtf8(kURLLabelXml),
         [](QWidget* owner) { return new TURLLabel(owner); }},
        {QStringLiteral("TLabel"), QStringLiteral("label.h"),
         QStringLiteral("Label that sizes itself to its caption"),
         QStringLiteral("A caption in the font in use, on the window's face colour. With "
                        "AutoSize on, its box follows the caption and the font."),
         QStringLiteral(":/quillmere-designer/label.png"), QString::fromUtf8(kLabelXml),
         [](QWidget* owner) { return new TLabel(owner); }},
        {QStringLiteral("TImage"), QStringLiteral("image.h"),
         QStringLiteral("Picture from the program's resources, drawn transparently"),
         QStringLiteral("Shows the picture its Picture property names by resource base, such "
                        "as \":/pictures/camera\", at its own size; the colour of its "
                        "bottom-left pixel is see-through."),
         QStringLiteral(":/quillmere-designer/image.png"), QString::fromUtf8(kImageXml),
         [](QWidget* owner) { return new TImage(owner); }},
        {QStringLiteral("TRadioButton"), QStringLiteral("radiobutton.h"),
         QStringLiteral("Radio button as in a dialog"),
         QStringLiteral("Selected by a click anywhere in its box; the arrow keys move through "
                        "the visible radio buttons of its parent in order, wrapping round."),
         QStringLiteral(":/quillmere-designer/radiobutton.png"), QString::fromUtf8(kRadioButtonXml),
         [](QWidget* owner) { return new TRadioButton(owner); }},
        {QStringLiteral("TCheckBox"), QStringLiteral("checkbox.h"),
         QStringLiteral("Check box toggled by a click anywhere in its box"),
         QStringLiteral("A check box whose whole box, not only its indicator and caption, "
                        "takes the click."),
         QStringLiteral(":/quillmere-designer/checkbox.png"), QString::fromUtf8(kCheckBoxXml),
         [](QWidget* owner) { return new TCheckBox(owner); }},
    };
    for (const TControlDescription& description : descriptions) {
        controls_.append(new TControlInterface(description, this));
    }
}
